/*
 * Maps emitter type names from particle scripts to factories and script translators through the
 * static kEmitterKinds table. Both lookups stop at the first exact, case-sensitive name match and
 * return null for unknown names. Each kind has one shared translator, and createEmitter calls the
 * kind's create on every call.
 */
#include "tessel/particle3d/ps_emitter_manager.h"

#include "tessel/particle3d/ps_emitter.h"
#include "tessel/particle3d/ps_emitter_kinds.h"
#include "tessel/particle3d/ps_emitter_translators.h"
#include "tessel/particle3d/ps_point_emitter.h"

namespace tessel {

namespace {

using EmitterCreator = PSEmitter* (*)();

template <class Kind>
PSEmitter* createKind() {
    return Kind::create();
}

// One translator per kind for the life of the process; they keep no state.
template <class Translator>
PSScriptTranslator* kindTranslator() {
    static Translator translator;
    return &translator;
}

// The lookups test both pointers for null, so a row may leave either one empty to make that lookup
// return null.
struct EmitterKind {
    const char* type;
    EmitterCreator create;
    PSScriptTranslator* (*translator)();
};

// In lookup order.
const EmitterKind kEmitterKinds[] = {
    {"Box", &createKind<PSBoxEmitter>, &kindTranslator<PSBoxEmitterTranslator>},
    {"Circle", &createKind<PSCircleEmitter>, &kindTranslator<PSCircleEmitterTranslator>},
    {"Line", &createKind<PSLineEmitter>, &kindTranslator<PSLineEmitterTranslator>},
    {"MeshSurface", &createKind<PSMeshSurfaceEmitter>, &kindTranslator<PSMeshSurfaceEmitterTranslator>},
    {"Point", &createKind<PSPointEmitter>, &kindTranslator<PSPointEmitterTranslator>},
    {"Position", &createKind<PSPositionEmitter>, &kindTranslator<PSPositionEmitterTranslator>},
    {"Slave", &createKind<PSSlaveEmitter>, &kindTranslator<PSSlaveEmitterTranslator>},
    {"SphereSurface", &createKind<PSSphereSurfaceEmitter>, &kindTranslator<PSSphereSurfaceEmitterTranslator>},
};

}  // namespace

PSEmitterManager* PSEmitterManager::getInstance() {
    static PSEmitterManager instance;
    return &instance;
}

PSScriptTranslator* PSEmitterManager::getTranslator(const std::string& type) {
    for (const EmitterKind& kind : kEmitterKinds) {
        // Only this table is searched, so "Line" here finds the emitter kind, never the affector
        // of the same name.
        if (type == kind.type) return kind.translator ? kind.translator() : nullptr;
    }
    return nullptr;
}

PSEmitter* PSEmitterManager::createEmitter(const std::string& type) {
    for (const EmitterKind& kind : kEmitterKinds) {
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
