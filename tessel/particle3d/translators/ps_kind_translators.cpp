// The script translator of each kind by its script type name. The kinds'
// managers live with the runtime and create the kinds; which translator
// reads a kind's block is the translators' business, so the lookups are
// defined here.
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/translators/ps_appearance_affector_translators.h"
#include "tessel/particle3d/runtime/ps_behaviour_manager.h"
#include "tessel/particle3d/translators/ps_behaviour_translators.h"
#include "tessel/particle3d/translators/ps_collider_translators.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_manager.h"
#include "tessel/particle3d/translators/ps_emitter_translators.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_manager.h"
#include "tessel/particle3d/translators/ps_event_handler_translators.h"
#include "tessel/particle3d/translators/ps_force_translators.h"
#include "tessel/particle3d/translators/ps_motion_affector_translators.h"
#include "tessel/particle3d/runtime/observers/ps_observer_manager.h"
#include "tessel/particle3d/translators/ps_observer_translators.h"

namespace tessel {

namespace {

using TranslatorGetter = PSScriptTranslator* (*)();

// One translator per kind for the life of the process; they keep no state.
template <class Translator>
PSScriptTranslator* kindTranslator() {
    // Function-local static: each kind's translator is built on its first lookup, with
    // initialisation guaranteed once even across threads. Each template type gets its own
    // instance.
    static Translator translator;
    return &translator;
}

// Pairs a script type name with a getter rather than an object, so no translator is constructed
// until its name is looked up.
struct KindTranslator {
    const char* type;
    TranslatorGetter translator;
};

// The first exact match of the name, or null.
template <std::size_t N>
PSScriptTranslator* findTranslator(const KindTranslator (&kinds)[N], const std::string& type) {
    // Linear scan with case-sensitive std::string equality. With the affector table, "Jet" finds
    // PSJetAffectorTranslator, while "jet" finds nothing and returns null.
    for (const KindTranslator& kind : kinds) {
        // Names are unique within each table, so the first match is the only match and row order
        // does not change results.
        if (type == kind.type) return kind.translator();
    }
    return nullptr;
}

// "Dummy01" and "Dummy02" are the two shared property sets: translated, but
// no affector of their own.
const KindTranslator kAffectorTranslators[] = {
    {"Align", &kindTranslator<PSAlignAffectorTranslator>},
    {"Dummy02", &kindTranslator<PSBaseColliderTranslator>},
    {"Dummy01", &kindTranslator<PSBaseForceAffectorTranslator>},
    {"BoxCollider", &kindTranslator<PSBoxColliderTranslator>},
    {"CollisionAvoidance", &kindTranslator<PSCollisionAvoidanceAffectorTranslator>},
    {"Colour", &kindTranslator<PSColorAffectorTranslator>},
    {"FlockCentering", &kindTranslator<PSFlockCenteringAffectorTranslator>},
    {"ForceField", &kindTranslator<PSForceFieldAffectorTranslator>},
    {"GeometryRotator", &kindTranslator<PSGeometryRotatorTranslator>},
    {"Gravity", &kindTranslator<PSGravityAffectorTranslator>},
    {"InterParticleCollider", &kindTranslator<PSInterParticleColliderTranslator>},
    {"Jet", &kindTranslator<PSJetAffectorTranslator>},
    {"Line", &kindTranslator<PSLineAffectorTranslator>},
    {"LinearForce", &kindTranslator<PSLinearForceAffectorTranslator>},
    {"ParticleFollower", &kindTranslator<PSParticleFollowerTranslator>},
    {"PathFollower", &kindTranslator<PSPathFollowerTranslator>},
    {"PlaneCollider", &kindTranslator<PSPlaneColliderTranslator>},
    {"Randomiser", &kindTranslator<PSRandomiserTranslator>},
    {"Scale", &kindTranslator<PSScaleAffectorTranslator>},
    {"ScaleVelocity", &kindTranslator<PSScaleVelocityAffectorTranslator>},
    {"SineForce", &kindTranslator<PSSineForceAffectorTranslator>},
    {"SphereCollider", &kindTranslator<PSSphereColliderTranslator>},
    {"TextureAnimator", &kindTranslator<PSTextureAnimatorTranslator>},
    {"TextureRotator", &kindTranslator<PSTextureRotatorTranslator>},
    {"VelocityMatching", &kindTranslator<PSVelocityMatchingAffectorTranslator>},
    {"Vortex", &kindTranslator<PSVortexAffectorTranslator>},
};

// "Line" also appears among the affectors and "Slave" among the behaviours. Each manager searches
// only its own table, so the names do not clash.
const KindTranslator kEmitterTranslators[] = {
    {"Box", &kindTranslator<PSBoxEmitterTranslator>},
    {"Circle", &kindTranslator<PSCircleEmitterTranslator>},
    {"Line", &kindTranslator<PSLineEmitterTranslator>},
    {"MeshSurface", &kindTranslator<PSMeshSurfaceEmitterTranslator>},
    {"Point", &kindTranslator<PSPointEmitterTranslator>},
    {"Position", &kindTranslator<PSPositionEmitterTranslator>},
    {"Slave", &kindTranslator<PSSlaveEmitterTranslator>},
    {"SphereSurface", &kindTranslator<PSSphereSurfaceEmitterTranslator>},
};

const KindTranslator kObserverTranslators[] = {
    {"OnClear", &kindTranslator<PSOnClearObserverTranslator>},
    {"OnCollision", &kindTranslator<PSOnCollisionObserverTranslator>},
    {"OnCount", &kindTranslator<PSOnCountObserverTranslator>},
    {"OnEmission", &kindTranslator<PSOnEmissionObserverTranslator>},
    {"OnEventFlag", &kindTranslator<PSOnEventFlagObserverTranslator>},
    {"OnExpire", &kindTranslator<PSOnExpireObserverTranslator>},
    {"OnPosition", &kindTranslator<PSOnPositionObserverTranslator>},
    {"OnQuota", &kindTranslator<PSOnQuotaObserverTranslator>},
    {"OnRandom", &kindTranslator<PSOnRandomObserverTranslator>},
    {"OnTime", &kindTranslator<PSOnTimeObserverTranslator>},
    {"OnVelocity", &kindTranslator<PSOnVelocityObserverTranslator>},
};

// Three of these kinds use translators that add nothing to the base, so they accept no properties.
const KindTranslator kEventHandlerTranslators[] = {
    {"DoAffector", &kindTranslator<PSDoAffectorEventHandlerTranslator>},
    {"DoEnableComponent", &kindTranslator<PSDoEnableComponentEventHandlerTranslator>},
    {"DoExpire", &kindTranslator<PSDoExpireEventHandlerTranslator>},
    {"DoFreeze", &kindTranslator<PSDoFreezeEventHandlerTranslator>},
    {"DoPlacementParticle", &kindTranslator<PSDoPlacementParticleEventHandlerTranslator>},
    {"DoScale", &kindTranslator<PSDoScaleEventHandlerTranslator>},
    {"DoStopSystem", &kindTranslator<PSDoStopSystemEventHandlerTranslator>},
};

// A table with a single row keeps behaviours on the same lookup path as the other kinds.
const KindTranslator kBehaviourTranslators[] = {
    {"Slave", &kindTranslator<PSSlaveBehaviourTranslator>},
};

}  // namespace

// Each manager's getTranslator simply searches its own kind table, returning null for a name it
// lacks, and the callers treat null as "skip the block".
PSScriptTranslator* PSAffectorManager::getTranslator(const std::string& type) {
    return findTranslator(kAffectorTranslators, type);
}

PSScriptTranslator* PSEmitterManager::getTranslator(const std::string& type) {
    return findTranslator(kEmitterTranslators, type);
}

PSScriptTranslator* PSObserverManager::getTranslator(const std::string& type) {
    return findTranslator(kObserverTranslators, type);
}

PSScriptTranslator* PSEventHandlerManager::getTranslator(const std::string& type) {
    return findTranslator(kEventHandlerTranslators, type);
}

PSScriptTranslator* PSBehaviourManager::getTranslator(const std::string& type) {
    return findTranslator(kBehaviourTranslators, type);
}

}  // namespace tessel
