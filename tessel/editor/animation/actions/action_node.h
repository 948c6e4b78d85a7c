#pragma once

#include <array>
#include <vector>

#include <rapidjson/document.h>

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/actions/action_frame.h"

namespace tessel {
class Action;
class Component;
class Node;
class Spawn;
}  // namespace tessel

namespace studio {

class BinaryJsonDocument;
class BinaryJsonNode;

// One track of an editor action list: the key frames of one widget (found
// by action tag under the file's root widget), per property a sequence of
// timed actions between consecutive key frames, all properties in parallel.
class ActionNode : public tessel::Ref {
public:
    enum FrameKind { kMove = 0, kScale = 1, kRotation = 2, kFade = 3, kTint = 4, kFrameKindCount = 5 };

    static ActionNode* create();

    ~ActionNode() override;

    // Puts the target in the state the animation has at `time` seconds;
    // true when a frame or an interval was found for it.
    virtual bool updateToTime(float time);
    virtual void playAction();
    virtual void stopAction();
    virtual void initFromJson(const rapidjson::Value& json, tessel::Ref* root);
    // Defined with the other legacy binary readers, in legacy_binary_animation.cpp.
    void initFromBinary(BinaryJsonDocument* document, BinaryJsonNode* node, tessel::Ref* root);
    virtual bool isActionDone();
    virtual tessel::Node* getTargetNode();
    // Rebuilds the parallel action from the key frames; null without target.
    virtual tessel::Spawn* rebuildAction();

    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void addFrame(FrameKind kind, ActionFrame* frame);
    const tessel::Vector<ActionFrame*>& getFrames(FrameKind kind) const { return _frameLists[kind]; }
    int getFirstFrameIndex() const;
    int getLastFrameIndex() const;
    tessel::Action* getAction() const { return _action; }
    tessel::Spawn* getActionSpawn() const { return _actionSpawn; }

protected:
    ActionNode() = default;

    virtual void runOnTarget();
    virtual void bindToRoot(tessel::Ref* root);
    virtual void applyFrameAt(float duration, float progress, ActionFrame* source, ActionFrame* destination);

private:
    // Gives a frame just read its index and easing and adds it; a frame that
    // could not be made is skipped.
    // The target, or null (saying so once) when its widget is gone.
    tessel::Ref* liveTarget();
    void addReadFrame(FrameKind kind, ActionFrame* frame, int index, int easing, const std::vector<float>& parameters);

    float _unitTime = 0.1f;
    int _actionTag = 0;
    tessel::Spawn* _actionSpawn = nullptr;  // retained
    tessel::Action* _action = nullptr;      // retained
    // The target is not owned: closed dialogs are not kept alive by their
    // tracks. The watch, a component the target carries, is owned instead:
    // its owner goes when the target does, and with it the track's target.
    tessel::Ref* _target = nullptr;
    tessel::Component* _targetWatch = nullptr;  // retained
    std::array<tessel::Vector<ActionFrame*>, kFrameKindCount> _frameLists;
};

}  // namespace studio
