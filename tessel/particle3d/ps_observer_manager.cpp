#include "tessel/particle3d/ps_observer_manager.h"

#include "tessel/particle3d/ps_observer.h"

namespace tessel {

namespace {

using ObserverCreator = PSObserver* (*)();

struct ObserverKind {
    const char* type;
    ObserverCreator create;
};

// In lookup order.
const ObserverKind kObserverKinds[] = {
    {"OnClear", nullptr},    {"OnCollision", nullptr}, {"OnCount", nullptr},  {"OnEmission", nullptr},
    {"OnEventFlag", nullptr}, {"OnExpire", nullptr},   {"OnPosition", nullptr}, {"OnQuota", nullptr},
    {"OnRandom", nullptr},   {"OnTime", nullptr},      {"OnVelocity", nullptr},
};

}  // namespace

PSObserverManager* PSObserverManager::getInstance() {
    static PSObserverManager instance;
    return &instance;
}

PSScriptTranslator* PSObserverManager::getTranslator(const std::string& /*type*/) { return nullptr; }

PSObserver* PSObserverManager::createObserver(const std::string& type) {
    for (const ObserverKind& kind : kObserverKinds) {
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
