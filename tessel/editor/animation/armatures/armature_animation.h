#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tessel/core/held_callback.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/armatures/process_base.h"
#include "tessel/editor/animation/armatures/tween.h"

namespace studio {

class AnimationData;
class Armature;
class Bone;
class MovementData;

// Movement events: a movement starts after its blend-in, completes (played
// once) or completes one pass of its loop.
enum MovementEventType { START = 0, COMPLETE = 1, LOOP_COMPLETE = 2 };

using SEL_MovementEventCallFunc = void (tessel::Ref::*)(Armature*, MovementEventType, const std::string&);
using SEL_FrameEventCallFunc = void (tessel::Ref::*)(Bone*, const std::string&, int, int);

struct FrameEvent {
    Bone* bone = nullptr;  // retained while queued
    std::string frameEventName;
    int originFrameIndex = 0;
    int currentFrameIndex = 0;
};

struct MovementEvent {
    Armature* armature = nullptr;
    MovementEventType movementType = START;
    std::string movementID;
};

// Plays one movement of an armature at a time: time, blend-in, loops, lists
// of movements, and the movement and frame events.
class ArmatureAnimation : public ProcessBase {
public:
    using MovementListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameListener = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);
    ArmatureAnimation() = default;
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);

    virtual void setAnimationScale(float animationScale) { setSpeedScale(animationScale); }
    virtual float getAnimationScale() const { return getSpeedScale(); }
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }
    // Kept for callers of the older interface: the interval is fixed.
    virtual void setAnimationInterval(float /*interval*/) {}

    using ProcessBase::play;
    // durationTo -1: the movement's own blend-in; loop -1: its own loop
    // flag, 0 once, 1 looping. An unknown name plays nothing.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1) {
        playWithIndex(animationIndex, durationTo, loop);
    }
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);

    // Puts every bone at that frame's pose and plays on from there; no frame
    // event is raised on the way.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    virtual tessel::Ref* getUserObject() { return _userObject; }
    virtual const tessel::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(tessel::Ref* userObject);

    // Listeners: a target with a member callback, and function objects.
    void setMovementEventCallFunc(tessel::Ref* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(tessel::Ref* target, SEL_FrameEventCallFunc callFunc);
    void setMovementEventCallFunc(MovementListener listener);
    void setFrameEventCallFunc(FrameListener listener);

    MovementData* getMovementData() const { return _movementData; }
    // The tweens of the bones the movement drives, in the order they step.
    const tessel::Vector<Tween*>& getTweenList() const { return _tweenList; }
    // Stops stepping a tween whose bone leaves the armature: the pose it
    // writes goes with the bone.
    void removeTween(Tween* tween) { _tweenList.eraseObject(tween); }
    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }

    // Raised by the tweens and by updateHandler; queued only when a listener
    // of the kind is set.
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);
    void movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID);

protected:
    void updateHandler() override;
    void updateMovementList();

    AnimationData* _animationData = nullptr;
    float _speedScale = 1.0f;
    MovementData* _movementData = nullptr;
    Armature* _armature = nullptr;
    std::string _movementID;
    int _toIndex = 0;
    tessel::Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::deque<FrameEvent> _frameEventQueue;
    std::deque<MovementEvent> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    tessel::Ref* _userObject = nullptr;

    tessel::Ref* _movementEventTarget = nullptr;
    SEL_MovementEventCallFunc _movementEventCallFunc = nullptr;
    tessel::Ref* _frameEventTarget = nullptr;
    SEL_FrameEventCallFunc _frameEventCallFunc = nullptr;
    // A listener may replace or clear itself while it runs; a call copies
    // nothing that allocates (frame events can come every frame).
    tessel::HeldCallback<void(Armature*, MovementEventType, const std::string&)> _movementEventListener;
    tessel::HeldCallback<void(Bone*, const std::string&, int, int)> _frameEventListener;
};

}  // namespace studio
