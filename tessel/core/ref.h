#pragma once

#include <cstdint>

namespace tessel {

class Ref;

// Objects that copy themselves (actions, listeners). The copy is autoreleased.
class Clonable {
public:
    virtual ~Clonable() = default;
    virtual Clonable* clone() const = 0;
};

// Base of every engine object: an intrusive reference count that starts at 1.
// The object deletes itself when the count drops from 1 to 0; from then on
// the count stays 0 while its destructor runs, and nothing can hold it: a
// retain or a release at 0 is ignored and an autorelease at 0 refused.
class Ref {
public:
    void retain();
    void release();
    // Hands one reference to the current autorelease pool; the count is unchanged.
    Ref* autorelease();

    unsigned int getReferenceCount() const { return _referenceCount; }
    unsigned int getObjectId() const { return _id; }

    // Dormant script-binding hooks: only a script engine would set them.
    int _scriptBindingId = 0;
    void* _scriptObject = nullptr;

    // The id the next constructed object will receive; tests use it to
    // reason about id order without depending on earlier tests.
    static unsigned int peekNextObjectId();

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

public:
    virtual ~Ref();

protected:
    unsigned int _referenceCount = 1;
    unsigned int _id = 0;
};

// Helpers for the retain/release dance on owned pointers.
template <typename T>
inline void safeRetain(T* p) {
    if (p) p->retain();
}
template <typename T>
inline void safeRelease(T* p) {
    if (p) p->release();
}
template <typename T>
inline void safeReleaseNull(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}
// Stores `value` in `slot`, retaining the new and releasing the old.
template <typename T>
inline void setRetained(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

}  // namespace tessel
