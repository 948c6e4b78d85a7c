// Node lifecycle with the running scene, its services (scheduler, action
// manager, event dispatcher), components, and the colour and opacity cascade.
#include <vector>

#include "tessel/core/action.h"
#include "tessel/core/action_manager.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/log.h"
#include "tessel/core/scheduler.h"
#include "tessel/core/script_engine.h"
#include "tessel/scene/component.h"
#include "tessel/scene/component_container.h"
#include "tessel/scene/node.h"

namespace tessel {

namespace {
// Action codes of the node events a script engine would receive.
enum ScriptNodeEvent { kScriptEnter = 0, kScriptExit, kScriptEnterTransitionFinished,
                       kScriptExitTransitionStarted, kScriptCleanup };

uint8_t scaleChannel(uint8_t own, uint8_t parent) {
    return static_cast<uint8_t>(own * parent / 255.0);
}
}  // namespace

std::vector<Node*> Node::ChildWalk::s_entries;

Node::ChildWalk::ChildWalk(const Vector<Node*>& children) : _begin(s_entries.size()) {
    s_entries.insert(s_entries.end(), children.begin(), children.end());
    _end = s_entries.size();
}

// Lifecycle. Any callback on the way may add, remove, reorder or free
// children, or take this node out of its parent; whoever called the
// operation keeps this node alive.

void Node::onEnter() {
    if (_onEnterCallback) _onEnterCallback();
    if (_scriptType == 2 && ScriptEngineManager::sendNodeEventClearingScriptFlag(this, kScriptEnter)) {
        return;
    }
    _isTransitionFinished = false;
    // Over the live list: a child added meanwhile is not entered by its
    // adding (this node is not running yet) and enters here with the others.
    // The running flag tells which have entered, so when a callback changes
    // the list the walk looks again from the start.
    for (std::size_t i = 0; i < _children.size();) {
        Node* child = _children.at(i);
        if (child->_running) {
            ++i;
            continue;
        }
        const uint32_t changes = _childListChanges;
        callHolding(child, [](Node* c) { c->onEnter(); });
        i = _childListChanges == changes ? i + 1 : 0;
    }
    resume();
    _running = true;
    if (_scriptType == 1) ScriptEngineManager::sendNodeEvent(this, kScriptEnter);
}

void Node::onEnterTransitionFinished() {
    if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
    if (_scriptType == 2 &&
        ScriptEngineManager::sendNodeEventClearingScriptFlag(this, kScriptEnterTransitionFinished)) {
        return;
    }
    _isTransitionFinished = true;
    // A child added meanwhile hears it from its adding.
    walkChildren(_children, [](Node* child) { child->onEnterTransitionFinished(); });
    if (_scriptType == 1) ScriptEngineManager::sendNodeEvent(this, kScriptEnterTransitionFinished);
}

void Node::onExitTransitionStarted() {
    if (_onExitTransitionDidStartCallback) {
        const bool nested = _inExitTransitionCallback;
        _inExitTransitionCallback = true;
        _onExitTransitionDidStartCallback();
        _inExitTransitionCallback = nested;
    }
    if (_scriptType == 2 &&
        ScriptEngineManager::sendNodeEventClearingScriptFlag(this, kScriptExitTransitionStarted)) {
        return;
    }
    walkChildren(_children, [](Node* child) { child->onExitTransitionStarted(); });
    if (_scriptType == 1) ScriptEngineManager::sendNodeEvent(this, kScriptExitTransitionStarted);
}

void Node::onExit() {
    if (_onExitCallback) {
        _inExitCallback = true;
        _onExitCallback();
        _inExitCallback = false;
    }
    if (_scriptType == 2 && ScriptEngineManager::sendNodeEventClearingScriptFlag(this, kScriptExit)) {
        return;
    }
    pause();
    _running = false;
    // Every child that was running exits once: here, or from its removal
    // when a callback takes it out first (a running child exits whenever it
    // is removed). A child added meanwhile never entered, this node no
    // longer running; one whose own exit is under way (this walk reached
    // from its on-exit callback) finishes that.
    walkChildren(_children, [](Node* child) {
        if (isExitDue(child)) child->onExit();
    });
    if (_scriptType == 1) ScriptEngineManager::sendNodeEvent(this, kScriptExit);
}

void Node::cleanup() {
    stopAllActions();
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    if (_scriptType != 0) {
        if (ScriptEngineInterface* engine = ScriptEngineManager::peekScriptEngine()) {
            int action = kScriptCleanup;
            BasicScriptData data{this, &action};
            ScriptEngineEvent event{ScriptEngineEvent::kNodeEvent, &data};
            engine->deliverEvent(&event);
        }
    }
    walkChildren(_children, [](Node* child) { child->cleanup(); });
}

void Node::pause() {
    if (_scheduler) _scheduler->pauseTarget(this);
    if (_actionManager) _actionManager->pauseTarget(this);
    if (_eventDispatcher) _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::resume() {
    if (_scheduler) _scheduler->resumeTarget(this);
    if (_actionManager) _actionManager->resumeTarget(this);
    if (_eventDispatcher) _eventDispatcher->resumeEventListenersForTarget(this, false);
}

// Services

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    safeRetain(scheduler);
    safeRelease(_scheduler);
    _scheduler = scheduler;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    safeRetain(actionManager);
    safeRelease(_actionManager);
    _actionManager = actionManager;
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this, false);
    safeRetain(dispatcher);
    safeRelease(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

// Scheduling

void Node::scheduleUpdateAtPriority(int priority) {
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleUpdate(this);
}

void Node::scheduleOnce(ScheduleSelector selector, float delay) {
    if (_scheduler) _scheduler->schedule(selector, this, 0.0f, 0, delay, !_running);
}

void Node::update(float delta) {
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->visit(delta);
}

// Actions

Action* Node::runAction(Action* action) {
    if (action && _actionManager) _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (_actionManager) _actionManager->removeAction(action);
}

Action* Node::getActionByTag(int tag) const {
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

// Components

bool Node::addComponent(Component* component) {
    // Its last reference gone, the node is being destroyed: its components
    // are removed (or about to be) and their container deleted, so nothing
    // would ever take the component out again.
    if (getReferenceCount() == 0) {
        if (component) {
            log("Node: component \"%s\" cannot be added while the node is being destroyed",
                component->getName().c_str());
        }
        return false;
    }
    if (!_componentContainer) _componentContainer = new ComponentContainer(this);
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
    return _componentContainer ? _componentContainer->remove(component) : false;
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeAll();
}

Component* Node::getComponent(const std::string& name) const {
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

// Colour and opacity

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = scaleChannel(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) child->updateDisplayedOpacity(255);
}

void Node::setColor(const ColorRGB& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const ColorRGB& parentColor) {
    _displayedColor.r = scaleChannel(_realColor.r, parentColor.r);
    _displayedColor.g = scaleChannel(_realColor.g, parentColor.g);
    _displayedColor.b = scaleChannel(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    ColorRGB parentColor = ColorRGB::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(ColorRGB::WHITE);
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) child->setCameraMask(mask, true);
    }
}

}  // namespace tessel
