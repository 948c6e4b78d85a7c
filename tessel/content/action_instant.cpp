/*
 * Implements zero-time actions: one step calls update(1) and the action reports done at once.
 * CallFunc and CallFuncN run a stored callback from update, and CallFuncN passes the target node
 * to its callback.
 */
#include "tessel/content/action_instant.h"

#include <new>

namespace tessel {

bool ActionInstant::isDone() const { return true; }

void ActionInstant::step(float /*dt*/) { update(1.0f); }

void CallFunc::update(float /*t*/) { invokeCallback(); }

void CallFunc::invokeCallback() {
    if (_callback) _callback();
}

CallFunc* CallFunc::clone() const {
    auto* copy = new (std::nothrow) CallFunc(_callback);
    if (copy) copy->autorelease();
    return copy;
}

// This is a fresh copy, not the same object.
CallFunc* CallFunc::reverse() const { return clone(); }

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& callback) {
    auto* action = new (std::nothrow) CallFuncN();
    if (!action) return nullptr;
    action->_nodeCallback = callback;
    action->autorelease();
    return action;
}

void CallFuncN::invokeCallback() {
    // _target is the node the action was started on.
    if (_nodeCallback) _nodeCallback(_target);
}

// The copy is built through create, so it holds the node callback and an empty plain callback.
CallFuncN* CallFuncN::clone() const { return create(_nodeCallback); }

}  // namespace tessel
