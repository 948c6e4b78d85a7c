#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/math/aabb.h"
#include "tessel/math/mat4.h"
#include "tessel/math/quaternion.h"
#include "tessel/math/vec3.h"

namespace tessel {

// Records a model file loads into, shared by the binary, JSON and OBJ forms.
// Whoever asks a bundle for them owns them.

// Vertex attribute indices, shared with the GL programs.
enum : int {
    kModelAttribPosition = 0,
    kModelAttribColor = 1,
    kModelAttribTexCoord = 2,
    kModelAttribTexCoord1 = 3,
    kModelAttribTexCoord2 = 4,
    kModelAttribTexCoord3 = 5,
    kModelAttribNormal = 6,
    kModelAttribBlendWeight = 7,
    kModelAttribBlendIndex = 8,
    kModelAttribCount = 9,
};

struct MeshVertexAttribute {
    int32_t size = 0;       // components
    uint32_t type = 0;      // GL component type
    int32_t attribute = 0;  // index above, -1 when the file's name is unknown
    int32_t byteSize = 0;   // always size * 4
};

struct MeshData {
    // Vertex layouts far beyond any real model (a handful of attributes of
    // up to four components), so that every stride fits its int: readers
    // refuse a mesh beyond them.
    static constexpr int32_t kMaxAttributes = 64;
    static constexpr int32_t kMaxAttributeComponents = 1 << 16;
    static constexpr int32_t kMaxVertexComponents = 1 << 16;  // all attributes together

    std::vector<float> vertices;  // interleaved
    int32_t vertexFloatCount = 0;
    std::vector<std::vector<uint16_t>> partIndices;
    std::vector<std::string> partIds;
    std::vector<AABB> partBoxes;
    int32_t partCount = 0;
    std::vector<MeshVertexAttribute> attributes;  // in vertex-layout order
    int32_t attributeCount = 0;

    // Bytes per vertex: the attributes' sizes added up; 0 for a layout
    // beyond the limits above.
    int32_t getPerVertexSize() const;
    // Whether the layout keeps to the limits above; logs the one it breaks.
    bool checkLayoutLimits() const;
    // The count alone, checked before a reader makes room for the attributes.
    static bool checkAttributeCount(uint64_t count);
    void resetData();
};

struct MeshDatas {
    std::vector<std::unique_ptr<MeshData>> meshes;
    void resetData() { meshes.clear(); }
};

enum class TextureUsage : int {
    UNKNOWN = 0,
    NONE = 1,
    DIFFUSE = 2,
    EMISSIVE = 3,
    AMBIENT = 4,
    SPECULAR = 5,
    SHININESS = 6,
    NORMAL = 7,
    BUMP = 8,
    TRANSPARENCY = 9,
    REFLECTION = 10,
};

struct TextureData {
    std::string id;
    std::string filename;  // already prefixed with the model's directory
    TextureUsage usage = TextureUsage::UNKNOWN;
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
};

struct MaterialData {
    std::vector<TextureData> textures;
    std::string id;
    // The first texture of that usage, or null.
    const TextureData* getTextureData(TextureUsage usage) const;
};

struct MaterialDatas {
    std::vector<MaterialData> materials;
    // The first material with exactly that id, or null.
    const MaterialData* getMaterialData(const std::string& id) const;
    void resetData() { materials.clear(); }
};

// One drawable part attached to a node.
class ModelData {
public:
    virtual ~ModelData() = default;
    virtual void resetData();

    std::string subMeshId;
    std::string materialId;
    std::vector<std::string> bones;
    std::vector<Mat4> invBindPoses;  // one per bone
};

// One node of a model's node tree. Trees are torn down without recursion, so
// a tree of any depth is freed safely.
class NodeData {
public:
    NodeData() = default;
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;
    virtual ~NodeData();
    virtual void resetData();

    std::string id;
    Mat4 transform;
    std::vector<std::unique_ptr<ModelData>> modelDatas;
    std::vector<std::unique_ptr<NodeData>> children;
};

class NodeDatas {
public:
    virtual ~NodeDatas() = default;
    void resetData();

    std::vector<std::unique_ptr<NodeData>> skeleton;  // roots of bone hierarchies
    std::vector<std::unique_ptr<NodeData>> nodes;     // roots of drawable trees
};

// A bone index counts the skin bones first, the node bones after them.
struct SkinData {
    std::vector<std::string> skinBoneNames;
    std::vector<std::string> nodeBoneNames;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneOriginMatrices;
    std::vector<Mat4> nodeBoneOriginMatrices;
    std::map<int, std::vector<int>> boneChildren;
    int32_t rootBoneIndex = -1;

    // Hashed: skins of many thousand links read in linear time.
    int getSkinBoneNameIndex(const std::string& name) const;
    int getBoneNameIndex(const std::string& name) const;
    void addSkinBoneName(const std::string& name);
    void addNodeBoneName(const std::string& name);
    void resetData();

private:
    // The first position of each name of one list. Readers append to the
    // lists directly, so a lookup first indexes whatever was appended since
    // the last one (and starts over when a list was emptied).
    struct NameIndex {
        std::unordered_map<std::string, int> first;
        size_t indexed = 0;
        int find(const std::vector<std::string>& names, const std::string& name);
    };
    mutable NameIndex _skinIndex;
    mutable NameIndex _nodeIndex;
};

struct Animation3DData {
    struct Vec3Key {
        float time = 0.0f;
        Vec3 key;
    };
    struct QuatKey {
        float time = 0.0f;
        Quaternion key;
    };

    std::map<std::string, std::vector<Vec3Key>> translationKeys;
    std::map<std::string, std::vector<QuatKey>> rotationKeys;
    std::map<std::string, std::vector<Vec3Key>> scaleKeys;
    float totalTime = 0.0f;

    void resetData();
};

// Words of model files (exact, case-sensitive).
uint32_t parseGLType(const std::string& word);          // unknown: 0
TextureUsage parseTextureUsage(const std::string& word);  // unknown: UNKNOWN
int parseVertexAttribute(const std::string& name);      // unknown: -1

}  // namespace tessel
