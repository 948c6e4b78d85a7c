/*
 * Loads particle scripts through two hooks that can be replaced: one fills the material cache from
 * a folder, and the other compiles a script and translates it into a system. setPSScriptLoaders
 * swaps either hook, and a null argument restores its default. A process-wide set records the
 * folders already passed to the folder hook, and resetLoadedMaterialFolders empties it.
 */
#include "tessel/particle3d/ps_script_loading.h"

#include <algorithm>
#include <set>

#include "tessel/core/reset_purges.h"
#include "tessel/particle3d/material.h"
#include "tessel/particle3d/script_compiler.h"
#include "tessel/particle3d/translate_manager.h"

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
    // A null or empty node list counts as failure, and nothing is translated.
    if (!nodes || nodes->empty()) return false;
    PSTranslateManager::getInstance()->translateParticleSystem(system, *nodes);
    return true;
}

PSMaterialFolderLoader g_folderLoader = &loadFolderIntoMaterialCache;
PSScriptSystemTranslator g_systemTranslator = &compileAndTranslate;

std::set<std::string>& loadedFolders() {
    static std::set<std::string> folders;
    return folders;
}

}  // namespace

void setPSScriptLoaders(PSMaterialFolderLoader folderLoader, PSScriptSystemTranslator systemTranslator) {
    g_folderLoader = folderLoader ? folderLoader : &loadFolderIntoMaterialCache;
    g_systemTranslator = systemTranslator ? systemTranslator : &compileAndTranslate;
}

std::string materialsFolderForScript(const std::string& fullPath) {
    // Example: "fx/scripts/fire.ps" gives the script folder "fx/scripts" and then "fx/materials".
    // "scripts/fire.ps" has no parent slash, so it falls back to "materials".
    const std::size_t lastSlash = fullPath.rfind('/');
    if (lastSlash == std::string::npos) return "materials";
    const std::string scriptFolder = fullPath.substr(0, lastSlash);
    const std::size_t parentSlash = scriptFolder.rfind('/');
    if (parentSlash == std::string::npos) return "materials";
    return scriptFolder.substr(0, parentSlash + 1) + "materials";
}

bool loadMaterialsFolderOnce(const std::string& folder) {
    // Registered on every call, so the folder set can be cleared by a reset even if no folder was
    // ever loaded.
    registerResetPurge(&resetLoadedMaterialFolders);
    // insert reports false for a folder already in the set, so a repeat call returns false without
    // running the hook. Paths are compared as plain strings, so "a/materials" and "./a/materials"
    // count as different folders.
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
