#pragma once

#include "tessel/core/action.h"

namespace tessel {

// An action that runs over a duration. Each step turns the time accumulated
// since the start into a progress between 0 and 1 and applies it through
// update(). The first step after a start always reports progress 0, whatever
// its delta, so a freshly started action shows its start state for a frame.
class ActionInterval : public FiniteTimeAction {
public:
    // A duration of exactly 0 becomes FLT_EPSILON so the progress is defined.
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    // Concrete interval actions copy and reverse into interval actions.
    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

// An empty action of duration 0 that is always done and does nothing when
// stepped; it fills the second slot of a one-element sequence or spawn.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;

protected:
    ExtraAction() = default;
};

// Waits for its duration and changes nothing.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    DelayTime() = default;
};

namespace detail {
// The copy or reverse of a finite-time action is finite-time as well; the
// Action interface just cannot say so in its return type.
inline FiniteTimeAction* asFiniteTime(Action* action) { return static_cast<FiniteTimeAction*>(action); }
}  // namespace detail

}  // namespace tessel
