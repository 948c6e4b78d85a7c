#pragma once

#include "tessel/core/ref.h"

namespace studio {

// Phases of a playing movement (the loop type).
enum AnimationType {
    SINGLE_FRAME = -4,             // the movement has no length
    ANIMATION_NO_LOOP = -3,        // blending into a movement that plays once
    ANIMATION_TO_LOOP_FRONT = -2,  // blending into a looping movement
    ANIMATION_LOOP_FRONT = 0,      // looping
    ANIMATION_LOOP_BACK = 1,       // the start value; handled as looping
    ANIMATION_MAX = 2,             // playing once after the blend-in
};

// Turns elapsed time into a frame position and a percentage of the current
// phase; the movement player and each bone's tween build on it.
class ProcessBase : public tessel::Ref {
public:
    ProcessBase() = default;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // Advances by dt seconds; an update longer than a second is ignored.
    virtual void update(float dt);

    virtual int getCurrentFrameIndex();
    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }

    int getLoopType() const { return _loopType; }

protected:
    virtual void gotoFrame(int frameIndex);
    // Called by update once the position moved; the phase changes live here.
    virtual void updateHandler() {}

    float _processScale = 1.0f;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.0f;
    int _rawDuration = 0;
    int _loopType = ANIMATION_LOOP_BACK;
    int _tweenEasing = 0;
    float _animationInternal = 1.0f / 60.0f;
    int _durationTween = 0;
    float _currentFrame = 0.0f;
    int _curFrameIndex = 0;
    int _nextFrameIndex = 0;
};

}  // namespace studio
