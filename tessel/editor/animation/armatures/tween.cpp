/*
 * Drives one bone's pose through a movement. play sets up a blend from the current pose toward the
 * movement's first key frame, and updateHandler, called from the inherited update, moves from that
 * blend-in phase into looping or one-shot playing. While playing, updateFrameData finds the pair
 * of key frames around the played time; setBetween stores the start in _from and the difference in
 * _between, and tweenNodeTo writes _from + percent x _between into the bone's tween data and marks
 * the bone dirty. Each key frame reached switches display, z order, blend function and child
 * movement, and the search fires frame events.
 */
#include "tessel/editor/animation/armatures/tween.h"

#include <cmath>
#include <new>

#include "tessel/content/tween_function.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/bone.h"
#include "tessel/editor/animation/armatures/data_reader_common.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/animation/armatures/display_manager.h"

namespace studio {

Tween* Tween::create(Bone* bone) {
    Tween* tween = new (std::nothrow) Tween();
    if (tween && tween->init(bone)) {
        tween->autorelease();
        return tween;
    }
    delete tween;
    return nullptr;
}

Tween::~Tween() {
    tessel::safeRelease(_from);
    tessel::safeRelease(_between);
}

bool Tween::init(Bone* bone) {
    // Any earlier frame buffers are released so init can run again on the same tween; a failed
    // allocation returns false and create then deletes the tween.
    tessel::safeRelease(_from);
    tessel::safeRelease(_between);
    _from = new (std::nothrow) FrameData();
    _between = new (std::nothrow) FrameData();
    if (!_from || !_between) return false;
    _bone = bone;
    _tweenData = bone->getTweenData();
    if (_tweenData) _tweenData->displayIndex = -1;
    _animation = bone->getArmature() ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing) {
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    // The blend-in phase's loop type records whether the movement loops once the blend ends.
    _loopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;

    // Without key frames the reset counters stand, the pose is not touched and the previous
    // movement data is kept.
    if (!movementBoneData || movementBoneData->frameList.empty()) return;
    // Compared before the swap: replaying the same movement snaps to its first key frame instead
    // of blending toward it.
    const bool difMovement = movementBoneData != _movementBoneData;
    setMovementBoneData(movementBoneData);
    _rawDuration = armature_reading::saturatingInt(_movementBoneData->duration);

    FrameData* nextKeyFrame = _movementBoneData->getFrameData(0);
    _tweenData->displayIndex = nextKeyFrame->displayIndex;

    // The pose is already kept relative to the bone's rest (frames of
    // relative files are, and the bone adds the rest when it shows it), so
    // the blend starts from it as it stands: no bone moves when one begins.

    if (_rawDuration == 0) {
        // A movement of zero length completes when its blend-in of durationTo frames ends; with
        // durationTo 0 it shows the first key frame at once.
        _loopType = SINGLE_FRAME;
        if (durationTo == 0) {
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(_tweenData, nextKeyFrame);
        }
        _frameTweenEasing = 0;
    } else if (_movementBoneData->frameList.size() > 1) {
        // The phase after the blend-in lasts durationTween scaled by the bone's scale: 30 frames
        // at scale 0.5 give 15.
        _durationTween = armature_reading::saturatingInt(static_cast<double>(durationTween) * _movementBoneData->scale);
        if (loop && _movementBoneData->delay != 0.0f) {
            // A looping movement with a delay blends toward the pose found at 1 - delay of the
            // movement instead of toward its first key frame.
            setBetween(_tweenData, tweenNodeTo(updateFrameData(1.0f - _movementBoneData->delay), _between));
        } else if (!difMovement || durationTo == 0) {
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(_tweenData, nextKeyFrame);
        }
    }
    // Writes the start pose now, so the bone shows it before the first update.
    tweenNodeTo(0.0f);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::gotoFrame(frameIndex);
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;
    _isPlaying = true;
    _isComplete = _isPause = false;
    // A movement of one frame has nothing to go through: it stays at 0.
    _currentPercent = _rawDuration > 1 ? static_cast<float>(_curFrameIndex) / static_cast<float>(_rawDuration - 1) : 0.0f;
    // The position is placed the same fraction along the current phase: index 5 of 11 with a
    // 30-frame phase gives percent 0.5 and position 15.
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex) {
    // Sets the position as gotoAndPlay does, then pauses so update leaves it there.
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler() {
    // A percent at or past 1 ends the current phase; each loop type decides what comes next.
    if (_currentPercent >= 1.0f) {
        switch (_loopType) {
            case SINGLE_FRAME:
                _currentPercent = 1.0f;
                _isComplete = true;
                _isPlaying = false;
                break;
            case ANIMATION_NO_LOOP: {
                _loopType = ANIMATION_MAX;
                if (_durationTween <= 0) {
                    _currentPercent = 1.0f;
                } else {
                    // The overshoot past the blend-in carries into the one-shot phase, rescaled to
                    // its length: 1.2 after a 10-frame blend into a 40-frame phase gives 0.05.
                    _currentPercent = (_currentPercent - 1.0f) * static_cast<float>(_nextFrameIndex) /
                                      static_cast<float>(_durationTween);
                }
                // An overshoot that already covers the whole one-shot phase finishes the movement
                // in this same update.
                if (_currentPercent >= 1.0f) {
                    _currentPercent = 1.0f;
                    _isComplete = true;
                    _isPlaying = false;
                    break;
                }
                _nextFrameIndex = _durationTween;
                _currentFrame = _currentPercent * static_cast<float>(_nextFrameIndex);
                // Zeroing the cached span makes updateFrameData search the key frames afresh on
                // its next call.
                _totalDuration = 0;
                _betweenDuration = 0;
                _fromIndex = _toIndex = 0;
                break;
            }
            case ANIMATION_TO_LOOP_FRONT:
                _loopType = ANIMATION_LOOP_FRONT;
                // The looping phase gets at least one frame, keeping the division by
                // _nextFrameIndex in update defined.
                _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
                if (_movementBoneData->delay != 0.0f) {
                    // A delay starts the loop part way in: delay 0.25 with a 40-frame phase starts
                    // at frame 30, percent 0.75.
                    _currentFrame = (1.0f - _movementBoneData->delay) * static_cast<float>(_nextFrameIndex);
                    _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
                } else {
                    _currentPercent = 0.0f;
                    _currentFrame = 0.0f;
                }
                _totalDuration = 0;
                _betweenDuration = 0;
                _fromIndex = _toIndex = 0;
                break;
            case ANIMATION_MAX:
                _currentPercent = 1.0f;
                _isComplete = true;
                _isPlaying = false;
                break;
            default:
                // A looping phase only wraps the frame position; the percent past 1 is left for
                // updateFrameData to deal with.
                _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
                break;
        }
    }

    float percent = _currentPercent;
    // Only the blend-in phases (the negative loop types) ease: at 0.5 the pose moves sin(pi/4) ≈
    // 0.707 of the way.
    if (_currentPercent < 1.0f && _loopType < ANIMATION_LOOP_FRONT) {
        // The blend-in eases out.
        percent = static_cast<float>(std::sin(static_cast<double>(_currentPercent) * M_PI / 2.0));
        // The stored percent is replaced by the eased one, so the next update builds on the eased
        // value.
        _currentPercent = percent;
    }
    // Playing phases map the percent onto key frames; blend-in phases use it directly with the
    // _from and _between set up in play.
    if (_loopType >= ANIMATION_LOOP_FRONT) {
        percent = updateFrameData(percent);
    } else if (_loopType == SINGLE_FRAME && _currentPercent >= 1.0f) {
        percent = 1.0f;
    }

    // While the key frame's easing equals kTweenEasingMax, no pose is written in this update.
    if (_frameTweenEasing != kTweenEasingMax) tweenNodeTo(percent);
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit) {
    // When only one end has a display (index 0 or more), the pose starts at that end instead of
    // blending from one frame to the other.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        _from->copy(from);
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }
    // A source not flagged isTween is copied into the tween data, which is then flagged; passing
    // the tween data itself as from skips the copy.
    if (!from->isTween) {
        _tweenData->copy(from);
        _tweenData->isTween = true;
    }
    // Every setBetween, the blend set-up in play included, treats from as reached.
    arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrameData) {
    if (!keyFrameData) return;
    // The display changes unless the bone says this index keeps its display, or the display
    // manager has a forced display.
    if (!_bone->keyFrameKeepsDisplay(keyFrameData->displayIndex)) {
        DisplayManager* displayManager = _bone->getDisplayManager();
        if (displayManager && !displayManager->isForceChangeDisplay()) {
            displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);
        }
    }
    // The z order is copied before updateZOrder so the bone reorders by the key frame's value.
    _tweenData->zOrder = keyFrameData->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrameData->blendFunc);

    Armature* childArmature = _bone->getChildArmature();
    // A key frame naming a movement starts that movement on the bone's child armature, if it has
    // one with an animation.
    if (childArmature && !keyFrameData->movementName.empty() && childArmature->getAnimation()) {
        childArmature->getAnimation()->play(keyFrameData->movementName);
    }
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node) {
    if (!node) node = _tweenData;
    // A _from not flagged isTween holds its start pose: the percent is forced to 0.
    if (!_from->isTween) percent = 0.0f;
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;
    _bone->setTransformDirty(true);
    if (_between->isUseColorInfo) tweenColorTo(percent, node);
    return node;
}

void Tween::tweenColorTo(float percent, FrameData* node) {
    // With _from alpha 255 and _between alpha -255, percent 0.4 gives 153; each channel is worked
    // out the same way.
    node->a = armature_reading::saturatingInt(static_cast<float>(_from->a) + percent * static_cast<float>(_between->a));
    node->r = armature_reading::saturatingInt(static_cast<float>(_from->r) + percent * static_cast<float>(_between->r));
    node->g = armature_reading::saturatingInt(static_cast<float>(_from->g) + percent * static_cast<float>(_between->g));
    node->b = armature_reading::saturatingInt(static_cast<float>(_from->b) + percent * static_cast<float>(_between->b));
    _bone->updateColor();
}

float Tween::updateFrameData(float currentPercent) {
    // With a delay, percents past 1 wrap back into the movement, so 1.25 reads as 0.25.
    if (currentPercent > 1.0f && _movementBoneData->delay != 0.0f) currentPercent = std::fmod(currentPercent, 1.0f);

    // Frame time within the movement: a raw duration of 11 and percent 0.5 give 5.
    const float playedTime = static_cast<float>(static_cast<double>(_rawDuration) - 1.0) * currentPercent;

    // The span cached from the last search is reused while the played time stays inside it;
    // leaving it starts a new key-frame search.
    if (playedTime < static_cast<float>(_totalDuration) ||
        playedTime >= static_cast<float>(_totalDuration) + static_cast<float>(_betweenDuration)) {
        const int length = static_cast<int>(_movementBoneData->frameList.size());
        tessel::Vector<FrameData*>& frames = _movementBoneData->frameList;
        FrameData* from = nullptr;
        FrameData* to = nullptr;

        // Before the first key frame the pose holds at that frame.
        if (playedTime < static_cast<float>(frames.at(0)->frameIndex)) {
            from = to = frames.at(0);
            setBetween(from, to);
            return _currentPercent;
        }
        if (playedTime >= static_cast<float>(frames.at(static_cast<size_t>(length - 1))->frameIndex)) {
            // Once the last key frame has been reached the pose stays there.
            if (_passLastFrame) {
                from = to = frames.at(static_cast<size_t>(length - 1));
                setBetween(from, to);
                return _currentPercent;
            }
            // The first update past the last key frame still runs the search once, so the
            // remaining events fire and the last span is set.
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        // Walks at most once around the key frames: each step moves the
        // span on by one, and a full turn has visited every span.
        for (int steps = 0; steps <= length; ++steps) {
            // The search resumes from the previous target, walking forward span by span and firing
            // the event of each key frame it starts a span from.
            _fromIndex = _toIndex;
            from = frames.at(static_cast<size_t>(_fromIndex));
            _totalDuration = from->frameIndex;
            _toIndex = _fromIndex + 1;
            // Past the last key frame the target wraps to the first.
            if (_toIndex >= length) _toIndex = 0;
            to = frames.at(static_cast<size_t>(_toIndex));

            if (!from->eventName.empty() && _animation && !_animation->isIgnoreFrameEvent()) {
                _animation->frameEvent(_bone, from->eventName, from->frameIndex,
                                       armature_reading::saturatingInt(playedTime));
            }
            // Stops on an exact key-frame hit, or on the last key frame once it has been passed.
            if (playedTime == static_cast<float>(from->frameIndex) || (_passLastFrame && _fromIndex == length - 1)) {
                break;
            }
            // Otherwise stops at the span that holds the played time: key frames 0, 10, 20 and
            // time 14 stop at from 10, to 20.
            if (static_cast<float>(from->frameIndex) <= playedTime && playedTime < static_cast<float>(to->frameIndex)) {
                break;
            }
        }

        // Span length in frames: from 10 to 20 gives 10, and time 14 below then gives percent (14
        // - 10) / 10 = 0.4.
        _betweenDuration = armature_reading::saturatingInt(static_cast<double>(to->frameIndex) - from->frameIndex);
        _frameTweenEasing = from->tweenEasing;
        setBetween(from, to, false);
    }

    // A zero-length span gives percent 0 rather than dividing by zero.
    float percent = _betweenDuration != 0
                        ? (playedTime - static_cast<float>(_totalDuration)) / static_cast<float>(_betweenDuration)
                        : 0.0f;

    // The key frame's own easing wins over the one passed to play; past the last key frame no
    // easing is applied.
    const int tweenType = _frameTweenEasing != 0 ? _frameTweenEasing : _tweenEasing;
    if (tweenType != 0 && tweenType != kTweenEasingMax && !_passLastFrame) {
        percent = tessel::easeByTweenType(percent, tweenType, _from->easingParams);
    }
    return percent;
}

}  // namespace studio
