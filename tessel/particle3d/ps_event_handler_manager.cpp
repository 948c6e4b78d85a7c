#include "tessel/particle3d/ps_event_handler_manager.h"

#include "tessel/particle3d/ps_event_handler.h"

namespace tessel {

namespace {

using EventHandlerCreator = PSEventHandler* (*)();

struct EventHandlerKind {
    const char* type;
    EventHandlerCreator create;
};

// In lookup order.
const EventHandlerKind kEventHandlerKinds[] = {
    {"DoAffector", nullptr},          {"DoEnableComponent", nullptr}, {"DoExpire", nullptr},
    {"DoFreeze", nullptr},            {"DoPlacementParticle", nullptr}, {"DoScale", nullptr},
    {"DoStopSystem", nullptr},
};

}  // namespace

PSEventHandlerManager* PSEventHandlerManager::getInstance() {
    static PSEventHandlerManager instance;
    return &instance;
}

PSScriptTranslator* PSEventHandlerManager::getTranslator(const std::string& /*type*/) { return nullptr; }

PSEventHandler* PSEventHandlerManager::createEventHandler(const std::string& type) {
    for (const EventHandlerKind& kind : kEventHandlerKinds) {
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
