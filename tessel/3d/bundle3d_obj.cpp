// Wavefront models through tinyobjloader, which indexes positions, normals and
// texture coordinates apart: each distinct corner triple becomes one vertex.
#include <string>
#include <unordered_map>

#include <tiny_obj_loader.h>

#include "tessel/3d/bundle3d.h"
#include "tessel/core/log.h"

namespace tessel {
namespace {

constexpr uint32_t kGLFloat = 0x1406;
constexpr uint32_t kGLClampToEdge = 33071;
// Parts index their vertices with 16 bits.
constexpr size_t kMaxVertices = 65536;

std::string directoryOf(const std::string& path, const char* separators) {
    const size_t at = path.find_last_of(separators);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

MeshVertexAttribute floatAttribute(int size, int attribute) {
    MeshVertexAttribute a;
    a.size = size;
    a.type = kGLFloat;
    a.attribute = attribute;
    a.byteSize = size * 4;
    return a;
}

struct Corner {
    int position;
    int normal;
    int uv;
    bool operator==(const Corner& o) const { return position == o.position && normal == o.normal && uv == o.uv; }
};

struct CornerHash {
    size_t operator()(const Corner& c) const {
        return std::hash<uint64_t>()((static_cast<uint64_t>(static_cast<uint32_t>(c.position)) << 32) ^
                                     (static_cast<uint64_t>(static_cast<uint32_t>(c.normal)) << 16) ^
                                     static_cast<uint32_t>(c.uv));
    }
};

// Vertex numbers by corner. Most positions come with one normal and uv, so
// the first corner of each position sits in a table indexed by position;
// other corners of that position go to a hash map.
class CornerVertices {
public:
    explicit CornerVertices(size_t positions) : _first(positions, -1) {}

    // The corner's vertex number, or -1 when it is new.
    int find(const Corner& c) const {
        const int first = _first[static_cast<size_t>(c.position)];
        if (first < 0) return -1;
        if (_corners[static_cast<size_t>(first)] == c) return first;
        const auto it = _others.find(c);
        return it == _others.end() ? -1 : it->second;
    }
    // Numbers the new corner.
    int add(const Corner& c) {
        const int number = static_cast<int>(_corners.size());
        _corners.push_back(c);
        int& first = _first[static_cast<size_t>(c.position)];
        if (first < 0) {
            first = number;
        } else {
            _others.emplace(c, number);
        }
        return number;
    }
    size_t size() const { return _corners.size(); }

private:
    std::vector<int> _first;
    std::vector<Corner> _corners;
    std::unordered_map<Corner, int, CornerHash> _others;
};

const float kZeros[3] = {0.0f, 0.0f, 0.0f};

// A few floats at the end of the list, without the general range insert.
void appendFloats(std::vector<float>& out, const float* from, int count) {
    for (int i = 0; i < count; ++i) out.push_back(from[i]);
}

bool inRange(int index, size_t count, bool optional) {
    if (index < 0) return optional && index == -1;
    return static_cast<size_t>(index) < count;
}

}  // namespace

bool Bundle3D::loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                       const std::string& fullPath, const char* mtlPath) {
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();

    const std::string mtlDirectory = mtlPath ? std::string(mtlPath) : directoryOf(fullPath, "/\\");
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning;
    std::string error;
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, fullPath.c_str(), mtlDirectory.c_str(), true,
                     false);
    if (!error.empty()) {
        log("Bundle3D: %s: %s", fullPath.c_str(), error.c_str());
        return false;
    }

    const size_t positionCount = attrib.vertices.size() / 3;
    const size_t normalCount = attrib.normals.size() / 3;
    const size_t uvCount = attrib.texcoords.size() / 2;
    const bool hasNormals = !attrib.normals.empty();
    const bool hasUVs = !attrib.texcoords.empty();

    auto mesh = std::make_unique<MeshData>();
    mesh->attributes.push_back(floatAttribute(3, kModelAttribPosition));
    if (hasNormals) mesh->attributes.push_back(floatAttribute(3, kModelAttribNormal));
    if (hasUVs) mesh->attributes.push_back(floatAttribute(2, kModelAttribTexCoord));
    mesh->attributeCount = static_cast<int32_t>(mesh->attributes.size());
    const int stride = mesh->getPerVertexSize();

    // Most models have about one vertex per position; room for that many,
    // never more than 16-bit indices can name, saves regrowing the list.
    const size_t expectedVertices = positionCount < kMaxVertices ? positionCount : kMaxVertices;
    mesh->vertices.reserve(expectedVertices * static_cast<size_t>(stride / 4));

    CornerVertices vertexOfCorner(positionCount);
    std::vector<std::vector<uint16_t>> parts(shapes.size());
    for (size_t s = 0; s < shapes.size(); ++s) {
        parts[s].reserve(shapes[s].mesh.indices.size());
        for (const tinyobj::index_t& corner : shapes[s].mesh.indices) {
            if (!inRange(corner.vertex_index, positionCount, false) ||
                !inRange(corner.normal_index, normalCount, true) ||
                !inRange(corner.texcoord_index, uvCount, true)) {
                log("Bundle3D: %s: a face names a vertex that does not exist", fullPath.c_str());
                return false;
            }
            const Corner key{corner.vertex_index, corner.normal_index, corner.texcoord_index};
            int number = vertexOfCorner.find(key);
            if (number < 0) {
                if (vertexOfCorner.size() >= kMaxVertices) {
                    log("Bundle3D: %s has more than %zu vertices", fullPath.c_str(), kMaxVertices);
                    return false;
                }
                number = vertexOfCorner.add(key);
                appendFloats(mesh->vertices, &attrib.vertices[3 * static_cast<size_t>(corner.vertex_index)], 3);
                if (hasNormals) {
                    appendFloats(mesh->vertices,
                                 corner.normal_index >= 0
                                     ? &attrib.normals[3 * static_cast<size_t>(corner.normal_index)]
                                     : kZeros,
                                 3);
                }
                if (hasUVs) {
                    appendFloats(mesh->vertices,
                                 corner.texcoord_index >= 0
                                     ? &attrib.texcoords[2 * static_cast<size_t>(corner.texcoord_index)]
                                     : kZeros,
                                 2);
                }
            }
            parts[s].push_back(static_cast<uint16_t>(number));
        }
    }

    const std::string textureDirectory = directoryOf(fullPath, "/");
    for (size_t s = 0; s < shapes.size(); ++s) {
        const std::string n = std::to_string(s);
        // A shape takes the material of its first face.
        const std::vector<int>& faceMaterials = shapes[s].mesh.material_ids;
        const int materialIndex = faceMaterials.empty() ? -1 : faceMaterials[0];
        const std::string diffuse = materialIndex >= 0 && static_cast<size_t>(materialIndex) < materials.size()
                                        ? materials[materialIndex].diffuse_texname
                                        : std::string();
        MaterialData material;
        material.id = n;
        TextureData texture;
        texture.usage = TextureUsage::DIFFUSE;
        texture.wrapS = kGLClampToEdge;
        texture.wrapT = kGLClampToEdge;
        texture.filename = diffuse.empty() ? std::string() : textureDirectory + diffuse;
        material.textures.push_back(std::move(texture));
        materialdatas.materials.push_back(std::move(material));

        mesh->partBoxes.push_back(calculateAABB(mesh->vertices, stride, parts[s]));
        mesh->partIndices.push_back(std::move(parts[s]));
        mesh->partIds.push_back(n);
        mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());

        auto node = std::make_unique<NodeData>();
        node->id = shapes[s].name;
        auto model = std::make_unique<ModelData>();
        model->subMeshId = n;
        model->materialId = n;
        node->modelDatas.push_back(std::move(model));
        nodedatas.nodes.push_back(std::move(node));
    }
    meshdatas.meshes.push_back(std::move(mesh));
    return true;
}

}  // namespace tessel
