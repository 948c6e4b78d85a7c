/*
 * Implements timed actions: step accumulates elapsed time, turns it into a progress clamped to
 * 0..1 and passes it to update, while isDone compares elapsed time with the duration. ExtraAction
 * and DelayTime have no effect of their own, and their copies and reverses are new instances.
 */
#include "tessel/content/action_interval.h"

#include <algorithm>
#include <cfloat>
#include <new>

namespace tessel {

// ---- ActionInterval ----------------------------------------------------------

bool ActionInterval::initWithDuration(float duration) {
    // A zero duration becomes FLT_EPSILON so progress can be divided out. Such an action takes two
    // steps: the first gives progress 0, and the next, with any positive delta, gives 1.
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const { return _elapsed >= _duration; }

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    // The first step's delta covers time before the action existed (the frame
    // in which it was added), so it is dropped.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    // For example, a duration of 2 with 0.5 elapsed gives progress 0.25. max keeps a negative or
    // tiny duration out of the divisor.
    float progress = _elapsed / std::max(_duration, FLT_EPSILON);
    if (!(progress < 1.0f)) {
        progress = 1.0f;  // also catches NaN
    } else if (progress <= 0.0f) {
        progress = 0.0f;
    }
    update(progress);
}

// ---- ExtraAction -------------------------------------------------------------

ExtraAction* ExtraAction::create() {
    auto* action = new (std::nothrow) ExtraAction();
    if (action) action->autorelease();
    return action;
}

ExtraAction* ExtraAction::clone() const { return ExtraAction::create(); }

// Waiting backwards is the same as waiting, as it is for DelayTime below.
ExtraAction* ExtraAction::reverse() const { return ExtraAction::create(); }

// ---- DelayTime ---------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* action = new (std::nothrow) DelayTime();
    if (!action) return nullptr;
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }

DelayTime* DelayTime::reverse() const { return DelayTime::create(_duration); }

// A delay does nothing here; it only takes up its duration through step.
void DelayTime::update(float /*t*/) {}

}  // namespace tessel
