#pragma once

#include <string>

#include "tessel/core/ref.h"

namespace tessel {

class Node;

// A timed change applied to one node, its target. The action manager starts
// it on the node, steps it once per frame with the frame's delta, and stops
// and drops it when it reports done.
class Action : public Ref, public Clonable {
public:
    // Tag of an action nobody tagged.
    static constexpr int INVALID_TAG = -1;

    ~Action() override;

    virtual std::string getDescription() const;
    // A fresh, unstarted, autoreleased copy; null in the base.
    Action* clone() const override;
    // An autoreleased action doing the change backwards; null when there is none.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    // Every override calls this first.
    virtual void startWithTarget(Node* target);
    // Forgets the target; the original target stays known.
    virtual void stop();
    // Called once per frame with the frame's delta time in seconds.
    virtual void step(float dt);
    // Applies the change for progress t (0 the start, 1 the end).
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* target) { _originalTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action();

    // The node the action was last started on; kept after it stops so the
    // manager can find the action's entry again. Neither target is retained.
    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

// An action that knows how long it lasts (seconds); the base of instant and
// interval actions.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

}  // namespace tessel
