#pragma once

#include <functional>

#include "tessel/core/action.h"

namespace tessel {

// An action that takes no time: its one step applies the end state and it is
// done at once.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override;
    // Ignores the delta and applies progress 1.
    void step(float dt) override;

    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }

protected:
    ActionInstant() = default;
};

// Calls a function when it runs. Reached through CallFuncN, its only creator.
class CallFunc : public ActionInstant {
public:
    // Runs the callback, whatever the progress.
    void update(float t) override;
    // An empty callback does nothing.
    virtual void invokeCallback();

    CallFunc* clone() const override;
    // Running a callback backwards is running it again: a copy of itself.
    CallFunc* reverse() const override;

protected:
    CallFunc() = default;
    explicit CallFunc(std::function<void()> callback) : _callback(std::move(callback)) {}

    std::function<void()> _callback;
};

// Calls a function with the action's target node, the node the action (or the
// sequence or spawn holding it) runs on.
class CallFuncN : public CallFunc {
public:
    // An empty function is accepted and does nothing.
    static CallFuncN* create(const std::function<void(Node*)>& callback);

    void invokeCallback() override;
    CallFuncN* clone() const override;

protected:
    CallFuncN() = default;

    std::function<void(Node*)> _nodeCallback;
};

}  // namespace tessel
