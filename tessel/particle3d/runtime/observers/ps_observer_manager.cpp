/*
 * Maps a script type name to a factory for the matching observer kind. createObserver scans a
 * fixed table in order and calls the first entry whose name equals the request. The manager holds
 * no state, so its single instance only gives the table a shared entry point.
 */
#include "tessel/particle3d/runtime/observers/ps_observer_manager.h"

#include "tessel/particle3d/runtime/observers/ps_observer.h"
#include "tessel/particle3d/runtime/observers/ps_observer_kinds.h"

namespace tessel {

namespace {

using ObserverCreator = PSObserver* (*)();

template <class Kind>
PSObserver* createKind() {
    return Kind::create();
}

struct ObserverKind {
    const char* type;
    ObserverCreator create;
};

// In lookup order.
const ObserverKind kObserverKinds[] = {
    {"OnClear", &createKind<PSOnClearObserver>},
    {"OnCollision", &createKind<PSOnCollisionObserver>},
    {"OnCount", &createKind<PSOnCountObserver>},
    {"OnEmission", &createKind<PSOnEmissionObserver>},
    {"OnEventFlag", &createKind<PSOnEventFlagObserver>},
    {"OnExpire", &createKind<PSOnExpireObserver>},
    {"OnPosition", &createKind<PSOnPositionObserver>},
    {"OnQuota", &createKind<PSOnQuotaObserver>},
    {"OnRandom", &createKind<PSOnRandomObserver>},
    {"OnTime", &createKind<PSOnTimeObserver>},
    {"OnVelocity", &createKind<PSOnVelocityObserver>},
};

}  // namespace

PSObserverManager* PSObserverManager::getInstance() {
    static PSObserverManager instance;
    return &instance;
}

PSObserver* PSObserverManager::createObserver(const std::string& type) {
    for (const ObserverKind& kind : kObserverKinds) {
        // A matching entry with a null creator yields null rather than falling through to later
        // entries. The match compares std::string with a C string, so case and spacing must be
        // identical.
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
