/*
 * Keeps a play state (playing, paused, complete) and a fractional frame position that update
 * advances by elapsed time, then hands each new position to updateHandler for subclasses to act
 * on. play resets the position and sets the length of the first phase from durationTo. gotoFrame
 * moves the loop type on past its blend-in phase and makes the next phase _durationTween frames
 * long.
 */
#include "tessel/editor/animation/armatures/process_base.h"

#include <cmath>

#include "tessel/editor/animation/armatures/data_reader_common.h"

namespace studio {

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing) {
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0.0f;
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause() {
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume() {
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop() {
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt) {
    if (_isComplete || _isPause) return;
    // A long stall (a second or more between frames) is skipped, not played.
    if (dt > 1.0f) return;
    if (_rawDuration < 1) return;

    // A phase of zero or negative length counts as finished at once: percent 1, position 0.
    if (_nextFrameIndex <= 0) {
        _currentPercent = 1.0f;
        _currentFrame = 0.0f;
    } else {
        // With scale 1 and the 1/60 s interval, dt 0.05 adds 3 frames; the percent is taken before
        // the fmod, so it can pass 1, which is how updateHandler sees a phase end.
        _currentFrame += _processScale * (dt / _animationInternal);
        _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
    }
    updateHandler();
}

void ProcessBase::gotoFrame(int frameIndex) {
    if (_loopType == ANIMATION_TO_LOOP_FRONT) {
        _loopType = ANIMATION_LOOP_FRONT;
    } else if (_loopType == ANIMATION_NO_LOOP) {
        _loopType = ANIMATION_MAX;
    }
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

int ProcessBase::getCurrentFrameIndex() {
    // Percent 0.5 with a raw duration of 11 maps to frame index 5 (0.5 x 10).
    _curFrameIndex = armature_reading::saturatingInt(_currentPercent * static_cast<float>(_rawDuration - 1));
    return _curFrameIndex;
}

}  // namespace studio
