/*
 * Turns a script type name into a new affector through a fixed table. Each row pairs an exact name
 * with createKind, which adapts a class's own static create to one function-pointer type so that
 * all kinds fit one array. createAffector scans the rows in order and calls the creator of the
 * first row whose name matches. The manager is a single function-local static reached through
 * getInstance and holds no state of its own.
 */
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_align_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_box_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_colour_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_flock_centering_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_force_field_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_geometry_rotator.h"
#include "tessel/particle3d/runtime/affectors/ps_gravity.h"
#include "tessel/particle3d/runtime/affectors/ps_inter_particle_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_jet.h"
#include "tessel/particle3d/runtime/affectors/ps_line_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_linear_force.h"
#include "tessel/particle3d/runtime/affectors/ps_particle_follower.h"
#include "tessel/particle3d/runtime/affectors/ps_path_follower.h"
#include "tessel/particle3d/runtime/affectors/ps_plane_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_randomiser.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_velocity_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_sine_force.h"
#include "tessel/particle3d/runtime/affectors/ps_sphere_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_animator.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_rotator.h"
#include "tessel/particle3d/runtime/affectors/ps_velocity_matching_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_vortex.h"

namespace tessel {

namespace {

using AffectorCreator = PSAffector* (*)();

// Instantiated once per row; passes the kind's create result through unchanged, and for the kinds
// shown here that result is null when allocation fails.
template <class Kind>
PSAffector* createKind() {
    return Kind::create();
}

// One table row: type is compared with std::string equality, so case and spacing must match the
// script exactly.
struct AffectorKind {
    const char* type;
    AffectorCreator create;
};

// In lookup order: the first exact match wins.
const AffectorKind kAffectorKinds[] = {
    {"Align", &createKind<PSAlignAffector>},
    {"BoxCollider", &createKind<PSBoxCollider>},
    {"CollisionAvoidance", &createKind<PSCollisionAvoidanceAffector>},
    {"Colour", &createKind<PSColorAffector>},
    {"FlockCentering", &createKind<PSFlockCenteringAffector>},
    {"ForceField", &createKind<PSForceFieldAffector>},
    {"GeometryRotator", &createKind<PSGeometryRotator>},
    {"Gravity", &createKind<PSGravityAffector>},
    {"InterParticleCollider", &createKind<PSParticle3DInterParticleCollider>},
    {"Jet", &createKind<PSJetAffector>},
    {"Line", &createKind<PSLineAffector>},
    {"LinearForce", &createKind<PSLinearForceAffector>},
    {"ParticleFollower", &createKind<PSParticleFollower>},
    {"PathFollower", &createKind<PSPathFollower>},
    {"PlaneCollider", &createKind<PSPlaneCollider>},
    {"Randomiser", &createKind<PSRandomiser>},
    {"Scale", &createKind<PSScaleAffector>},
    {"ScaleVelocity", &createKind<PSScaleVelocityAffector>},
    {"SineForce", &createKind<PSSineForceAffector>},
    {"SphereCollider", &createKind<PSSphereCollider>},
    {"TextureAnimator", &createKind<PSTextureAnimator>},
    {"TextureRotator", &createKind<PSTextureRotator>},
    {"VelocityMatching", &createKind<PSVelocityMatchingAffector>},
    {"Vortex", &createKind<PSVortexAffector>},
};

}  // namespace

// Constructed on the first call, and C++11 runs that initialisation once even when first calls are
// concurrent; every call returns the same address.
PSAffectorManager* PSAffectorManager::getInstance() {
    static PSAffectorManager instance;
    return &instance;
}

// Linear scan of the table, e.g. "Gravity" matches the eighth row and returns a new
// PSGravityAffector, while "gravity" matches no row and gives null.
PSAffector* PSAffectorManager::createAffector(const std::string& type) {
    for (const AffectorKind& kind : kAffectorKinds) {
        // A row with no creator yields null rather than a call through a null pointer.
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    // Reached for any name not in the table, including a known name with different case.
    return nullptr;
}

}  // namespace tessel
