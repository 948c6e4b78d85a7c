#include "tessel/particle3d/ps_affector_manager.h"

#include "tessel/particle3d/ps_affector.h"
#include "tessel/particle3d/ps_align_affector.h"
#include "tessel/particle3d/ps_appearance_affector_translators.h"
#include "tessel/particle3d/ps_colour_affector.h"
#include "tessel/particle3d/ps_flock_centering_affector.h"
#include "tessel/particle3d/ps_geometry_rotator.h"
#include "tessel/particle3d/ps_line_affector.h"
#include "tessel/particle3d/ps_motion_affector_translators.h"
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

using AffectorTranslatorGetter = PSScriptTranslator* (*)();

// One translator per kind for the life of the process; they keep no state.
// A kind's row names it as &kindTranslator<ThatKindsTranslator>.
template <class Translator>
PSScriptTranslator* kindTranslator() {
    static Translator translator;
    return &translator;
}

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
    {"Dummy02", nullptr, nullptr},
    {"Dummy01", nullptr, nullptr},
    {"BoxCollider", nullptr, nullptr},
    {"CollisionAvoidance", nullptr, nullptr},
    {"Colour", &createKind<PSColorAffector>, &kindTranslator<PSColorAffectorTranslator>},
    {"FlockCentering", &createKind<PSFlockCenteringAffector>, &kindTranslator<PSFlockCenteringAffectorTranslator>},
    {"ForceField", nullptr, nullptr},
    {"GeometryRotator", &createKind<PSGeometryRotator>, &kindTranslator<PSGeometryRotatorTranslator>},
    {"Gravity", nullptr, nullptr},
    {"InterParticleCollider", nullptr, nullptr},
    {"Jet", nullptr, nullptr},
    {"Line", &createKind<PSLineAffector>, &kindTranslator<PSLineAffectorTranslator>},
    {"LinearForce", nullptr, nullptr},
    {"ParticleFollower", &createKind<PSParticleFollower>, &kindTranslator<PSParticleFollowerTranslator>},
    {"PathFollower", &createKind<PSPathFollower>, &kindTranslator<PSPathFollowerTranslator>},
    {"PlaneCollider", nullptr, nullptr},
    {"Randomiser", &createKind<PSRandomiser>, &kindTranslator<PSRandomiserTranslator>},
    {"Scale", &createKind<PSScaleAffector>, &kindTranslator<PSScaleAffectorTranslator>},
    {"ScaleVelocity", &createKind<PSScaleVelocityAffector>, &kindTranslator<PSScaleVelocityAffectorTranslator>},
    {"SineForce", nullptr, nullptr},
    {"SphereCollider", nullptr, nullptr},
    {"TextureAnimator", &createKind<PSTextureAnimator>, &kindTranslator<PSTextureAnimatorTranslator>},
    {"TextureRotator", &createKind<PSTextureRotator>, &kindTranslator<PSTextureRotatorTranslator>},
    {"VelocityMatching", &createKind<PSVelocityMatchingAffector>, &kindTranslator<PSVelocityMatchingAffectorTranslator>},
    {"Vortex", nullptr, nullptr},
};

}  // namespace

PSAffectorManager* PSAffectorManager::getInstance() {
    static PSAffectorManager instance;
    return &instance;
}

PSScriptTranslator* PSAffectorManager::getTranslator(const std::string& type) {
    for (const AffectorKind& kind : kAffectorKinds) {
        if (type == kind.type) return kind.translator ? kind.translator() : nullptr;
    }
    return nullptr;
}

PSAffector* PSAffectorManager::createAffector(const std::string& type) {
    for (const AffectorKind& kind : kAffectorKinds) {
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
