/*
 * Maps affector type names from particle scripts to factories and script translators through the
 * single static table kAffectorKinds. getTranslator and createAffector both scan the table in
 * order and stop at the first row whose name equals the type exactly. They return null when no row
 * matches and also when the matched row's pointer is null. Each kind's translator is a
 * function-local static built on first request and shared by all callers, while createAffector
 * calls the kind's create on every call. The manager itself is one process-wide instance reached
 * through getInstance.
 */
#include "tessel/particle3d/ps_affector_manager.h"

#include "tessel/particle3d/ps_affector.h"
#include "tessel/particle3d/ps_align_affector.h"
#include "tessel/particle3d/ps_appearance_affector_translators.h"
#include "tessel/particle3d/ps_box_collider.h"
#include "tessel/particle3d/ps_collider_translators.h"
#include "tessel/particle3d/ps_colour_affector.h"
#include "tessel/particle3d/ps_flock_centering_affector.h"
#include "tessel/particle3d/ps_force_field_affector.h"
#include "tessel/particle3d/ps_force_translators.h"
#include "tessel/particle3d/ps_geometry_rotator.h"
#include "tessel/particle3d/ps_gravity.h"
#include "tessel/particle3d/ps_inter_particle_collider.h"
#include "tessel/particle3d/ps_jet.h"
#include "tessel/particle3d/ps_line_affector.h"
#include "tessel/particle3d/ps_linear_force.h"
#include "tessel/particle3d/ps_motion_affector_translators.h"
#include "tessel/particle3d/ps_particle_follower.h"
#include "tessel/particle3d/ps_path_follower.h"
#include "tessel/particle3d/ps_plane_collider.h"
#include "tessel/particle3d/ps_randomiser.h"
#include "tessel/particle3d/ps_scale_affector.h"
#include "tessel/particle3d/ps_scale_velocity_affector.h"
#include "tessel/particle3d/ps_sine_force.h"
#include "tessel/particle3d/ps_sphere_collider.h"
#include "tessel/particle3d/ps_texture_animator.h"
#include "tessel/particle3d/ps_texture_rotator.h"
#include "tessel/particle3d/ps_velocity_matching_affector.h"
#include "tessel/particle3d/ps_vortex.h"

namespace tessel {

namespace {

using AffectorCreator = PSAffector* (*)();

// Turns each kind's static create into a plain function pointer, so one row type can hold every
// kind.
template <class Kind>
PSAffector* createKind() {
    return Kind::create();
}

using AffectorTranslatorGetter = PSScriptTranslator* (*)();

// One translator per kind for the life of the process; they keep no state.
// A kind's row names it as &kindTranslator<ThatKindsTranslator>.
template <class Translator>
PSScriptTranslator* kindTranslator() {
    // Built on the first request for this kind only. Since C++11 this static initialisation is
    // thread-safe.
    static Translator translator;
    return &translator;
}

// One row per script type name, holding the factory and the translator getter that the two lookups
// read.
struct AffectorKind {
    const char* type;
    // Null for the two shared property sets, which have no affector, and
    // for kinds whose affector is not built yet.
    AffectorCreator create;
    // Null for kinds whose script translator is not built yet: their blocks
    // are skipped whole.
    AffectorTranslatorGetter translator;
};

// In lookup order: the first exact match wins.
const AffectorKind kAffectorKinds[] = {
    {"Align", &createKind<PSAlignAffector>, &kindTranslator<PSAlignAffectorTranslator>},
    {"Dummy02", nullptr, &kindTranslator<PSBaseColliderTranslator>},
    {"Dummy01", nullptr, &kindTranslator<PSBaseForceAffectorTranslator>},
    {"BoxCollider", &createKind<PSBoxCollider>, &kindTranslator<PSBoxColliderTranslator>},
    {"CollisionAvoidance", &createKind<PSCollisionAvoidanceAffector>, &kindTranslator<PSCollisionAvoidanceAffectorTranslator>},
    {"Colour", &createKind<PSColorAffector>, &kindTranslator<PSColorAffectorTranslator>},
    {"FlockCentering", &createKind<PSFlockCenteringAffector>, &kindTranslator<PSFlockCenteringAffectorTranslator>},
    {"ForceField", &createKind<PSForceFieldAffector>, &kindTranslator<PSForceFieldAffectorTranslator>},
    {"GeometryRotator", &createKind<PSGeometryRotator>, &kindTranslator<PSGeometryRotatorTranslator>},
    {"Gravity", &createKind<PSGravityAffector>, &kindTranslator<PSGravityAffectorTranslator>},
    {"InterParticleCollider", &createKind<PSParticle3DInterParticleCollider>, &kindTranslator<PSInterParticleColliderTranslator>},
    {"Jet", &createKind<PSJetAffector>, &kindTranslator<PSJetAffectorTranslator>},
    {"Line", &createKind<PSLineAffector>, &kindTranslator<PSLineAffectorTranslator>},
    {"LinearForce", &createKind<PSLinearForceAffector>, &kindTranslator<PSLinearForceAffectorTranslator>},
    {"ParticleFollower", &createKind<PSParticleFollower>, &kindTranslator<PSParticleFollowerTranslator>},
    {"PathFollower", &createKind<PSPathFollower>, &kindTranslator<PSPathFollowerTranslator>},
    {"PlaneCollider", &createKind<PSPlaneCollider>, &kindTranslator<PSPlaneColliderTranslator>},
    {"Randomiser", &createKind<PSRandomiser>, &kindTranslator<PSRandomiserTranslator>},
    {"Scale", &createKind<PSScaleAffector>, &kindTranslator<PSScaleAffectorTranslator>},
    {"ScaleVelocity", &createKind<PSScaleVelocityAffector>, &kindTranslator<PSScaleVelocityAffectorTranslator>},
    {"SineForce", &createKind<PSSineForceAffector>, &kindTranslator<PSSineForceAffectorTranslator>},
    {"SphereCollider", &createKind<PSSphereCollider>, &kindTranslator<PSSphereColliderTranslator>},
    {"TextureAnimator", &createKind<PSTextureAnimator>, &kindTranslator<PSTextureAnimatorTranslator>},
    {"TextureRotator", &createKind<PSTextureRotator>, &kindTranslator<PSTextureRotatorTranslator>},
    {"VelocityMatching", &createKind<PSVelocityMatchingAffector>, &kindTranslator<PSVelocityMatchingAffectorTranslator>},
    {"Vortex", &createKind<PSVortexAffector>, &kindTranslator<PSVortexAffectorTranslator>},
};

}  // namespace

// Built on the first call and destroyed at process exit.
PSAffectorManager* PSAffectorManager::getInstance() {
    static PSAffectorManager instance;
    return &instance;
}

PSScriptTranslator* PSAffectorManager::getTranslator(const std::string& type) {
    for (const AffectorKind& kind : kAffectorKinds) {
        // The std::string is compared against a C string, so case matters: "gravity" does not
        // match "Gravity". A matched row with a null getter returns null at once, without
        // searching the later rows.
        if (type == kind.type) return kind.translator ? kind.translator() : nullptr;
    }
    // Reached for any type name that no row spells exactly.
    return nullptr;
}

PSAffector* PSAffectorManager::createAffector(const std::string& type) {
    for (const AffectorKind& kind : kAffectorKinds) {
        // For "Dummy01" and "Dummy02" the row matches but create is null, so those names have a
        // translator while createAffector returns null. Other matches call the kind's create each
        // time.
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
