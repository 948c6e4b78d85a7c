/*
 * Resolves event handler type names from scripts to a factory and a shared translator through
 * kEventHandlerKinds, which is scanned in order with exact matching. getTranslator returns one
 * translator per kind that lives until process exit. createEventHandler calls the kind's create
 * each time. Both return null when no row matches.
 */
#include "tessel/particle3d/ps_event_handler_manager.h"

#include "tessel/particle3d/ps_event_handler.h"
#include "tessel/particle3d/ps_event_handler_kinds.h"
#include "tessel/particle3d/ps_event_handler_translators.h"

namespace tessel {

namespace {

using EventHandlerCreator = PSEventHandler* (*)();

// Gives each kind's static create a uniform function-pointer type, so all kinds fit one table.
template <class Kind>
PSEventHandler* createKind() {
    return Kind::create();
}

// One translator per kind for the life of the process; they keep no state.
template <class Translator>
PSScriptTranslator* kindTranslator() {
    // Constructed on the first request for this kind only, so a kind that is never asked for never
    // builds a translator.
    static Translator translator;
    return &translator;
}

struct EventHandlerKind {
    const char* type;
    EventHandlerCreator create;
    PSScriptTranslator* (*translator)();
};

// In lookup order.
const EventHandlerKind kEventHandlerKinds[] = {
    {"DoAffector", &createKind<PSDoAffectorEventHandler>, &kindTranslator<PSDoAffectorEventHandlerTranslator>},
    {"DoEnableComponent", &createKind<PSDoEnableComponentEventHandler>, &kindTranslator<PSDoEnableComponentEventHandlerTranslator>},
    {"DoExpire", &createKind<PSDoExpireEventHandler>, &kindTranslator<PSDoExpireEventHandlerTranslator>},
    {"DoFreeze", &createKind<PSDoFreezeEventHandler>, &kindTranslator<PSDoFreezeEventHandlerTranslator>},
    {"DoPlacementParticle", &createKind<PSDoPlacementParticleEventHandler>, &kindTranslator<PSDoPlacementParticleEventHandlerTranslator>},
    {"DoScale", &createKind<PSDoScaleEventHandler>, &kindTranslator<PSDoScaleEventHandlerTranslator>},
    {"DoStopSystem", &createKind<PSDoStopSystemEventHandler>, &kindTranslator<PSDoStopSystemEventHandlerTranslator>},
};

}  // namespace

PSEventHandlerManager* PSEventHandlerManager::getInstance() {
    static PSEventHandlerManager instance;
    return &instance;
}

PSScriptTranslator* PSEventHandlerManager::getTranslator(const std::string& type) {
    for (const EventHandlerKind& kind : kEventHandlerKinds) {
        // Example: "DoExpire" matches the third row and returns its translator, while "doexpire"
        // matches no row and returns null.
        if (type == kind.type) return kind.translator ? kind.translator() : nullptr;
    }
    return nullptr;
}

PSEventHandler* PSEventHandlerManager::createEventHandler(const std::string& type) {
    for (const EventHandlerKind& kind : kEventHandlerKinds) {
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
