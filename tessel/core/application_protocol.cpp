#include "tessel/core/application_protocol.h"

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/script_engine.h"

namespace tessel {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    AutoreleasePoolStack::destroyInstance();
}

}  // namespace tessel
