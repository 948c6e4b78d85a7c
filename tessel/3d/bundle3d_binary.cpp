// The binary bundle: a header, a table of references to sections, and the
// sections themselves. Every count is checked against the bytes still left
// before anything is reserved, and a value cut by the end of the file fails
// its section.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tessel/3d/bundle3d.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"

namespace tessel {
namespace {

// Matched by seekToFirstType against the type field of each reference read from the table.
enum SectionType : uint32_t {
    kSectionNode = 2,
    kSectionAnimation = 3,
    kSectionMaterial = 16,
    kSectionMesh = 34,
    kSectionSkin = 36,
};

constexpr uint32_t kGLFloat = 0x1406;
constexpr uint32_t kGLClampToEdge = 33071;
// A matrix is 16 floats of 4 bytes; kStringMinBytes is taken as the fewest bytes a string can
// occupy, so fits can bound counts of items that start with one.
constexpr int64_t kMatrixBytes = 64;
constexpr int64_t kStringMinBytes = 4;

// Reads count whole items or fails, moving to the end like a short read.
bool readExact(BundleReader& reader, void* destination, size_t itemSize, size_t count) {
    // Dividing instead of multiplying cannot overflow: 10 bytes left, items of 4, count 3 gives 10
    // / 4 = 2 < 3 and fails. Seeking to the end (origin 2) makes every later read fail too,
    // instead of reading a partial tail.
    if (static_cast<uint64_t>(reader.remaining()) / itemSize < count) {
        reader.seek(0, 2);
        return false;
    }
    return reader.read(destination, itemSize, count) == count;
}

template <typename T>
bool readValue(BundleReader& reader, T& value) {
    return readExact(reader, &value, sizeof(T), 1);
}

// Whether count items of at least minBytes each can still be in the file.
bool fits(const BundleReader& reader, uint64_t count, int64_t minBytes) {
    // With 100 bytes left and minBytes 68 at most one item fits, so a count of 2 fails before
    // anything is reserved.
    return count <= static_cast<uint64_t>(reader.remaining() / minBytes);
}

bool isVersion(const std::string& version, std::initializer_list<const char*> versions) {
    for (const char* v : versions) {
        if (version == v) return true;
    }
    return false;
}

// Codes without a case pass through as their own number.
int oldUsageToAttribute(uint32_t usage) {
    switch (usage) {
    case 0: return kModelAttribPosition;
    case 2: return kModelAttribTexCoord;
    case 3: return kModelAttribNormal;
    case 4: return kModelAttribBlendWeight;
    case 5: return kModelAttribBlendIndex;
    default: return static_cast<int>(usage);
    }
}

TextureData diffuseTexture(const std::string& filename) {
    TextureData texture;
    texture.filename = filename;
    texture.usage = TextureUsage::DIFFUSE;
    // The old forms name no wrap mode; edges clamp as in the other readers.
    texture.wrapS = kGLClampToEdge;
    texture.wrapT = kGLClampToEdge;
    return texture;
}

}  // namespace

bool Bundle3D::loadBinary(const std::string& path) {
    // Cleared first so nothing from a previously loaded file survives; every failure below clears
    // again, leaving no references, so seekToFirstType finds nothing.
    clear();
    _binaryBuffer = FileUtils::getInstance()->getDataFromFile(path);
    if (_binaryBuffer.isNull()) {
        clear();
        return false;
    }
    _binaryReader.init(reinterpret_cast<const char*>(_binaryBuffer.getBytes()), _binaryBuffer.getSize());

    char magic[4];
    if (!readExact(_binaryReader, magic, 1, 4) || std::memcmp(magic, "C3B\0", 4) != 0) {
        log("Bundle3D: %s is not a binary bundle", path.c_str());
        clear();
        return false;
    }
    unsigned char version[2];
    if (!readExact(_binaryReader, version, 1, 2)) {
        clear();
        return false;
    }
    char text[16];
    // The two version bytes become "major.minor" text, e.g. bytes 0 and 5 give "0.5", the form
    // every version check compares against.
    std::snprintf(text, sizeof text, "%d.%d", version[0], version[1]);
    _version = text;

    uint32_t count = 0;
    // Each reference takes at least a string and two 4-byte integers, so the count is bounded
    // before resize allocates.
    if (!readValue(_binaryReader, count) || !fits(_binaryReader, count, kStringMinBytes + 8)) {
        log("Bundle3D: %s has a broken reference table", path.c_str());
        clear();
        return false;
    }
    _references.resize(count);
    for (Reference& ref : _references) {
        ref.id = _binaryReader.readString();
        // An empty id fails the table just like a value cut by the end of the file.
        if (ref.id.empty() || !readValue(_binaryReader, ref.type) || !readValue(_binaryReader, ref.offset)) {
            log("Bundle3D: %s has a broken reference table", path.c_str());
            clear();
            return false;
        }
    }
    return true;
}

bool Bundle3D::seekToFirstType(uint32_t type, const std::string& id) {
    for (const Reference& ref : _references) {
        // The first matching reference wins and an empty id matches any; origin 0 makes the offset
        // absolute from the start of the buffer.
        if (ref.type == type && (id.empty() || ref.id == id)) return _binaryReader.seek(ref.offset, 0);
    }
    return false;
}

bool Bundle3D::loadMeshDatasBinaryOld(MeshDatas& meshdatas) {
    if (!seekToFirstType(kSectionMesh)) return false;
    BundleReader& r = _binaryReader;
    auto mesh = std::make_unique<MeshData>();

    uint32_t attributeCount = 0;
    // Each old attribute is two 4-byte integers, hence 8 bytes per attribute in the bound.
    if (!readValue(r, attributeCount) || attributeCount == 0 || !fits(r, attributeCount, 8)) return false;
    if (!MeshData::checkAttributeCount(attributeCount)) return false;
    mesh->attributes.resize(attributeCount);
    for (MeshVertexAttribute& attribute : mesh->attributes) {
        uint32_t usage = 0;
        uint32_t size = 0;
        if (!readValue(r, usage) || !readValue(r, size)) return false;
        // Clamping keeps a huge size from turning negative; checkLayoutLimits then decides on the
        // sizes.
        attribute.size = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
        attribute.type = kGLFloat;
        attribute.attribute = oldUsageToAttribute(usage);
    }
    if (!mesh->checkLayoutLimits()) return false;
    for (MeshVertexAttribute& attribute : mesh->attributes) attribute.byteSize = attribute.size * 4;
    mesh->attributeCount = static_cast<int32_t>(attributeCount);

    uint32_t floatCount = 0;
    if (!readValue(r, floatCount) || floatCount == 0 || !r.appendArray(mesh->vertices, floatCount)) return false;
    mesh->vertexFloatCount = static_cast<int32_t>(floatCount);

    uint32_t indexCount = 0;
    std::vector<uint16_t> indices;
    if (!readValue(r, indexCount) || !r.appendArray(indices, indexCount)) return false;
    // The box is computed from the indices before they are moved into partIndices.
    mesh->partBoxes.push_back(calculateAABB(mesh->vertices, mesh->getPerVertexSize(), indices));
    mesh->partIndices.push_back(std::move(indices));
    mesh->partCount = 1;
    meshdatas.meshes.push_back(std::move(mesh));
    return true;
}

bool Bundle3D::loadMeshDatasBinary(MeshDatas& meshdatas) {
    if (!seekToFirstType(kSectionMesh)) return false;
    BundleReader& r = _binaryReader;
    // These versions store no part boxes, so each is computed from the vertices; later versions
    // store six floats after each index list.
    const bool computedBoxes = isVersion(_version, {"0.3", "0.4", "0.5"});

    uint32_t meshCount = 0;
    if (!readValue(r, meshCount)) return false;
    // Any failure empties meshdatas, so meshes already read in this call are never returned as a
    // partial result.
    const auto fail = [&meshdatas] {
        meshdatas.resetData();
        return false;
    };
    for (uint32_t m = 0; m < meshCount; ++m) {
        auto mesh = std::make_unique<MeshData>();
        uint32_t attributeCount = 0;
        // Each attribute takes a 4-byte size and two strings.
        if (!readValue(r, attributeCount) || attributeCount == 0 || !fits(r, attributeCount, 4 + 2 * kStringMinBytes))
            return fail();
        if (!MeshData::checkAttributeCount(attributeCount)) return fail();
        mesh->attributes.resize(attributeCount);
        for (MeshVertexAttribute& attribute : mesh->attributes) {
            uint32_t size = 0;
            if (!readValue(r, size)) return fail();
            attribute.size = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
            attribute.type = parseGLType(r.readString());
            attribute.attribute = parseVertexAttribute(r.readString());
        }
        if (!mesh->checkLayoutLimits()) return fail();
        for (MeshVertexAttribute& attribute : mesh->attributes) attribute.byteSize = attribute.size * 4;
        mesh->attributeCount = static_cast<int32_t>(attributeCount);

        uint32_t floatCount = 0;
        if (!readValue(r, floatCount) || floatCount == 0 || !r.appendArray(mesh->vertices, floatCount)) return fail();

        uint32_t partCount = 0;
        // A missing part count is taken as one part.
        if (!readValue(r, partCount)) partCount = 1;
        const int stride = mesh->getPerVertexSize();
        for (uint32_t p = 0; p < partCount; ++p) {
            mesh->partIds.push_back(r.readString());
            uint32_t indexCount = 0;
            std::vector<uint16_t> indices;
            if (!readValue(r, indexCount) || !r.appendArray(indices, indexCount)) return fail();
            if (computedBoxes) {
                mesh->partBoxes.push_back(calculateAABB(mesh->vertices, stride, indices));
            } else {
                float box[6];
                if (!readExact(r, box, 4, 6)) return fail();
                mesh->partBoxes.emplace_back(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5]));
            }
            mesh->partIndices.push_back(std::move(indices));
            // Kept equal to the number of index lists after every part.
            mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
        }
        meshdatas.meshes.push_back(std::move(mesh));
    }
    return true;
}

bool Bundle3D::loadSkinDataBinary(SkinData* skin) {
    if (!seekToFirstType(kSectionSkin)) return false;
    BundleReader& r = _binaryReader;
    // The skin's id is read and discarded.
    r.readString();
    Mat4 bindShape;
    if (!r.readMatrix(bindShape.m)) return false;

    uint32_t boneCount = 0;
    // Each bone takes a name and a matrix.
    if (!readValue(r, boneCount) || boneCount == 0 || !fits(r, boneCount, kStringMinBytes + kMatrixBytes)) return false;
    for (uint32_t i = 0; i < boneCount; ++i) {
        skin->skinBoneNames.push_back(r.readString());
        Mat4 inverseBindPose;
        if (!r.readMatrix(inverseBindPose.m)) return false;
        skin->inverseBindPoses.push_back(inverseBindPose);
    }
    // One origin matrix per skin bone, default until the root or a link sets it.
    skin->skinBoneOriginMatrices.resize(skin->skinBoneNames.size());

    const std::string rootName = r.readString();
    Mat4 rootMatrix;
    r.readMatrix(rootMatrix.m);  // may be missing
    // The root is either a skin bone, whose origin matrix is set, or a new node bone with its
    // matrix appended.
    const int rootSkinIndex = skin->getSkinBoneNameIndex(rootName);
    if (rootSkinIndex >= 0) {
        skin->skinBoneOriginMatrices[rootSkinIndex] = rootMatrix;
    } else {
        skin->addNodeBoneName(rootName);
        skin->nodeBoneOriginMatrices.push_back(rootMatrix);
    }
    skin->rootBoneIndex = skin->getBoneNameIndex(rootName);

    uint32_t linkCount = 0;
    // A file that ends here gives a skin with the root and no links.
    if (!readValue(r, linkCount)) return true;  // no links
    // Each link takes two strings and a matrix.
    if (!fits(r, linkCount, 2 * kStringMinBytes + kMatrixBytes)) return false;
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string id = r.readString();
        const std::string parentId = r.readString();
        Mat4 transform;
        if (!r.readMatrix(transform.m)) return false;
        const int skinIndex = skin->getSkinBoneNameIndex(id);
        if (skinIndex >= 0) {
            skin->skinBoneOriginMatrices[skinIndex] = transform;
        } else {
            skin->addNodeBoneName(id);
            skin->nodeBoneOriginMatrices.push_back(transform);
        }
        // A parent named only here becomes a node bone without a matrix, which is why
        // loadNodesFromSkin checks each node bone's index against nodeBoneOriginMatrices.
        if (skin->getSkinBoneNameIndex(parentId) < 0) skin->addNodeBoneName(parentId);
        // Links are stored as given; second parents and loops are dropped later by
        // loadNodesFromSkin.
        skin->boneChildren[skin->getBoneNameIndex(parentId)].push_back(skin->getBoneNameIndex(id));
    }
    return true;
}

bool Bundle3D::loadMaterialsBinaryOld(MaterialDatas& materials) {
    if (!seekToFirstType(kSectionMaterial)) return false;
    BundleReader& r = _binaryReader;
    // Version "0.1" holds a single texture path and no count.
    if (_version == "0.1") {
        const std::string path = r.readString();
        if (path.empty()) return false;
        MaterialData material;
        material.textures.push_back(diffuseTexture(_modelPath + path));
        materials.materials.push_back(std::move(material));
        return true;
    }
    uint32_t count = 0;
    if (!readValue(r, count)) count = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string path = r.readString();
        // An empty path ends the list, keeping the materials read so far.
        if (path.empty()) break;
        MaterialData material;
        material.textures.push_back(diffuseTexture(_modelPath + path));
        materials.materials.push_back(std::move(material));
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary(MaterialDatas& materials) {
    if (!seekToFirstType(kSectionMaterial)) return false;
    BundleReader& r = _binaryReader;
    uint32_t count = 0;
    if (!readValue(r, count)) count = 1;
    // Every material takes bytes or fails at the end of the file, so the
    // loop ends with the file whatever the count says.
    for (uint32_t i = 0; i < count; ++i) {
        MaterialData material;
        material.id = r.readString();
        float colours[14];
        // Read only to move past them; a short read moves to the end, so the following reads fail.
        readExact(r, colours, 4, 14);  // not used
        uint32_t textureCount = 0;
        if (!readValue(r, textureCount)) textureCount = 1;
        for (uint32_t t = 0; t < textureCount; ++t) {
            TextureData texture;
            texture.id = r.readString();
            // An empty texture id or filename fails the whole section.
            if (texture.id.empty()) return false;
            const std::string filename = r.readString();
            if (filename.empty()) return false;
            texture.filename = _modelPath + filename;
            float uv[4];
            readExact(r, uv, 4, 4);  // not used
            texture.usage = parseTextureUsage(r.readString());
            texture.wrapS = parseGLType(r.readString());
            texture.wrapT = parseGLType(r.readString());
            material.textures.push_back(std::move(texture));
        }
        materials.materials.push_back(std::move(material));
    }
    return true;
}

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas) {
    if (!seekToFirstType(kSectionNode)) return false;
    uint32_t count = 0;
    if (!readValue(_binaryReader, count)) return false;
    bool broken = false;
    for (uint32_t i = 0; i < count && !broken; ++i) {
        bool skeleton = false;
        // A file with exactly one top-level node passes singleSprite, which can give that node an
        // identity transform in old versions.
        std::unique_ptr<NodeData> node(parseNodesRecursivelyBinary(skeleton, count == 1, 0, broken));
        if (!node) break;
        (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(std::move(node));
    }
    if (broken) log("Bundle3D: %s has a broken node; the nodes after it are not read", _path.c_str());
    return true;
}

NodeData* Bundle3D::parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite, int depth, bool& broken) {
    // Once a node fails, where the next one starts is unknown: every
    // enclosing sibling list ends too.
    broken = true;
    if (depth > kMaxNodeDepth) {
        log("Bundle3D: nodes nested deeper than %d", kMaxNodeDepth);
        return nullptr;
    }
    BundleReader& r = _binaryReader;
    auto node = std::make_unique<NodeData>();
    node->id = r.readString();
    uint8_t skeletonFlag = 0;
    if (!readValue(r, skeletonFlag)) return nullptr;
    // The flag is shared down the recursion and never cleared, so any flagged node puts its whole
    // top-level tree in the skeleton list.
    if (skeletonFlag) skeleton = true;
    Mat4 transform;
    if (!r.readMatrix(transform.m)) return nullptr;

    uint32_t partCount = 0;
    if (!readValue(r, partCount)) return nullptr;
    bool skinned = false;
    for (uint32_t p = 0; p < partCount; ++p) {
        auto model = std::make_unique<ModelData>();
        model->subMeshId = r.readString();
        model->materialId = r.readString();
        if (model->subMeshId.empty() || model->materialId.empty()) return nullptr;
        uint32_t boneCount = 0;
        // Each bone takes a name and a matrix.
        if (!readValue(r, boneCount) || !fits(r, boneCount, kStringMinBytes + kMatrixBytes)) return nullptr;
        for (uint32_t b = 0; b < boneCount; ++b) {
            model->bones.push_back(r.readString());
            Mat4 invBindPose;
            if (!r.readMatrix(invBindPose.m)) return nullptr;
            model->invBindPoses.push_back(invBindPose);
        }
        if (boneCount > 0) skinned = true;
        uint32_t mappingCount = 0;
        if (!readValue(r, mappingCount)) return nullptr;
        for (uint32_t u = 0; u < mappingCount; ++u) {
            uint32_t n = 0;
            if (!readValue(r, n) || !fits(r, n, 4)) return nullptr;
            // Skips n 4-byte values; the fits check above keeps this seek inside the file.
            r.seek(static_cast<int64_t>(n) * 4, 1);  // not used
        }
        node->modelDatas.push_back(std::move(model));
    }

    // In versions up to "0.6" a skinned node, or any node of a single-node file, takes an identity
    // transform instead of the stored one.
    const bool identity = isVersion(_version, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6"}) && (skinned || singleSprite);
    node->transform = identity ? Mat4() : transform;

    uint32_t childCount = 0;
    if (!readValue(r, childCount)) return nullptr;
    // Cleared before the children; a failing child sets it again, which ends this loop and each
    // enclosing one.
    broken = false;
    for (uint32_t c = 0; c < childCount && !broken; ++c) {
        NodeData* child = parseNodesRecursivelyBinary(skeleton, singleSprite, depth + 1, broken);
        if (!child) break;
        node->children.emplace_back(child);
    }
    // Ownership passes to the caller, which wraps it in a unique_ptr either in loadNodesBinary or
    // as a child.
    return node.release();
}

bool Bundle3D::loadAnimationDataBinary(const std::string& id, Animation3DData* data) {
    // Old versions and an empty id take the first animation section; otherwise the section's id
    // must be the id with "animation" appended.
    const bool anyId = isVersion(_version, {"0.1", "0.2", "0.3", "0.4"}) || id.empty();
    if (!seekToFirstType(kSectionAnimation, anyId ? std::string() : id + "animation")) return false;
    BundleReader& r = _binaryReader;

    // Only "0.3" and "0.4" store an animation count; the others hold one.
    uint32_t animationCount = 1;
    if (isVersion(_version, {"0.3", "0.4"})) {
        if (!readValue(r, animationCount) || animationCount == 0) return false;
    }
    const bool allValues = isVersion(_version, {"0.1", "0.2", "0.3"});
    // A key is its time and either all three values or a flags byte.
    const int64_t keyMinBytes = allValues ? 4 + 16 + 12 + 12 : 4 + 1;

    for (uint32_t a = 0; a < animationCount; ++a) {
        // Reset for each animation, so only the one returned keeps its keys.
        data->resetData();
        const std::string name = r.readString();
        uint32_t boneCount = 0;
        if (!readValue(r, data->totalTime) || !readValue(r, boneCount) || !fits(r, boneCount, kStringMinBytes + 4))
            return false;
        for (uint32_t b = 0; b < boneCount; ++b) {
            const std::string bone = r.readString();
            uint32_t keyCount = 0;
            if (!readValue(r, keyCount) || !fits(r, keyCount, keyMinBytes)) return false;
            // operator[] creates all three lists for each bone even without keys, so init still
            // makes an entry for that bone.
            auto& rotations = data->rotationKeys[bone];
            auto& scales = data->scaleKeys[bone];
            auto& translations = data->translationKeys[bone];
            rotations.reserve(rotations.size() + keyCount);
            scales.reserve(scales.size() + keyCount);
            translations.reserve(translations.size() + keyCount);
            for (uint32_t k = 0; k < keyCount; ++k) {
                float time = 0.0f;
                // 0xFF makes all-values versions, which store no flags, read all three values.
                uint8_t flags = 0xFF;
                if (!readValue(r, time) || (!allValues && !readValue(r, flags))) return false;
                if (flags & 1) {
                    float q[4];
                    if (!readExact(r, q, 4, 4)) return false;
                    rotations.push_back({time, Quaternion(q[0], q[1], q[2], q[3])});
                }
                if (flags & 2) {
                    float s[3];
                    if (!readExact(r, s, 4, 3)) return false;
                    scales.push_back({time, Vec3(s[0], s[1], s[2])});
                }
                if (flags & 4) {
                    float t[3];
                    if (!readExact(r, t, 4, 3)) return false;
                    translations.push_back({time, Vec3(t[0], t[1], t[2])});
                }
            }
        }
        // With an empty id the first animation is returned, else the one whose name matches; the
        // others are read and overwritten.
        if (id.empty() || id == name) return true;
    }
    // No match leaves the data empty.
    data->resetData();
    return false;
}

}  // namespace tessel
