// Wavefront models come from files beside their material files. The input
// holds the material file, a NUL byte, then the model text, which may name
// the material file as "m.mtl". Nothing may crash or overread, and every
// index of every part must name a vertex.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "tessel/3d/bundle3d.h"

using namespace tessel;

namespace {

const std::string& scratchDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/tessel-obj-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return std::string(made ? made : "/tmp") + "/";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string mtl = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string obj = split == std::string::npos ? input : input.substr(split + 1);
    const std::string& dir = scratchDirectory();
    std::ofstream(dir + "m.mtl", std::ios::binary | std::ios::trunc) << mtl;
    std::ofstream(dir + "m.obj", std::ios::binary | std::ios::trunc) << obj;

    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    if (Bundle3D::loadObj(meshes, materials, nodes, dir + "m.obj")) {
        const MeshData& mesh = *meshes.meshes.at(0);
        const size_t vertexCount = mesh.vertices.size() / (mesh.getPerVertexSize() / 4);
        for (const auto& part : mesh.partIndices) {
            for (uint16_t index : part) {
                if (index >= vertexCount) __builtin_trap();
            }
        }
    }
    return 0;
}
