/*
 * Gives the model records their shared helpers: layout checks for meshes, lookups by usage, id and
 * name, resets that empty each record, and word tables that turn a model file's words into GL
 * codes, texture usages and attribute slots. Node trees are freed by moving every descendant onto
 * one worklist, so freeing never recurses through the tree. Skin bone names are found through hash
 * indexes built lazily: each lookup first catches up with names appended since the last one, so
 * readers may push onto the name lists directly and still get each name's first position.
 */
#include "tessel/3d/bundle3d_data.h"

#include <utility>

#include "tessel/core/log.h"

namespace tessel {

// Adds in 64 bits so no layout can overflow the sum; position (12 bytes), normal (12) and one
// texture coordinate (8) give 32, while a total above kMaxVertexComponents * 4 = 262144 bytes
// gives 0.
int32_t MeshData::getPerVertexSize() const {
    int64_t size = 0;
    for (const MeshVertexAttribute& a : attributes) size += a.byteSize;
    return size >= 0 && size <= int64_t{kMaxVertexComponents} * 4 ? static_cast<int32_t>(size) : 0;
}

// Static so a reader can test a count it has only read, before pushing any attribute; 64 passes,
// 65 is logged and refused.
bool MeshData::checkAttributeCount(uint64_t count) {
    if (count <= static_cast<uint64_t>(kMaxAttributes)) return true;
    log("Bundle3D: a mesh of %llu vertex attributes is refused (at most %d)", static_cast<unsigned long long>(count),
        kMaxAttributes);
    return false;
}

// Checks the count, then each attribute's component count in 0..65536, then their sum against
// 65536; the sum is kept in 64 bits, and only the first limit broken is logged.
bool MeshData::checkLayoutLimits() const {
    if (!checkAttributeCount(attributes.size())) return false;
    int64_t components = 0;
    for (const MeshVertexAttribute& a : attributes) {
        if (a.size < 0 || a.size > kMaxAttributeComponents) {
            log("Bundle3D: a vertex attribute of %d components is refused (at most %d)", a.size,
                kMaxAttributeComponents);
            return false;
        }
        components += a.size;
    }
    if (components > kMaxVertexComponents) {
        log("Bundle3D: a vertex of %lld components is refused (at most %d)", static_cast<long long>(components),
            kMaxVertexComponents);
        return false;
    }
    return true;
}

// Clears the counts with their vectors so vertexFloatCount, partCount and attributeCount keep
// matching the emptied data.
void MeshData::resetData() {
    vertices.clear();
    vertexFloatCount = 0;
    partIndices.clear();
    partIds.clear();
    partBoxes.clear();
    partCount = 0;
    attributes.clear();
    attributeCount = 0;
}

// Linear scan, so with two textures of one usage the earlier one wins; the pointer stays valid
// only while textures is left unchanged.
const TextureData* MaterialData::getTextureData(TextureUsage usage) const {
    for (const TextureData& t : textures) {
        if (t.usage == usage) return &t;
    }
    return nullptr;
}

// Same first-match linear scan over materials; an empty id matches a material whose id is empty.
const MaterialData* MaterialDatas::getMaterialData(const std::string& id) const {
    for (const MaterialData& m : materials) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

// Empties the bone list and its parallel bind poses together, so they stay one per bone.
void ModelData::resetData() {
    bones.clear();
    invBindPoses.clear();
}

namespace {

// Frees whole subtrees with an explicit stack instead of the call stack.
void releaseTrees(std::vector<std::unique_ptr<NodeData>>& roots) {
    // Moves the roots out first, so the caller's vector is emptied before any node is destroyed.
    std::vector<std::unique_ptr<NodeData>> pending = std::move(roots);
    // A moved-from vector is only valid, not guaranteed empty; clearing makes it empty.
    roots.clear();
    while (!pending.empty()) {
        std::unique_ptr<NodeData> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;
        // Each node's children go onto the worklist and its own vector is emptied, so when node is
        // destroyed at the end of this pass its destructor finds no children and the release never
        // goes more than one call deep.
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

}  // namespace

// Destroys the subtree through the worklist rather than through each child's destructor in turn.
NodeData::~NodeData() { releaseTrees(children); }

void NodeData::resetData() {
    id.clear();
    transform.setIdentity();
    releaseTrees(children);
    modelDatas.clear();
}

// Both forests are released without recursion; the vectors stay, now empty.
void NodeDatas::resetData() {
    releaseTrees(skeleton);
    releaseTrees(nodes);
}

// Brings the index up to date, then looks the name up. If the list shrank below the names already
// indexed, the index starts over; otherwise only names from position indexed onward are added.
// emplace keeps an existing key, so for names {"a", "b", "a"} the index holds a at 0 and b at 1,
// and a lookup of "a" gives 0. Unknown names give -1.
int SkinData::NameIndex::find(const std::vector<std::string>& names, const std::string& name) {
    if (names.size() < indexed) {
        first.clear();
        indexed = 0;
    }
    for (; indexed < names.size(); ++indexed) first.emplace(names[indexed], static_cast<int>(indexed));
    const auto it = first.find(name);
    return it == first.end() ? -1 : it->second;
}

// The index is mutable, so this const lookup can still bring it up to date.
int SkinData::getSkinBoneNameIndex(const std::string& name) const { return _skinIndex.find(skinBoneNames, name); }

// Skin bones come first: with 3 skin bone names and a name at node position 1, the result is 3 + 1
// = 4. A name in both lists resolves to its skin position.
int SkinData::getBoneNameIndex(const std::string& name) const {
    const int skin = getSkinBoneNameIndex(name);
    if (skin >= 0) return skin;
    const int node = _nodeIndex.find(nodeBoneNames, name);
    return node >= 0 ? static_cast<int>(skinBoneNames.size()) + node : -1;
}

// Appends only unseen names, so each name appears once and keeps a fixed index; the next lookup
// indexes it.
void SkinData::addSkinBoneName(const std::string& name) {
    if (_skinIndex.find(skinBoneNames, name) < 0) skinBoneNames.push_back(name);
}

void SkinData::addNodeBoneName(const std::string& name) {
    if (_nodeIndex.find(nodeBoneNames, name) < 0) nodeBoneNames.push_back(name);
}

// Fresh indexes keep the caches from describing names that were just cleared.
void SkinData::resetData() {
    skinBoneNames.clear();
    nodeBoneNames.clear();
    inverseBindPoses.clear();
    skinBoneOriginMatrices.clear();
    nodeBoneOriginMatrices.clear();
    boneChildren.clear();
    rootBoneIndex = -1;
    _skinIndex = NameIndex();
    _nodeIndex = NameIndex();
}

void Animation3DData::resetData() {
    translationKeys.clear();
    rotationKeys.clear();
    scaleKeys.clear();
    totalTime = 0.0f;
}

// Exact, case-sensitive match against a fixed table; anything else, an empty word included, gives
// 0.
uint32_t parseGLType(const std::string& word) {
    static const std::pair<const char*, uint32_t> kWords[] = {
        {"GL_BYTE", 5120},  {"GL_UNSIGNED_BYTE", 5121}, {"GL_SHORT", 5122},   {"GL_UNSIGNED_SHORT", 5123},
        {"GL_INT", 5124},   {"GL_UNSIGNED_INT", 5125},  {"GL_FLOAT", 5126},   {"REPEAT", 10497},
        {"CLAMP", 33071},
    };
    for (const auto& w : kWords) {
        if (word == w.first) return w.second;
    }
    return 0;
}

// Unmatched words, including ones in another case, give UNKNOWN, which differs from the file's own
// NONE.
TextureUsage parseTextureUsage(const std::string& word) {
    static const std::pair<const char*, TextureUsage> kWords[] = {
        {"AMBIENT", TextureUsage::AMBIENT},       {"BUMP", TextureUsage::BUMP},
        {"DIFFUSE", TextureUsage::DIFFUSE},       {"EMISSIVE", TextureUsage::EMISSIVE},
        {"NONE", TextureUsage::NONE},             {"NORMAL", TextureUsage::NORMAL},
        {"REFLECTION", TextureUsage::REFLECTION}, {"SHININESS", TextureUsage::SHININESS},
        {"SPECULAR", TextureUsage::SPECULAR},     {"TRANSPARENCY", TextureUsage::TRANSPARENCY},
    };
    for (const auto& w : kWords) {
        if (word == w.first) return w.second;
    }
    return TextureUsage::UNKNOWN;
}

// A name's position in the table is its attribute index, following the kModelAttrib order:
// VERTEX_ATTRIB_NORMAL gives 6, unknown names give -1.
int parseVertexAttribute(const std::string& name) {
    static const char* const kNames[kModelAttribCount] = {
        "VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",     "VERTEX_ATTRIB_TEX_COORD",
        "VERTEX_ATTRIB_TEX_COORD1", "VERTEX_ATTRIB_TEX_COORD2", "VERTEX_ATTRIB_TEX_COORD3",
        "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX",
    };
    for (int i = 0; i < kModelAttribCount; ++i) {
        if (name == kNames[i]) return i;
    }
    return -1;
}

}  // namespace tessel
