/*
 * Handles the single behaviour kind "Slave", giving it a translator and a factory. Any other type
 * name makes both lookups return null.
 */
#include "tessel/particle3d/ps_behaviour_manager.h"

#include "tessel/particle3d/ps_behaviour.h"
#include "tessel/particle3d/ps_behaviour_translators.h"

namespace tessel {

PSBehaviourManager* PSBehaviourManager::getInstance() {
    static PSBehaviourManager instance;
    return &instance;
}

PSScriptTranslator* PSBehaviourManager::getTranslator(const std::string& type) {
    // Shared by every caller and built on the first call.
    static PSSlaveBehaviourTranslator slaveTranslator;
    return type == "Slave" ? &slaveTranslator : nullptr;
}

PSBehaviour* PSBehaviourManager::createBehaviour(const std::string& type) {
    if (type == "Slave") return PSSlaveBehaviour::create();
    return nullptr;
}

}  // namespace tessel
