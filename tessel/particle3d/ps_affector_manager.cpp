#include "tessel/particle3d/ps_affector_manager.h"

#include "tessel/particle3d/ps_affector.h"
#include "tessel/particle3d/ps_align_affector.h"
#include "tessel/particle3d/ps_colour_affector.h"
#include "tessel/particle3d/ps_flock_centering_affector.h"
#include "tessel/particle3d/ps_geometry_rotator.h"
#include "tessel/particle3d/ps_line_affector.h"
#include "tessel/particle3d/ps_particle_follower.h"
#include "tessel/particle3d/ps_path_follower.h"
#include "tessel/particle3d/ps_randomiser.h"
#include "tessel/particle3d/ps_scale_affector.h"
#include "tessel/particle3d/ps_scale_velocity_affector.h"
#include "tessel/particle3d/ps_texture_animator.h"
#include "tessel/particle3d/ps_texture_rotator.h"
#include "tessel/particle3d/ps_velocity_matching_affector.h"

namespace tessel {

namespace {

using AffectorCreator = PSAffector* (*)();

template <class Kind>
PSAffector* createKind() {
    return Kind::create();
}

struct AffectorKind {
    const char* type;
    // Null for the two shared property sets, which have no affector, and
    // for kinds whose affector is not built yet.
    AffectorCreator create;
};

// In lookup order: the first exact match wins.
const AffectorKind kAffectorKinds[] = {
    {"Align", &createKind<PSAlignAffector>},
    {"Dummy02", nullptr},
    {"Dummy01", nullptr},
    {"BoxCollider", nullptr},
    {"CollisionAvoidance", nullptr},
    {"Colour", &createKind<PSColorAffector>},
    {"FlockCentering", &createKind<PSFlockCenteringAffector>},
    {"ForceField", nullptr},
    {"GeometryRotator", &createKind<PSGeometryRotator>},
    {"Gravity", nullptr},
    {"InterParticleCollider", nullptr},
    {"Jet", nullptr},
    {"Line", &createKind<PSLineAffector>},
    {"LinearForce", nullptr},
    {"ParticleFollower", &createKind<PSParticleFollower>},
    {"PathFollower", &createKind<PSPathFollower>},
    {"PlaneCollider", nullptr},
    {"Randomiser", &createKind<PSRandomiser>},
    {"Scale", &createKind<PSScaleAffector>},
    {"ScaleVelocity", &createKind<PSScaleVelocityAffector>},
    {"SineForce", nullptr},
    {"SphereCollider", nullptr},
    {"TextureAnimator", &createKind<PSTextureAnimator>},
    {"TextureRotator", &createKind<PSTextureRotator>},
    {"VelocityMatching", &createKind<PSVelocityMatchingAffector>},
    {"Vortex", nullptr},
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
