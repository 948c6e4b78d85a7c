#include "tessel/particle3d/ps_script_loading.h"

#include <algorithm>
#include <set>

#include "tessel/core/reset_purges.h"

namespace tessel {

namespace {

PSMaterialFolderLoader g_folderLoader = nullptr;
PSScriptSystemTranslator g_systemTranslator = nullptr;

std::set<std::string>& loadedFolders() {
    static std::set<std::string> folders;
    return folders;
}

}  // namespace

void setPSScriptLoaders(PSMaterialFolderLoader folderLoader, PSScriptSystemTranslator systemTranslator) {
    g_folderLoader = folderLoader;
    g_systemTranslator = systemTranslator;
}

std::string materialsFolderForScript(const std::string& fullPath) {
    const std::size_t lastSlash = fullPath.rfind('/');
    if (lastSlash == std::string::npos) return "materials";
    const std::string scriptFolder = fullPath.substr(0, lastSlash);
    const std::size_t parentSlash = scriptFolder.rfind('/');
    if (parentSlash == std::string::npos) return "materials";
    return scriptFolder.substr(0, parentSlash + 1) + "materials";
}

bool loadMaterialsFolderOnce(const std::string& folder) {
    registerResetPurge(&resetLoadedMaterialFolders);
    if (!loadedFolders().insert(folder).second) return false;
    // Remembered also when the folder holds nothing.
    if (g_folderLoader) g_folderLoader(folder);
    return true;
}

void resetLoadedMaterialFolders() { loadedFolders().clear(); }

bool translateScriptIntoSystem(PSParticleSystem3D* system, const std::string& fullPath) {
    return g_systemTranslator ? g_systemTranslator(system, fullPath) : false;
}

}  // namespace tessel
