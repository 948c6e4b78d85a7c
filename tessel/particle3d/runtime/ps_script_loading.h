#pragma once

#include <string>

namespace tessel {

class PSParticleSystem3D;

// How a particle system made from a script reaches the script side, which
// stands above the runtime: the translators install the built-in loaders
// when they are linked in (the material cache loads a materials folder, the
// script compiler and the translate manager fill the system). Until then a
// folder loads nothing and a script fills no system. Tests may put their own
// in; null puts back the installed one.
using PSMaterialFolderLoader = void (*)(const std::string& folder);
using PSScriptSystemTranslator = bool (*)(PSParticleSystem3D* system, const std::string& fullPath);
void installPSScriptLoaders(PSMaterialFolderLoader folderLoader, PSScriptSystemTranslator systemTranslator);
void setPSScriptLoaders(PSMaterialFolderLoader folderLoader, PSScriptSystemTranslator systemTranslator);

// The "materials" folder beside the script's folder: 'a/b/scripts/x.pu'
// gives 'a/b/materials'; a path without such a folder gives "materials".
std::string materialsFolderForScript(const std::string& fullPath);
// Loads the folder unless it was loaded before in this process (or since
// the last reset); true when it was loaded now.
bool loadMaterialsFolderOnce(const std::string& folder);
// Forgets the folders loaded so far (the director's reset runs it with the caches).
void resetLoadedMaterialFolders();
// Compiles and translates the script into the system.
bool translateScriptIntoSystem(PSParticleSystem3D* system, const std::string& fullPath);

}  // namespace tessel
