#pragma once

#include <cstdint>
#include <string>

#include "tessel/core/map.h"
#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/scene/sprite_frame.h"

namespace tessel {

// A named list of sprite frames that a sprite can show one at a time.
class Animation : public Ref {
public:
    // Null when the allocation fails.
    static Animation* create(const Vector<SpriteFrame*>& frames);

    const Vector<SpriteFrame*>& getFrames() const { return _frames; }
    // The frame at the index, or null when the index is out of range.
    SpriteFrame* getFrame(int64_t index) const;

protected:
    Animation() = default;

private:
    Vector<SpriteFrame*> _frames;  // retained
};

// Animations by name. Main thread only.
class AnimationCache : public Ref {
public:
    // Creates the cache (empty) on first use; null when that fails.
    static AnimationCache* getInstance();
    // Releases the cache and every animation it holds.
    static void destroyInstance();

    ~AnimationCache() override;

    // The animation stored under the name, or null.
    Animation* getAnimation(const std::string& name) const;

protected:
    AnimationCache() = default;

private:
    Map<std::string, Animation*> _animations;  // retained
};

}  // namespace tessel
