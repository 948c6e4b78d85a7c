/*
 * Maps an event handler's script type name to a factory that builds a handler of that kind. A
 * fixed table of name and creator pairs is scanned in order, and the first exact match builds the
 * handler. Observer copies use it to rebuild their handlers. The manager holds no state and is
 * reached through one function-local static instance.
 */
#include "tessel/particle3d/runtime/observers/ps_event_handler_manager.h"

#include "tessel/particle3d/runtime/observers/ps_event_handler.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_kinds.h"

namespace tessel {

namespace {

using EventHandlerCreator = PSEventHandler* (*)();

// Adapts each kind's static create() to the one function-pointer type the table stores.
template <class Kind>
PSEventHandler* createKind() {
    return Kind::create();
}

struct EventHandlerKind {
    const char* type;
    EventHandlerCreator create;
};

// In lookup order.
const EventHandlerKind kEventHandlerKinds[] = {
    {"DoAffector", &createKind<PSDoAffectorEventHandler>},
    {"DoEnableComponent", &createKind<PSDoEnableComponentEventHandler>},
    {"DoExpire", &createKind<PSDoExpireEventHandler>},
    {"DoFreeze", &createKind<PSDoFreezeEventHandler>},
    {"DoPlacementParticle", &createKind<PSDoPlacementParticleEventHandler>},
    {"DoScale", &createKind<PSDoScaleEventHandler>},
    {"DoStopSystem", &createKind<PSDoStopSystemEventHandler>},
};

}  // namespace

PSEventHandlerManager* PSEventHandlerManager::getInstance() {
    static PSEventHandlerManager instance;
    return &instance;
}

PSEventHandler* PSEventHandlerManager::createEventHandler(const std::string& type) {
    for (const EventHandlerKind& kind : kEventHandlerKinds) {
        // The std::string is compared with a C string, so case and spelling must match exactly. An
        // entry without a creator returns null, as an unknown name does.
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
