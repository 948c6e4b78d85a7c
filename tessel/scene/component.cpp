/*
 * A named behaviour for a node that does nothing itself, except forward its enter, exit and update
 * calls to the installed script engine when that engine's kind, read once at construction, is 2.
 * Each forwarded call goes through sendScriptEvent.
 */
#include "tessel/scene/component.h"

#include <new>

#include "tessel/core/script_engine.h"

namespace tessel {

namespace {
enum ScriptComponentEvent { kScriptComponentEnter = 0, kScriptComponentExit, kScriptComponentUpdate };
constexpr int kComponentEventKind = 10;
}  // namespace

Component::Component() {
    // With no engine installed at construction, _scriptType stays 0 and none of the three hooks
    // send anything.
    if (ScriptEngineInterface* engine = ScriptEngineManager::peekScriptEngine()) {
        _scriptType = engine->scriptKind();
    }
}

Component::~Component() = default;

Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    // Deleting null is a no-op, so a failed allocation and a failed init share this path.
    delete component;
    return nullptr;
}

bool Component::init() { return true; }

void Component::onEnter() {
    if (_scriptType == 2) sendScriptEvent(kScriptComponentEnter);
}

void Component::onExit() {
    if (_scriptType == 2) sendScriptEvent(kScriptComponentExit);
}

void Component::update(float /*delta*/) {
    if (_scriptType == 2) sendScriptEvent(kScriptComponentUpdate);
}

bool Component::readProperties(void* /*data*/) { return true; }

void Component::sendScriptEvent(int action) {
    ScriptEngineInterface* engine = ScriptEngineManager::peekScriptEngine();
    if (!engine) return;
    // A call that came from script is not echoed back: the flag is cleared and this one event is
    // dropped.
    if (engine->cameFromScript()) {
        engine->setCameFromScript(false);
        return;
    }
    // Both pointers refer to this frame's locals, so the engine must use them before deliverEvent
    // returns.
    BasicScriptData data{this, &action};
    ScriptEngineEvent event{kComponentEventKind, &data};
    engine->deliverEvent(&event);
}

}  // namespace tessel
