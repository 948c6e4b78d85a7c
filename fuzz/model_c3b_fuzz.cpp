// Model bundles (".c3b") are read from files: the input becomes one and
// goes through the load and all five section readers. Nothing may crash,
// overread or allocate without bound, whatever the bytes say.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "tessel/3d/bundle3d.h"

using namespace tessel;

namespace {

const std::string& scratchFile() {
    static const std::string path = [] {
        char name[] = "/tmp/tessel-model-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return std::string(made ? made : "/tmp") + "/m.c3b";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Bundle3D* bundle = Bundle3D::createBundle();
    if (bundle->load(scratchFile())) {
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
