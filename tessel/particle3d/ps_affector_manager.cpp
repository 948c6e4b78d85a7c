#include "tessel/particle3d/ps_affector_manager.h"

#include "tessel/particle3d/ps_affector.h"
#include "tessel/particle3d/ps_box_collider.h"
#include "tessel/particle3d/ps_force_field_affector.h"
#include "tessel/particle3d/ps_gravity.h"
#include "tessel/particle3d/ps_jet.h"
#include "tessel/particle3d/ps_linear_force.h"
#include "tessel/particle3d/ps_sine_force.h"
#include "tessel/particle3d/ps_vortex.h"
#include "tessel/particle3d/ps_inter_particle_collider.h"
#include "tessel/particle3d/ps_plane_collider.h"
#include "tessel/particle3d/ps_sphere_collider.h"

namespace tessel {

namespace {

using AffectorCreator = PSAffector* (*)();

struct AffectorKind {
    const char* type;
    // Null for the two shared property sets, which have no affector, and
    // for kinds whose affector is not built yet.
    AffectorCreator create;
};

template <class Kind>
PSAffector* createKind() {
    return Kind::create();
}

// In lookup order: the first exact match wins.
const AffectorKind kAffectorKinds[] = {
    {"Align", nullptr},
    {"Dummy02", nullptr},
    {"Dummy01", nullptr},
    {"BoxCollider", &createKind<PSBoxCollider>},
    {"CollisionAvoidance", &createKind<PSCollisionAvoidanceAffector>},
    {"Colour", nullptr},
    {"FlockCentering", nullptr},
    {"ForceField", &createKind<PSForceFieldAffector>},
    {"GeometryRotator", nullptr},
    {"Gravity", &createKind<PSGravityAffector>},
    {"InterParticleCollider", &createKind<PSParticle3DInterParticleCollider>},
    {"Jet", &createKind<PSJetAffector>},
    {"Line", nullptr},
    {"LinearForce", &createKind<PSLinearForceAffector>},
    {"ParticleFollower", nullptr},
    {"PathFollower", nullptr},
    {"PlaneCollider", &createKind<PSPlaneCollider>},
    {"Randomiser", nullptr},
    {"Scale", nullptr},
    {"ScaleVelocity", nullptr},
    {"SineForce", &createKind<PSSineForceAffector>},
    {"SphereCollider", &createKind<PSSphereCollider>},
    {"TextureAnimator", nullptr},
    {"TextureRotator", nullptr},
    {"VelocityMatching", nullptr},
    {"Vortex", &createKind<PSVortexAffector>},
};

}  // namespace

PSAffectorManager* PSAffectorManager::getInstance() {
    static PSAffectorManager instance;
    return &instance;
}

PSScriptTranslator* PSAffectorManager::getTranslator(const std::string& /*type*/) { return nullptr; }

PSAffector* PSAffectorManager::createAffector(const std::string& type) {
    for (const AffectorKind& kind : kAffectorKinds) {
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
