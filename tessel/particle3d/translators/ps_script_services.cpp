// Installs the script side of particle systems made from a script file into
// the runtime, which declares the hooks but reads no scripts itself.
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"

namespace tessel {

namespace {

void loadFolderIntoMaterialCache(const std::string& folder) {
    PSMaterialCache::getInstance()->loadMaterialsFromSearchPath(folder);
}

// Compiles the script (or takes its cached tree) and translates it into the
// system; every system gets its own techniques and parts.
bool compileAndTranslate(PSParticleSystem3D* system, const std::string& fullPath) {
    bool isFirstCompile = false;
    PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(fullPath, isFirstCompile);
    if (!nodes || nodes->empty()) return false;
    PSTranslateManager::getInstance()->translateParticleSystem(system, *nodes);
    return true;
}

const bool g_installed = [] {
    installPSScriptLoaders(&loadFolderIntoMaterialCache, &compileAndTranslate);
    return true;
}();

}  // namespace

}  // namespace tessel

// Named by the linker option of the module's CMake target, so that every
// program linking the translators keeps this file and its installation.
extern "C" const int tessel_particle3d_script_services_anchor = 0;
