/*
 * Resolves observer type names from particle scripts, such as "OnTime" or "OnCount", to factories
 * and shared translators through the kObserverKinds table. Lookups compare names exactly in table
 * order and return null when nothing matches; a matched row with a null pointer also gives null.
 * Each kind's translator is built once, on demand, while createObserver calls the kind's create on
 * every call.
 */
#include "tessel/particle3d/ps_observer_manager.h"

#include "tessel/particle3d/ps_observer.h"
#include "tessel/particle3d/ps_observer_kinds.h"
#include "tessel/particle3d/ps_observer_translators.h"

namespace tessel {

namespace {

using ObserverCreator = PSObserver* (*)();

template <class Kind>
PSObserver* createKind() {
    return Kind::create();
}

// One translator per kind for the life of the process; they keep no state.
template <class Translator>
PSScriptTranslator* kindTranslator() {
    static Translator translator;
    return &translator;
}

// Pairs a script name with the two function pointers the lookups call. type points to a string
// literal, which lives as long as the program.
struct ObserverKind {
    const char* type;
    ObserverCreator create;
    PSScriptTranslator* (*translator)();
};

// In lookup order.
const ObserverKind kObserverKinds[] = {
    {"OnClear", &createKind<PSOnClearObserver>, &kindTranslator<PSOnClearObserverTranslator>},
    {"OnCollision", &createKind<PSOnCollisionObserver>, &kindTranslator<PSOnCollisionObserverTranslator>},
    {"OnCount", &createKind<PSOnCountObserver>, &kindTranslator<PSOnCountObserverTranslator>},
    {"OnEmission", &createKind<PSOnEmissionObserver>, &kindTranslator<PSOnEmissionObserverTranslator>},
    {"OnEventFlag", &createKind<PSOnEventFlagObserver>, &kindTranslator<PSOnEventFlagObserverTranslator>},
    {"OnExpire", &createKind<PSOnExpireObserver>, &kindTranslator<PSOnExpireObserverTranslator>},
    {"OnPosition", &createKind<PSOnPositionObserver>, &kindTranslator<PSOnPositionObserverTranslator>},
    {"OnQuota", &createKind<PSOnQuotaObserver>, &kindTranslator<PSOnQuotaObserverTranslator>},
    {"OnRandom", &createKind<PSOnRandomObserver>, &kindTranslator<PSOnRandomObserverTranslator>},
    {"OnTime", &createKind<PSOnTimeObserver>, &kindTranslator<PSOnTimeObserverTranslator>},
    {"OnVelocity", &createKind<PSOnVelocityObserver>, &kindTranslator<PSOnVelocityObserverTranslator>},
};

}  // namespace

// The single manager for the process, set up on the first call.
PSObserverManager* PSObserverManager::getInstance() {
    static PSObserverManager instance;
    return &instance;
}

PSScriptTranslator* PSObserverManager::getTranslator(const std::string& type) {
    // A linear scan over the eleven rows, so the cost depends on the table size and not on the
    // script.
    for (const ObserverKind& kind : kObserverKinds) {
        if (type == kind.type) return kind.translator ? kind.translator() : nullptr;
    }
    return nullptr;
}

PSObserver* PSObserverManager::createObserver(const std::string& type) {
    for (const ObserverKind& kind : kObserverKinds) {
        // Example: "OnQuota" calls PSOnQuotaObserver::create and hands the caller whatever that
        // factory returns.
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
