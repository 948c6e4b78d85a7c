#include "tessel/particle3d/ps_affector_manager.h"

#include "tessel/particle3d/ps_affector.h"

namespace tessel {

namespace {

using AffectorCreator = PSAffector* (*)();

struct AffectorKind {
    const char* type;
    // Null for the two shared property sets, which have no affector, and
    // for kinds whose affector is not built yet.
    AffectorCreator create;
};

// In lookup order: the first exact match wins.
const AffectorKind kAffectorKinds[] = {
    {"Align", nullptr},
    {"Dummy02", nullptr},
    {"Dummy01", nullptr},
    {"BoxCollider", nullptr},
    {"CollisionAvoidance", nullptr},
    {"Colour", nullptr},
    {"FlockCentering", nullptr},
    {"ForceField", nullptr},
    {"GeometryRotator", nullptr},
    {"Gravity", nullptr},
    {"InterParticleCollider", nullptr},
    {"Jet", nullptr},
    {"Line", nullptr},
    {"LinearForce", nullptr},
    {"ParticleFollower", nullptr},
    {"PathFollower", nullptr},
    {"PlaneCollider", nullptr},
    {"Randomiser", nullptr},
    {"Scale", nullptr},
    {"ScaleVelocity", nullptr},
    {"SineForce", nullptr},
    {"SphereCollider", nullptr},
    {"TextureAnimator", nullptr},
    {"TextureRotator", nullptr},
    {"VelocityMatching", nullptr},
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
