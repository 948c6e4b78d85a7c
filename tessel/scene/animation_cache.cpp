/*
 * Holds animations, each a list of sprite frames, and a lazily created process-wide cache of them
 * by name. getInstance creates the cache and hands destroyInstance to registerResetPurge.
 * destroyInstance clears the pointer before releasing the cache, so a later getInstance builds a
 * fresh, empty one.
 */
#include "tessel/scene/animation_cache.h"

#include <new>

#include "tessel/core/reset_purges.h"

namespace tessel {

namespace {
AnimationCache* s_sharedAnimationCache = nullptr;
}  // namespace

// ---- Animation ---------------------------------------------------------------

Animation* Animation::create(const Vector<SpriteFrame*>& frames) {
    auto* animation = new (std::nothrow) Animation();
    if (!animation) return nullptr;
    animation->_frames = frames;
    animation->autorelease();
    return animation;
}

SpriteFrame* Animation::getFrame(int64_t index) const {
    // A negative index is rejected before the unsigned cast, which would turn -1 into the largest
    // uint64_t.
    if (index < 0 || static_cast<uint64_t>(index) >= _frames.size()) return nullptr;
    return _frames.at(static_cast<std::size_t>(index));
}

// ---- AnimationCache ----------------------------------------------------------

AnimationCache* AnimationCache::getInstance() {
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        registerResetPurge(&AnimationCache::destroyInstance);
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    // Cleared first, so that nothing reached from a released animation finds
    // a cache on its way out.
    AnimationCache* cache = s_sharedAnimationCache;
    s_sharedAnimationCache = nullptr;
    safeRelease(cache);
}

// Clearing the map drops the cache's references to its animations.
AnimationCache::~AnimationCache() { _animations.clear(); }

Animation* AnimationCache::getAnimation(const std::string& name) const { return _animations.at(name); }

}  // namespace tessel
