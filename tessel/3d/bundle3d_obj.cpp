// Wavefront models through tinyobjloader's line reader, which hands over
// each position, normal, texture coordinate and face as it reads them: faces
// keep every corner (its own polygon cut is not used), nothing is built per
// face, and the checks below stop the read at the first line that breaks a
// limit. Positions, normals and texture coordinates are indexed apart: each
// distinct corner triple becomes one vertex.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

#include <tiny_obj_loader.h>

#include "tessel/3d/bundle3d.h"
#include "tessel/3d/internal/obj_files.h"
#include "tessel/3d/internal/polygon_triangulator.h"
#include "tessel/core/log.h"

namespace tessel {
namespace {

constexpr uint32_t kGLFloat = 0x1406;
constexpr uint32_t kGLClampToEdge = 33071;
// Parts index their vertices with 16 bits.
constexpr size_t kMaxVertices = 65536;
// A model that fits 65,536 vertices is a few megabytes of text; the limits
// below sit far above that and bound what a hostile file costs in time and
// memory before the vertex limit could refuse it.
constexpr size_t kMaxObjFileBytes = size_t(64) << 20;
constexpr size_t kMaxLineBytes = size_t(1) << 20;
constexpr size_t kMaxElements = size_t(1) << 20;  // positions, normals or texture coordinates each
constexpr size_t kMaxCorners = size_t(1) << 21;   // of all faces together
constexpr size_t kMaxFaceCorners = 4096;
// Each object or group becomes a part, a material and a node.
constexpr size_t kMaxShapes = 65536;
// Ear tests and corner tests of the polygon cut, for the whole model.
constexpr uint64_t kMaxCutWork = uint64_t(1) << 26;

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
    int normal;  // -1: none
    int uv;      // -1: none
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

// The faces between two "g" or "o" lines.
struct Shape {
    std::string name;
    size_t firstFace = 0;
    size_t faceCount = 0;
    int material = -1;  // that of its first face
};

// What the line reader hands over, checked as it comes.
struct ObjContent {
    explicit ObjContent(const std::string& modelPath) : path(modelPath) { shapes.emplace_back(); }

    const std::string& path;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<Corner> corners;
    std::vector<uint32_t> faceSizes;
    std::vector<Shape> shapes;
    std::vector<std::string> diffuseNames;  // by material number
    std::unordered_map<std::string, int> materialByName;
    int material = -1;
    bool failed = false;  // also stops the file from being read further

    void fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (failed) return;
        failed = true;
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        log("Bundle3D: %s: %s", path.c_str(), text);
    }

    // Starts a shape, unless the open one has no faces yet: that one is renamed.
    void startShape(std::string name) {
        if (failed) return;
        if (shapes.back().faceCount > 0) {
            if (shapes.size() >= kMaxShapes) {
                fail("more than %zu objects and groups hold faces", kMaxShapes);
                return;
            }
            shapes.emplace_back();
            shapes.back().firstFace = faceSizes.size();
        }
        shapes.back().name = std::move(name);
    }

    // A file index made zero-based: negative ones count back from the
    // elements read so far. Indices past the end may name elements that come
    // later in the file and are checked once it is read.
    static bool resolve(int raw, size_t count, int* index) {
        if (raw > 0) {
            *index = raw - 1;
            return true;
        }
        if (raw == 0) return false;
        const int64_t back = static_cast<int64_t>(count) + raw;
        if (back < 0) return false;
        *index = static_cast<int>(back);
        return true;
    }

    void addFace(const tinyobj::index_t* indices, int count) {
        if (failed) return;
        const auto n = static_cast<size_t>(count);
        if (n > kMaxFaceCorners) {
            fail("a face has %zu corners, more than %zu", n, kMaxFaceCorners);
            return;
        }
        if (corners.size() + n > kMaxCorners) {
            fail("the faces have more than %zu corners", kMaxCorners);
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            Corner c{-1, -1, -1};
            // The line reader gives 0 for a texture coordinate or normal the corner does not name.
            const tinyobj::index_t& raw = indices[i];
            if (!resolve(raw.vertex_index, positions.size() / 3, &c.position) ||
                (raw.normal_index != 0 && !resolve(raw.normal_index, normals.size() / 3, &c.normal)) ||
                (raw.texcoord_index != 0 && !resolve(raw.texcoord_index, uvs.size() / 2, &c.uv))) {
                fail("a face names a vertex that does not exist");
                return;
            }
            if (n >= 3) corners.push_back(c);
        }
        // A face of fewer than three corners covers nothing.
        if (n < 3) return;
        Shape& shape = shapes.back();
        if (shape.faceCount == 0) shape.material = material;
        ++shape.faceCount;
        faceSizes.push_back(static_cast<uint32_t>(n));
    }

    bool addElement(std::vector<float>& to, std::initializer_list<float> values, const char* what) {
        if (failed) return false;
        if (to.size() / values.size() >= kMaxElements) {
            fail("more than %zu %s", kMaxElements, what);
            return false;
        }
        to.insert(to.end(), values);
        return true;
    }

    // Every index names an element that exists, now the whole file is read.
    bool cornersExist() const {
        const size_t positionCount = positions.size() / 3;
        const size_t normalCount = normals.size() / 3;
        const size_t uvCount = uvs.size() / 2;
        for (const Corner& c : corners) {
            if (static_cast<size_t>(c.position) >= positionCount) return false;
            if (c.normal >= 0 && static_cast<size_t>(c.normal) >= normalCount) return false;
            if (c.uv >= 0 && static_cast<size_t>(c.uv) >= uvCount) return false;
        }
        return true;
    }
};

ObjContent& contentOf(void* user) { return *static_cast<ObjContent*>(user); }

tinyobj::callback_t objCallbacks() {
    tinyobj::callback_t cb;
    cb.vertex_cb = [](void* user, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z, tinyobj::real_t) {
        ObjContent& obj = contentOf(user);
        obj.addElement(obj.positions, {x, y, z}, "positions");
    };
    cb.normal_cb = [](void* user, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z) {
        ObjContent& obj = contentOf(user);
        obj.addElement(obj.normals, {x, y, z}, "normals");
    };
    cb.texcoord_cb = [](void* user, tinyobj::real_t u, tinyobj::real_t v, tinyobj::real_t) {
        ObjContent& obj = contentOf(user);
        obj.addElement(obj.uvs, {u, v}, "texture coordinates");
    };
    cb.index_cb = [](void* user, tinyobj::index_t* indices, int count) { contentOf(user).addFace(indices, count); };
    cb.usemtl_cb = [](void* user, const char* name, int) {
        // The name is the line's first word: modelling tools may leave
        // spaces or a comment after it.
        ObjContent& obj = contentOf(user);
        const std::string line(name);
        const size_t first = line.find_first_not_of(" \t");
        const std::string word = first == std::string::npos ? std::string()
                                                            : line.substr(first, line.find_first_of(" \t", first) - first);
        const auto it = obj.materialByName.find(word);
        obj.material = it == obj.materialByName.end() ? -1 : it->second;
    };
    cb.mtllib_cb = [](void* user, const tinyobj::material_t* materials, int count) {
        // Called with every material read so far, after each library.
        ObjContent& obj = contentOf(user);
        obj.diffuseNames.clear();
        for (int i = 0; i < count; ++i) {
            obj.diffuseNames.push_back(materials[i].diffuse_texname);
            obj.materialByName.emplace(materials[i].name, i);  // the first of a name wins
        }
    };
    cb.group_cb = [](void* user, const char** names, int count) {
        // Several group names make one, joined by spaces.
        std::string joined;
        for (int i = 0; i < count; ++i) {
            if (i > 0) joined += ' ';
            joined += names[i];
        }
        contentOf(user).startShape(std::move(joined));
    };
    cb.object_cb = [](void* user, const char* name) { contentOf(user).startShape(name); };
    return cb;
}

// Texture names written on Windows separate folders with '\'.
std::string portableTextureName(std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool Bundle3D::loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                       const std::string& fullPath, const char* mtlPath) {
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();

    OpenFile file;
    switch (file.open(fullPath, kMaxObjFileBytes)) {
        case FileOpening::kOpened:
            break;
        case FileOpening::kTooLarge:
            log("Bundle3D: %s is larger than %zu bytes", fullPath.c_str(), kMaxObjFileBytes);
            return false;
        default:
            log("Bundle3D: %s cannot be read", fullPath.c_str());
            return false;
    }

    const std::string mtlDirectory = mtlPath ? std::string(mtlPath) : directoryOf(fullPath, "/\\");
    ObjContent obj(fullPath);
    BoundedLineFileBuf buffer(file, kMaxLineBytes, &obj.failed);
    std::istream stream(&buffer);
    ConfinedMaterialReader materialReader(mtlDirectory, fullPath);
    std::string warning;
    std::string error;
    tinyobj::LoadObjWithCallback(stream, objCallbacks(), &obj, &materialReader, &warning, &error);
    if (buffer.lineTooLong()) obj.fail("a line is longer than %zu bytes", kMaxLineBytes);
    if (obj.failed) return false;
    if (!error.empty()) {
        log("Bundle3D: %s: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    if (!obj.cornersExist()) {
        log("Bundle3D: %s: a face names a vertex that does not exist", fullPath.c_str());
        return false;
    }

    const size_t positionCount = obj.positions.size() / 3;
    const bool hasNormals = !obj.normals.empty();
    const bool hasUVs = !obj.uvs.empty();

    auto mesh = std::make_unique<MeshData>();
    if (positionCount > 0) mesh->attributes.push_back(floatAttribute(3, kModelAttribPosition));
    if (hasNormals) mesh->attributes.push_back(floatAttribute(3, kModelAttribNormal));
    if (hasUVs) mesh->attributes.push_back(floatAttribute(2, kModelAttribTexCoord));
    mesh->attributeCount = static_cast<int32_t>(mesh->attributes.size());
    const int stride = mesh->getPerVertexSize();

    // Most models have about one vertex per position; room for that many,
    // never more than 16-bit indices can name, saves regrowing the list.
    const size_t expectedVertices = positionCount < kMaxVertices ? positionCount : kMaxVertices;
    mesh->vertices.reserve(expectedVertices * static_cast<size_t>(stride / 4));

    CornerVertices vertexOfCorner(positionCount);
    PolygonTriangulator cutter(kMaxCutWork);
    std::vector<Vec3> facePositions;
    std::vector<uint32_t> triangles;  // corner numbers within the face
    std::vector<std::vector<uint16_t>> parts(obj.shapes.size());
    size_t faceCorner = 0;  // the face's first corner in obj.corners
    for (size_t s = 0; s < obj.shapes.size(); ++s) {
        const Shape& shape = obj.shapes[s];
        for (size_t f = shape.firstFace; f < shape.firstFace + shape.faceCount; ++f) {
            const size_t n = obj.faceSizes[f];
            const Corner* corners = &obj.corners[faceCorner];
            faceCorner += n;
            facePositions.clear();
            for (size_t i = 0; i < n; ++i) {
                const float* p = &obj.positions[3 * static_cast<size_t>(corners[i].position)];
                facePositions.push_back(Vec3(p[0], p[1], p[2]));
            }
            triangles.clear();
            if (!cutter.triangulate(facePositions, triangles)) {
                log("Bundle3D: %s: cutting its faces into triangles takes more than %llu steps", fullPath.c_str(),
                    static_cast<unsigned long long>(kMaxCutWork));
                return false;
            }
            for (const uint32_t t : triangles) {
                const Corner& corner = corners[t];
                int number = vertexOfCorner.find(corner);
                if (number < 0) {
                    if (vertexOfCorner.size() >= kMaxVertices) {
                        log("Bundle3D: %s has more than %zu vertices", fullPath.c_str(), kMaxVertices);
                        return false;
                    }
                    number = vertexOfCorner.add(corner);
                    appendFloats(mesh->vertices, &obj.positions[3 * static_cast<size_t>(corner.position)], 3);
                    if (hasNormals) {
                        appendFloats(mesh->vertices,
                                     corner.normal >= 0 ? &obj.normals[3 * static_cast<size_t>(corner.normal)]
                                                        : kZeros,
                                     3);
                    }
                    if (hasUVs) {
                        appendFloats(mesh->vertices,
                                     corner.uv >= 0 ? &obj.uvs[2 * static_cast<size_t>(corner.uv)] : kZeros, 2);
                    }
                }
                parts[s].push_back(static_cast<uint16_t>(number));
            }
        }
    }

    const std::string textureDirectory = directoryOf(fullPath, "/");
    std::unordered_set<std::string> missingTextures;
    size_t n = 0;
    for (size_t s = 0; s < obj.shapes.size(); ++s) {
        const Shape& shape = obj.shapes[s];
        // A shape without faces was only named, never filled.
        if (shape.faceCount == 0) continue;
        const std::string id = std::to_string(n++);
        const std::string diffuse = shape.material >= 0 && static_cast<size_t>(shape.material) < obj.diffuseNames.size()
                                        ? portableTextureName(obj.diffuseNames[static_cast<size_t>(shape.material)])
                                        : std::string();
        MaterialData material;
        material.id = id;
        TextureData texture;
        texture.usage = TextureUsage::DIFFUSE;
        texture.wrapS = kGLClampToEdge;
        texture.wrapT = kGLClampToEdge;
        texture.filename = diffuse.empty() ? std::string() : textureDirectory + diffuse;
        if (!texture.filename.empty() && !fileExists(texture.filename) &&
            missingTextures.insert(texture.filename).second) {
            log("Bundle3D: %s: texture %s is missing", fullPath.c_str(), texture.filename.c_str());
        }
        material.textures.push_back(std::move(texture));
        materialdatas.materials.push_back(std::move(material));

        mesh->partBoxes.push_back(calculateAABB(mesh->vertices, stride, parts[s]));
        mesh->partIndices.push_back(std::move(parts[s]));
        mesh->partIds.push_back(id);
        mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());

        auto node = std::make_unique<NodeData>();
        node->id = shape.name;
        auto model = std::make_unique<ModelData>();
        model->subMeshId = id;
        model->materialId = id;
        node->modelDatas.push_back(std::move(model));
        nodedatas.nodes.push_back(std::move(node));
    }
    meshdatas.meshes.push_back(std::move(mesh));
    return true;
}

}  // namespace tessel
