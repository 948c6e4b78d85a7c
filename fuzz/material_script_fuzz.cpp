// Material scripts come from resource files. The input is one material
// script, translated into a fresh material cache; every material it adds
// must be found again by its name, and nothing may crash or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tessel/core/autorelease_pool.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"

using namespace tessel;

namespace {

// This runs once per process. If mkdtemp fails, the scripts are written straight into /tmp.
const std::string& scratchDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/tessel-material-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return made ? std::string(made) : std::string("/tmp");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned long inputs = 0;
    // The counter gives each input a file name never used before, such as m0.material and then
    // m1.material.
    const std::string path = scratchDirectory() + "/m" + std::to_string(inputs++) + ".material";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    // Stdout is sent to /dev/null on the first input only, since the static is set just once.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;

    // Destroying the cache before getInstance makes each input start from an empty cache, with
    // nothing left from the last one.
    PSMaterialCache::destroyInstance();
    PSMaterialCache* cache = PSMaterialCache::getInstance();
    if (cache->loadMaterials(path)) {
        const PSAbstractNodeList* nodes = nullptr;
        bool first = true;
        // After loadMaterials succeeds, compiling the same path must give a node list and clear
        // first; if either fails, the harness traps.
        nodes = PSScriptCompiler::getInstance()->compile(path, first);
        if (!nodes || first) __builtin_trap();
        for (const auto& node : *nodes) {
            // Only Object nodes are checked. Each name must look up a cache material that carries
            // the same name.
            if (node->type != PSAbstractNodeType::Object) continue;
            const std::string& name = static_cast<const PSObjectAbstractNode*>(node.get())->name;
            PSMaterial* material = cache->getMaterial(name);
            if (!material || material->name != name) __builtin_trap();
        }
    }
    // The file and all three singletons are dropped so that no state carries over to the next
    // input.
    std::remove(path.c_str());
    PSScriptCompiler::destroyInstance();
    PSMaterialCache::destroyInstance();
    PSTranslateManager::destroyInstance();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
