#pragma once

#include "tessel/core/director.h"

namespace tessel {
namespace test {

// Reaches the director's content scale factor from a derived class, the one
// place its protected fields may be named.
struct DirectorAccess : Director {
    static float Director::*contentScaleField() { return &DirectorAccess::_contentScaleFactor; }
};

// Sets the director's content scale factor while it lives (the game keeps
// 1.0), so that tests can tell points from pixels.
class ContentScaleOverride {
public:
    explicit ContentScaleOverride(float factor) {
        Director* director = Director::getInstance();
        _saved = director->*DirectorAccess::contentScaleField();
        director->*DirectorAccess::contentScaleField() = factor;
    }
    ~ContentScaleOverride() { Director::getInstance()->*DirectorAccess::contentScaleField() = _saved; }
    ContentScaleOverride(const ContentScaleOverride&) = delete;
    ContentScaleOverride& operator=(const ContentScaleOverride&) = delete;

private:
    float _saved = 1.0f;
};

}  // namespace test
}  // namespace tessel
