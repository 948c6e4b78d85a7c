#pragma once

// Model bundles (".c3b" binary, ".c3t" text) are read from files: the input
// becomes one, named with the extension that picks the reader, and goes
// through the load and all five section readers. Nothing may crash, overread
// or allocate without bound, whatever the bytes say.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "tessel/3d/bundle3d.h"

namespace fuzzsupport {

// One scratch file per process, in a folder of its own.
inline const std::string& modelScratchFile(const char* extension) {
    static const std::string path = [extension] {
        char name[] = "/tmp/tessel-model-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return std::string(made ? made : "/tmp") + "/m" + extension;
    }();
    return path;
}

inline int fuzzModelBundle(const uint8_t* data, size_t size, const char* extension) {
    using namespace tessel;
    const std::string& file = modelScratchFile(extension);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Bundle3D* bundle = Bundle3D::createBundle();
    if (bundle->load(file)) {
        MeshDatas meshes;
        MaterialDatas materials;
        NodeDatas nodes;
        SkinData skin;
        Animation3DData animation;
        bundle->loadMeshDatas(meshes);
        bundle->loadMaterials(materials);
        bundle->loadNodes(nodes);
        bundle->loadSkinData("", &skin);
        bundle->loadAnimationData("", &animation);
        bundle->loadAnimationData("stretch", &animation);
        for (const auto& mesh : meshes.meshes) {
            if (mesh->partIndices.size() != mesh->partBoxes.size()) __builtin_trap();
        }
    }
    Bundle3D::destroyBundle(bundle);
    return 0;
}

}  // namespace fuzzsupport
