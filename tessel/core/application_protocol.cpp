/*
 * Holds the running application in a file-scope pointer; the destructor clears it only if it still
 * names this object, then destroys the script-engine manager before the autorelease pool stack.
 */
#include "tessel/core/application_protocol.h"

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/script_engine.h"

namespace tessel {

namespace {
ApplicationProtocol* g_runningApplication = nullptr;
}

ApplicationProtocol* ApplicationProtocol::getRunning() { return g_runningApplication; }

void ApplicationProtocol::setRunning(ApplicationProtocol* application) { g_runningApplication = application; }

ApplicationProtocol::~ApplicationProtocol() {
    if (g_runningApplication == this) g_runningApplication = nullptr;
    ScriptEngineManager::destroyInstance();
    AutoreleasePoolStack::destroyInstance();
}

}  // namespace tessel
