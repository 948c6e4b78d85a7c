/*
 * Holds the script engine behind a lazily created manager and turns node life-cycle events into
 * engine events. The three senders differ only in how they treat the engine's came-from-script
 * flag.
 */
#include "tessel/core/script_engine.h"

namespace tessel {

namespace {
ScriptEngineManager* g_scriptManager = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (!g_scriptManager) g_scriptManager = new ScriptEngineManager();
    return g_scriptManager;
}

void ScriptEngineManager::destroyInstance() {
    delete g_scriptManager;
    g_scriptManager = nullptr;
}

ScriptEngineInterface* ScriptEngineManager::peekScriptEngine() {
    return g_scriptManager ? g_scriptManager->_engine : nullptr;
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineInterface* engine) {
    // Reinstalling the same engine must return here, since removeScriptEngine would otherwise
    // delete the engine being installed.
    if (engine == _engine) return;
    removeScriptEngine();
    _engine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    delete _engine;
    _engine = nullptr;
}

int ScriptEngineManager::deliverNodeEvent(void* node, int action) {
    // The event carries the address of the local action, so the engine may read it only during
    // this delivery.
    BasicScriptData data{node, &action};
    ScriptEngineEvent event{ScriptEngineEvent::kNodeEvent, &data};
    return getInstance()->_engine->deliverEvent(&event);
}

bool ScriptEngineManager::sendNodeEventClearingScriptFlag(void* node, int action) {
    ScriptEngineInterface* engine = getInstance()->_engine;
    // A pending came-from-script flag is consumed: it is cleared and this one event is not
    // delivered.
    if (engine->cameFromScript()) {
        engine->setCameFromScript(false);
        return false;
    }
    return deliverNodeEvent(node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventUnlessFromScript(void* node, int action) {
    if (getInstance()->_engine->cameFromScript()) return false;
    return deliverNodeEvent(node, action) != 0;
}

void ScriptEngineManager::sendNodeEvent(void* node, int action) {
    deliverNodeEvent(node, action);
}

}  // namespace tessel
