/*
 * Keeps the installed implementation in one file-local pointer: install overwrites it, and get
 * returns it.
 */
#include "tessel/core/scene_graph_access.h"

namespace tessel {

namespace {
SceneGraphAccess* g_sceneGraphAccess = nullptr;
}

void SceneGraphAccess::install(SceneGraphAccess* access) { g_sceneGraphAccess = access; }

SceneGraphAccess* SceneGraphAccess::get() { return g_sceneGraphAccess; }

}  // namespace tessel
