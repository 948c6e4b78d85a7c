// Hands a freed touch's memory to the next touch, as glibc often does, so
// that a listener still holding the first touch's address meets the second
// one. Works through the test allocation library's hooks on operator new and
// delete, installed while an object of this class lives.
#pragma once

#include <cstddef>

class TouchBlockReuse {
public:
    // Whether this build can replace operator new (a sanitizer runtime that
    // brings its own in whole cannot be replaced).
    static bool available();

    TouchBlockReuse();
    // Frees a block still held.
    ~TouchBlockReuse();
    TouchBlockReuse(const TouchBlockReuse&) = delete;
    TouchBlockReuse& operator=(const TouchBlockReuse&) = delete;

    // The next allocation of a touch's size on this thread is watched; when
    // it is freed, its block is held instead.
    void watchNextTouch();
    bool holdsFreedTouch() const;
    // The held block becomes the next allocation of a touch's size on this
    // thread; `handedOut` tells whether that happened.
    void handToNextTouch();
    bool handedOut() const;
};
