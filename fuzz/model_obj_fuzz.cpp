// Wavefront models come from files beside their material files. The input
// holds the material file, a NUL byte, then the model text. The material
// text is written beside the model as "m.mtl" and in a subfolder as
// "sub/s.mtl"; the model may name those, or anything else: "../outside.mtl"
// sits outside the model's folder and holds a material the model may ask
// for. Nothing may crash or overread, every index of every part must name a
// vertex, and no material may come from outside the folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "tessel/3d/bundle3d.h"

using namespace tessel;

namespace {

// <scratch>/outside.mtl and the model's folder <scratch>/model/.
const std::string& modelDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/tessel-obj-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        const std::string root = std::string(made ? made : "/tmp") + "/";
        std::ofstream(root + "outside.mtl") << "newmtl skin\nmap_Kd OUTSIDE.png\nnewmtl a\nmap_Kd OUTSIDE.png\n";
        ::mkdir((root + "model").c_str(), 0700);
        ::mkdir((root + "model/sub").c_str(), 0700);
        return root + "model/";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string mtl = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string obj = split == std::string::npos ? input : input.substr(split + 1);
    const std::string& dir = modelDirectory();
    std::ofstream(dir + "m.mtl", std::ios::binary | std::ios::trunc) << mtl;
    std::ofstream(dir + "sub/s.mtl", std::ios::binary | std::ios::trunc) << mtl;
    std::ofstream(dir + "m.obj", std::ios::binary | std::ios::trunc) << obj;

    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    if (Bundle3D::loadObj(meshes, materials, nodes, dir + "m.obj")) {
        const MeshData& mesh = *meshes.meshes.at(0);
        const int stride = mesh.getPerVertexSize();
        const size_t vertexCount = stride > 0 ? mesh.vertices.size() / static_cast<size_t>(stride / 4) : 0;
        for (const auto& part : mesh.partIndices) {
            for (uint16_t index : part) {
                if (index >= vertexCount) __builtin_trap();
            }
        }
        for (const auto& material : materials.materials) {
            for (const auto& texture : material.textures) {
                if (texture.filename.find("OUTSIDE") != std::string::npos) __builtin_trap();
            }
        }
    }
    return 0;
}
