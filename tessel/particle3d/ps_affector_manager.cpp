#include "tessel/particle3d/ps_affector_manager.h"

#include "tessel/particle3d/ps_affector.h"

namespace tessel {

namespace {

using AffectorCreator = PSAffector* (*)();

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
    {"Align", nullptr, nullptr},
    {"Dummy02", nullptr, nullptr},
    {"Dummy01", nullptr, nullptr},
    {"BoxCollider", nullptr, nullptr},
    {"CollisionAvoidance", nullptr, nullptr},
    {"Colour", nullptr, nullptr},
    {"FlockCentering", nullptr, nullptr},
    {"ForceField", nullptr, nullptr},
    {"GeometryRotator", nullptr, nullptr},
    {"Gravity", nullptr, nullptr},
    {"InterParticleCollider", nullptr, nullptr},
    {"Jet", nullptr, nullptr},
    {"Line", nullptr, nullptr},
    {"LinearForce", nullptr, nullptr},
    {"ParticleFollower", nullptr, nullptr},
    {"PathFollower", nullptr, nullptr},
    {"PlaneCollider", nullptr, nullptr},
    {"Randomiser", nullptr, nullptr},
    {"Scale", nullptr, nullptr},
    {"ScaleVelocity", nullptr, nullptr},
    {"SineForce", nullptr, nullptr},
    {"SphereCollider", nullptr, nullptr},
    {"TextureAnimator", nullptr, nullptr},
    {"TextureRotator", nullptr, nullptr},
    {"VelocityMatching", nullptr, nullptr},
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
