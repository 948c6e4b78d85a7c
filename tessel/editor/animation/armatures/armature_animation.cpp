/*
 * The player of one armature's movements. play looks up a movement by name in the animation data,
 * starts the shared timing in ProcessBase, and gives each bone that has key frames in that
 * movement its Tween to play. Bones without key frames are hidden and stopped. update advances the
 * process and those tweens, then delivers the frame and movement events that frameEvent and
 * movementEvent queued during the step, so callbacks run only after every tween has moved.
 * updateHandler decides by loop type what happens at the end of a pass, and movement lists advance
 * through updateMovementList on completion.
 */
#include "tessel/editor/animation/armatures/armature_animation.h"

#include <cmath>
#include <new>

#include "tessel/core/log.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/bone.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/animation/armatures/display_manager.h"
#include "tessel/editor/animation/armatures/tween.h"

namespace studio {

// Returns an autoreleased player, or null when allocation or init fails; a failed object is
// deleted directly rather than released.
ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    ArmatureAnimation* animation = new (std::nothrow) ArmatureAnimation();
    if (animation && animation->init(armature)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

// Each queued frame event still holds the retain frameEvent took on its bone, so undelivered
// events give it back here.
ArmatureAnimation::~ArmatureAnimation() {
    for (FrameEvent& event : _frameEventQueue) tessel::safeRelease(event.bone);
    tessel::safeRelease(_animationData);
    tessel::safeRelease(_userObject);
}

// The armature pointer is stored without a retain; init always succeeds.
bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    _tweenList.clear();
    return true;
}

void ArmatureAnimation::setAnimationData(AnimationData* data) { tessel::setRetained(_animationData, data); }

void ArmatureAnimation::setUserObject(tessel::Ref* userObject) { tessel::setRetained(_userObject, userObject); }

// The target is stored without a retain; update calls it as (target->*callFunc) alongside any
// listener.
void ArmatureAnimation::setMovementEventCallFunc(tessel::Ref* target, SEL_MovementEventCallFunc callFunc) {
    _movementEventTarget = target;
    _movementEventCallFunc = callFunc;
}

void ArmatureAnimation::setFrameEventCallFunc(tessel::Ref* target, SEL_FrameEventCallFunc callFunc) {
    _frameEventTarget = target;
    _frameEventCallFunc = callFunc;
}

void ArmatureAnimation::setMovementEventCallFunc(MovementListener listener) {
    _movementEventListener = listener;
}

void ArmatureAnimation::setFrameEventCallFunc(FrameListener listener) {
    _frameEventListener = listener;
}

void ArmatureAnimation::pause() {
    for (Tween* tween : _tweenList) tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : _tweenList) tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop() {
    for (Tween* tween : _tweenList) tween->stop();
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale) {
    // The effective scale is the user scale times the movement's own scale, e.g. 2 × 0.5 = 1.
    // Child armature players receive it as their speed scale, so each child multiplies it by its
    // own movement's scale again.
    if (speedScale == _speedScale) return;
    _speedScale = speedScale;
    _processScale = _movementData ? _speedScale * _movementData->scale : _speedScale;
    if (!_armature) return;
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        if (Tween* tween = bone->getTween()) tween->setProcessScale(_processScale);
        if (Armature* child = bone->getChildArmature()) {
            if (child->getAnimation()) child->getAnimation()->setSpeedScale(_processScale);
        }
    }
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
    // An unknown name only logs, leaving the current movement and tweens untouched.
    MovementData* movementData = _animationData ? _animationData->getMovement(animationName) : nullptr;
    if (!movementData) {
        tessel::log("armature %s: no movement %s", _armature ? _armature->getName().c_str() : "",
                    animationName.c_str());
        return;
    }
    _movementData = movementData;
    _rawDuration = _movementData->duration;
    _movementID = animationName;
    _processScale = _speedScale * _movementData->scale;

    // A durationTo of -1 takes the movement's own value, and a negative loop takes the movement's
    // flag as 1 or 0. A durationTween of 0 means the whole movement, e.g. duration 30 gives 30.
    durationTo = durationTo == -1 ? _movementData->durationTo : durationTo;
    const int durationTween = _movementData->durationTween == 0 ? _rawDuration : _movementData->durationTween;
    const int tweenEasing = _movementData->tweenEasing;
    loop = loop < 0 ? (_movementData->loop ? 1 : 0) : loop;
    // A direct play ends any movement list; updateMovementList sets the flag again after its own
    // play call.
    _onMovementList = false;

    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    // A movement of zero frames is a single pose: SINGLE_FRAME completes at the next end of a
    // pass. Otherwise _durationTween is kept for later loop passes.
    if (_rawDuration == 0) {
        _loopType = SINGLE_FRAME;
    } else {
        _loopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
        _durationTween = durationTween;
    }

    _tweenList.clear();
    if (!_armature) return;
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        MovementBoneData* movementBoneData = _movementData->getMovementBoneData(bone->getName());
        Tween* tween = bone->getTween();
        if (movementBoneData && !movementBoneData->frameList.empty()) {
            _tweenList.pushBack(tween);
            // Each bone record's duration is overwritten with the movement's before its tween
            // plays it.
            movementBoneData->duration = static_cast<float>(_movementData->duration);
            tween->play(movementBoneData, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (Armature* child = bone->getChildArmature()) {
                if (child->getAnimation()) child->getAnimation()->setSpeedScale(_processScale);
            }
        } else if (!bone->isIgnoreMovementBoneData()) {
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // Applies the first frame at once instead of waiting for the next step.
    _armature->update(0.0f);
}

// With no animation data or an out-of-range index, this logs and returns without changing
// playback.
void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    if (!_animationData || animationIndex < 0 ||
        static_cast<size_t>(animationIndex) >= _animationData->movementNames.size()) {
        tessel::log("armature %s: no movement %d", _armature ? _armature->getName().c_str() : "", animationIndex);
        return;
    }
    play(_animationData->movementNames[static_cast<size_t>(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop) {
    _movementList = movementNames;
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    updateMovementList();
}

// Invalid indexes are logged and dropped, so the list may come out shorter or empty. An empty list
// plays nothing.
void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    const size_t count = _animationData ? _animationData->movementNames.size() : 0;
    for (int index : movementIndexes) {
        if (index < 0 || static_cast<size_t>(index) >= count) {
            tessel::log("armature %s: no movement %d", _armature ? _armature->getName().c_str() : "", index);
            continue;
        }
        names.push_back(_animationData->movementNames[static_cast<size_t>(index)]);
    }
    playWithNames(names, durationTo, loop);
}

// Each entry is played with loop 0, so its COMPLETE in updateHandler calls back here for the next
// one. When looping, the index wraps: with 3 names, playing index 2 sets it back to 0. Without
// looping, nothing more plays after the last entry.
void ArmatureAnimation::updateMovementList() {
    if (!_onMovementList || _movementList.empty()) return;
    if (_movementListLoop) {
        if (_movementIndex >= _movementList.size()) _movementIndex = 0;
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        _movementIndex++;
        if (_movementIndex >= _movementList.size()) _movementIndex = 0;
    } else if (_movementIndex < _movementList.size()) {
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        _movementIndex++;
    }
    // play cleared the flag, so it is set again to keep the list running.
    _onMovementList = true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    // With no movement or an out-of-range frame, nothing happens.
    if (!_movementData || frameIndex < 0 || frameIndex >= _movementData->duration) return;
    // Frame events are muted during the jump so skipped frames fire no callbacks; the earlier
    // setting is restored at the end.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;
    _isPlaying = true;
    _isComplete = _isPause = false;
    ProcessBase::gotoFrame(frameIndex);
    // A movement of one frame has nothing to go through: it stays at 0.
    _currentPercent = _movementData->duration > 1
                          ? static_cast<float>(_curFrameIndex) / static_cast<float>(_movementData->duration - 1)
                          : 0.0f;
    // E.g. duration 11 and landing on frame 5 give a percent of 5/10 = 0.5, and the current frame
    // becomes _nextFrameIndex × 0.5.
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;
    for (Tween* tween : _tweenList) tween->gotoAndPlay(frameIndex);
    if (_armature) _armature->update(0.0f);
    _ignoreFrameEvent = ignoreFrameEvent;
}

// The jump plays first, so the armature already shows the frame when it is paused.
void ArmatureAnimation::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void ArmatureAnimation::update(float dt) {
    ProcessBase::update(dt);
    // By index: a nested movement started from a key frame may rebuild the
    // list, and a copy would allocate every frame.
    for (size_t i = 0; i < _tweenList.size(); ++i) {
        _tweenList.at(i)->update(dt);
    }

    // With no events queued, no retains are taken and nothing more runs.
    if (_frameEventQueue.empty() && _movementEventQueue.empty()) return;
    // The armature and this player outlive the callbacks of this frame: a
    // callback may remove the armature or give it a new player (init).
    if (_armature) {
        _armature->retain();
        _armature->autorelease();
    }
    retain();
    autorelease();
    while (!_frameEventQueue.empty()) {
        // The event is popped before its callbacks run, so a callback that queues new events or
        // plays another movement does not meet it again.
        FrameEvent event = std::move(_frameEventQueue.front());
        _frameEventQueue.pop_front();
        // A bone an earlier callback took out of the armature has no events
        // left to tell.
        if (!event.bone || event.bone->getArmature() == _armature) {
            // Frame events are ignored while the callbacks run and re-enabled afterwards, rather
            // than restored to an earlier value as in gotoAndPlay.
            _ignoreFrameEvent = true;
            if (_frameEventTarget && _frameEventCallFunc) {
                (_frameEventTarget->*_frameEventCallFunc)(event.bone, event.frameEventName, event.originFrameIndex,
                                                          event.currentFrameIndex);
            }
            if (_frameEventListener) {
                _frameEventListener(event.bone, event.frameEventName, event.originFrameIndex, event.currentFrameIndex);
            }
            _ignoreFrameEvent = false;
        }
        // The retain from frameEvent is released whether or not the event was delivered.
        if (event.bone) event.bone->release();
    }
    while (!_movementEventQueue.empty()) {
        // Movement events carry a raw armature pointer; no retain is taken for them.
        const MovementEvent event = std::move(_movementEventQueue.front());
        _movementEventQueue.pop_front();
        if (_movementEventTarget && _movementEventCallFunc) {
            (_movementEventTarget->*_movementEventCallFunc)(event.armature, event.movementType, event.movementID);
        }
        if (_movementEventListener) _movementEventListener(event.armature, event.movementType, event.movementID);
    }
}

void ArmatureAnimation::updateHandler() {
    // Nothing happens until the pass reaches 100%.
    if (_currentPercent < 1.0f) return;
    switch (_loopType) {
        // The blend into a non-looping movement has ended. The overshoot becomes frames past, e.g.
        // percent 1.2 and next index 10 give 2 frames, then percent 2/30 with durationTween 30. If
        // the overshoot already covers the whole tween, no START is reported, and the next call
        // completes via ANIMATION_MAX.
        case ANIMATION_NO_LOOP: {
            _loopType = ANIMATION_MAX;
            _currentFrame = (_currentPercent - 1.0f) * static_cast<float>(_nextFrameIndex);
            _currentPercent = _durationTween != 0 ? _currentFrame / static_cast<float>(_durationTween) : 1.0f;
            if (_currentPercent >= 1.0f) break;
            _nextFrameIndex = _durationTween;
            movementEvent(_armature, START, _movementID);
            break;
        }
        // Completion reports COMPLETE and then starts the next entry of any movement list.
        case ANIMATION_MAX:
        case SINGLE_FRAME:
            _currentPercent = 1.0f;
            _isComplete = true;
            _isPlaying = false;
            movementEvent(_armature, COMPLETE, _movementID);
            updateMovementList();
            break;
        // At the first end of a looping movement's blend-in, the remainder is kept (1.25 becomes
        // 0.25), and later passes last durationTween frames, at least 1.
        case ANIMATION_TO_LOOP_FRONT:
            _loopType = ANIMATION_LOOP_FRONT;
            _currentPercent = std::fmod(_currentPercent, 1.0f);
            _currentFrame = _nextFrameIndex == 0 ? 0.0f : std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            movementEvent(_armature, START, _movementID);
            break;
        // ANIMATION_LOOP_FRONT and any other type wrap the frame and report LOOP_COMPLETE on each
        // further pass.
        default:
            _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            _toIndex = 0;
            movementEvent(_armature, LOOP_COMPLETE, _movementID);
            break;
    }
}

// Events are queued only when some receiver is set; the bone stays retained until update delivers
// or drops the event.
void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
    if ((_frameEventTarget && _frameEventCallFunc) || _frameEventListener) {
        if (bone) bone->retain();
        _frameEventQueue.push_back(FrameEvent{bone, frameEventName, originFrameIndex, currentFrameIndex});
    }
}

// Queued only when a target pair or a listener is set; update delivers these after all frame
// events.
void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType movementType,
                                      const std::string& movementID) {
    if ((_movementEventTarget && _movementEventCallFunc) || _movementEventListener) {
        _movementEventQueue.push_back(MovementEvent{armature, movementType, movementID});
    }
}

}  // namespace studio
