/*
 * Routes script loading through two replaceable function pointers: installed defaults, which start
 * as do-nothing loaders, and the pair in use. installPSScriptLoaders replaces the defaults and
 * resets the pair in use to them. setPSScriptLoaders overrides the pair in use, and a null
 * argument falls back to the installed one. Folder loads are deduplicated by a process-wide set
 * that resetLoadedMaterialFolders empties.
 */
#include "tessel/particle3d/runtime/ps_script_loading.h"

#include <algorithm>
#include <set>

#include "tessel/core/reset_purges.h"

namespace tessel {

namespace {

void loadNoFolder(const std::string&) {}

bool translateNoScript(PSParticleSystem3D*, const std::string&) { return false; }

// The loaders the translators installed, and the ones in use.
PSMaterialFolderLoader g_installedFolderLoader = &loadNoFolder;
PSScriptSystemTranslator g_installedSystemTranslator = &translateNoScript;
PSMaterialFolderLoader g_folderLoader = &loadNoFolder;
PSScriptSystemTranslator g_systemTranslator = &translateNoScript;

std::set<std::string>& loadedFolders() {
    static std::set<std::string> folders;
    return folders;
}

}  // namespace

void installPSScriptLoaders(PSMaterialFolderLoader folderLoader, PSScriptSystemTranslator systemTranslator) {
    g_installedFolderLoader = folderLoader ? folderLoader : &loadNoFolder;
    g_installedSystemTranslator = systemTranslator ? systemTranslator : &translateNoScript;
    // Passing nulls drops any override set earlier, so the new defaults take effect at once.
    setPSScriptLoaders(nullptr, nullptr);
}

void setPSScriptLoaders(PSMaterialFolderLoader folderLoader, PSScriptSystemTranslator systemTranslator) {
    g_folderLoader = folderLoader ? folderLoader : g_installedFolderLoader;
    g_systemTranslator = systemTranslator ? systemTranslator : g_installedSystemTranslator;
}

// Example: 'a/b/scripts/x.pu' gives scriptFolder 'a/b/scripts', whose last slash leaves 'a/b/' +
// 'materials'; 'scripts/x.pu' has no second slash and gives 'materials'.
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
    // A folder seen before returns false without calling the loader.
    if (!loadedFolders().insert(folder).second) return false;
    // Remembered also when the folder holds nothing.
    g_folderLoader(folder);
    return true;
}

void resetLoadedMaterialFolders() { loadedFolders().clear(); }

bool translateScriptIntoSystem(PSParticleSystem3D* system, const std::string& fullPath) {
    return g_systemTranslator(system, fullPath);
}

}  // namespace tessel
