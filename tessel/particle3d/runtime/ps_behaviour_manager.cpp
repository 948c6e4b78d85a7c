/*
 * Builds behaviours from a script type name; only "Slave" is recognised, and any other name yields
 * null.
 */
#include "tessel/particle3d/runtime/ps_behaviour_manager.h"

#include "tessel/particle3d/runtime/ps_behaviour.h"

namespace tessel {

PSBehaviourManager* PSBehaviourManager::getInstance() {
    static PSBehaviourManager instance;
    return &instance;
}

PSBehaviour* PSBehaviourManager::createBehaviour(const std::string& type) {
    if (type == "Slave") return PSSlaveBehaviour::create();
    return nullptr;
}

}  // namespace tessel
