#pragma once

#include "tessel/editor/animation/armatures/cache_prefetch.h"
#include "tessel/editor/animation/armatures/process_base.h"

namespace studio {

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

// Interpolates one bone's key frames of the playing movement into the bone's
// pose record (its tweenData).
class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);
    Tween() = default;
    ~Tween() override;

    virtual bool init(Bone* bone);

    using ProcessBase::play;
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);

    // Puts the bone at that frame's pose; frame events are not raised.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    virtual void setMovementBoneData(MovementBoneData* data) { _movementBoneData = data; }
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    // Asks the cache for the tween itself, then (once it is there) for the
    // records it interpolates: the armature does so for all its bones
    // before a step.
    void prefetchForUpdate() const {
        touchBytes(this, 0, sizeof(*this));
    }
    void prefetchRecordsForUpdate() const {
        touchPoseRecord(_tweenData);
        touchPoseRecord(_from);
        touchPoseRecord(_between);
    }
    ArmatureAnimation* getAnimation() const { return _animation; }

protected:
    void updateHandler() override;
    // The eased progress between the key frames the percent of the movement
    // falls between (switching key frames when it left the current span).
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    virtual void tweenColorTo(float percent, FrameData* node);
    virtual void arriveKeyFrame(FrameData* keyFrameData);

    MovementBoneData* _movementBoneData = nullptr;
    FrameData* _tweenData = nullptr;
    FrameData* _from = nullptr;
    FrameData* _between = nullptr;
    Bone* _bone = nullptr;
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    bool _passLastFrame = false;
};

}  // namespace studio
