/*
 * Maps script type names to emitter factories. A fixed table pairs each name with a function that
 * calls that kind's create, and the single manager instance scans that table to build emitters on
 * request.
 */
#include "tessel/particle3d/runtime/emitters/ps_emitter_manager.h"

#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/emitters/ps_point_emitter.h"

namespace tessel {

namespace {

using EmitterCreator = PSEmitter* (*)();

// One instantiation per kind gives each table entry a plain function pointer of the shared creator
// type.
template <class Kind>
PSEmitter* createKind() {
    return Kind::create();
}

struct EmitterKind {
    const char* type;
    EmitterCreator create;
};

// In lookup order.
const EmitterKind kEmitterKinds[] = {
    {"Box", &createKind<PSBoxEmitter>},
    {"Circle", &createKind<PSCircleEmitter>},
    {"Line", &createKind<PSLineEmitter>},
    {"MeshSurface", &createKind<PSMeshSurfaceEmitter>},
    {"Point", &createKind<PSPointEmitter>},
    {"Position", &createKind<PSPositionEmitter>},
    {"Slave", &createKind<PSSlaveEmitter>},
    {"SphereSurface", &createKind<PSSphereSurfaceEmitter>},
};

}  // namespace

// A function-local static, so the one manager is built on the first call and reused after that.
PSEmitterManager* PSEmitterManager::getInstance() {
    static PSEmitterManager instance;
    return &instance;
}

PSEmitter* PSEmitterManager::createEmitter(const std::string& type) {
    // Scans in table order and the first exact match wins; an entry without a creator yields null.
    for (const EmitterKind& kind : kEmitterKinds) {
        if (type == kind.type) return kind.create ? kind.create() : nullptr;
    }
    return nullptr;
}

}  // namespace tessel
