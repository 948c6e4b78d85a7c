#include "tessel/3d/bundle3d.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <numeric>

#include "tessel/3d/internal/bundle3d_json_document.h"
#include "tessel/core/log.h"

namespace tessel {

Bundle3D* Bundle3D::createBundle() { return new (std::nothrow) Bundle3D(); }

void Bundle3D::destroyBundle(Bundle3D* bundle) { delete bundle; }

Bundle3D::~Bundle3D() { clear(); }

void Bundle3D::clear() {
    _json.reset();
    _binaryBuffer.clear();
    _binaryReader.init(nullptr, 0);
    _references.clear();
}

bool Bundle3D::load(const std::string& path) {
    if (path.empty()) return false;
    if (path == _path) return true;

    const size_t slash = path.rfind('/');
    _modelPath = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

    bool loaded = false;
    if (path.size() >= 4) {
        std::string ext = path.substr(path.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".c3t") {
            _isBinary = false;
            loaded = loadJson(path);
        } else if (ext == ".c3b") {
            _isBinary = true;
            loaded = loadBinary(path);
        }
    }
    if (!loaded) log("Bundle3D: cannot load %s", path.c_str());
    _path = loaded ? path : std::string();
    return loaded;
}

bool Bundle3D::isOldNodeVersion() const { return _version == "0.1" || _version == "0.2" || _version == "1.2"; }

bool Bundle3D::loadMeshDatas(MeshDatas& meshdatas) {
    meshdatas.resetData();
    const bool old = _version == "0.1" || _version == "0.2";
    if (_isBinary) return old ? loadMeshDatasBinaryOld(meshdatas) : loadMeshDatasBinary(meshdatas);
    return (_version == "1.2" || _version == "0.2") ? loadMeshDataJsonOld(meshdatas) : loadMeshDatasJson(meshdatas);
}

bool Bundle3D::loadMaterials(MaterialDatas& materialdatas) {
    materialdatas.resetData();
    if (_isBinary) {
        return (_version == "0.1" || _version == "0.2") ? loadMaterialsBinaryOld(materialdatas)
                                                          : loadMaterialsBinary(materialdatas);
    }
    if (_version == "1.2") return loadMaterialDataJsonOld(materialdatas);
    if (_version == "0.2") return loadMaterialsJsonOld(materialdatas);
    return loadMaterialsJson(materialdatas);
}

bool Bundle3D::loadNodes(NodeDatas& nodedatas) {
    if (isOldNodeVersion()) return loadNodesFromSkin(nodedatas);
    return _isBinary ? loadNodesBinary(nodedatas) : loadNodesJson(nodedatas);
}

bool Bundle3D::loadSkinData(const std::string& /*id*/, SkinData* skindata) {
    if (!skindata) return false;
    skindata->resetData();
    return _isBinary ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

bool Bundle3D::loadAnimationData(const std::string& id, Animation3DData* animationdata) {
    if (!animationdata) return false;
    animationdata->resetData();
    return _isBinary ? loadAnimationDataBinary(id, animationdata) : loadAnimationDataJson(id, animationdata);
}

AABB Bundle3D::calculateAABB(const std::vector<float>& vertices, int stride, const std::vector<uint16_t>& indices) {
    AABB box;
    const size_t floatsPerVertex = stride > 0 ? static_cast<size_t>(stride / 4) : 0;
    const float* v = vertices.data();
    const size_t size = vertices.size();
    // The limits live in plain locals for the loop; each comparison is the
    // box's own (the new value only when strictly beyond), so a NaN
    // coordinate is passed over the same way, without a branch per axis.
    float minX = box.min.x, minY = box.min.y, minZ = box.min.z;
    float maxX = box.max.x, maxY = box.max.y, maxZ = box.max.z;
    for (uint16_t index : indices) {
        const size_t k = index * floatsPerVertex;
        // An index beyond the vertices names no point.
        if (k + 3 > size) continue;
        const float x = v[k];
        const float y = v[k + 1];
        const float z = v[k + 2];
        minX = x < minX ? x : minX;
        minY = y < minY ? y : minY;
        minZ = z < minZ ? z : minZ;
        maxX = x > maxX ? x : maxX;
        maxY = y > maxY ? y : maxY;
        maxZ = z > maxZ ? z : maxZ;
    }
    box.set(Vec3(minX, minY, minZ), Vec3(maxX, maxY, maxZ));
    return box;
}

bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas) {
    SkinData skin;
    if (!loadSkinData("", &skin)) {
        auto node = std::make_unique<NodeData>();
        auto model = std::make_unique<ModelData>();
        node->modelDatas.push_back(std::move(model));
        nodedatas.nodes.push_back(std::move(node));
        return true;
    }

    const size_t skinCount = skin.skinBoneNames.size();
    const size_t total = skinCount + skin.nodeBoneNames.size();
    std::vector<std::unique_ptr<NodeData>> owned(total);
    std::vector<NodeData*> bones(total);
    for (size_t i = 0; i < total; ++i) {
        owned[i] = std::make_unique<NodeData>();
        bones[i] = owned[i].get();
        if (i < skinCount) {
            bones[i]->id = skin.skinBoneNames[i];
            if (i < skin.skinBoneOriginMatrices.size()) bones[i]->transform = skin.skinBoneOriginMatrices[i];
        } else {
            const size_t n = i - skinCount;
            bones[i]->id = skin.nodeBoneNames[n];
            // A node bone named only as a parent has no matrix of its own.
            if (n < skin.nodeBoneOriginMatrices.size()) bones[i]->transform = skin.nodeBoneOriginMatrices[n];
        }
    }

    // A link that would give a bone a second parent, make the root a child or
    // close a loop is dropped: each node must be owned exactly once.
    const int root = skin.rootBoneIndex;
    std::vector<bool> hasParent(total, false);
    // Leads from a bone towards the top of its tree (shortened as it is
    // walked), so that telling a loop costs next to nothing per link even
    // in a chain of many thousand bones.
    std::vector<int> towardsTop(total);
    std::iota(towardsTop.begin(), towardsTop.end(), 0);
    const auto topOf = [&towardsTop](int i) {
        while (towardsTop[i] != i) {
            towardsTop[i] = towardsTop[towardsTop[i]];
            i = towardsTop[i];
        }
        return i;
    };
    const auto inRange = [total](int i) { return i >= 0 && static_cast<size_t>(i) < total; };
    size_t dropped = 0;
    std::pair<int, int> firstDropped;
    for (const auto& link : skin.boneChildren) {
        const int p = link.first;
        for (int c : link.second) {
            // A bone without a parent tops its own tree: the link closes a
            // loop exactly when the parent is in that tree.
            const bool loop = !inRange(p) || !inRange(c) || c == root || hasParent[c] || topOf(p) == c;
            if (loop) {
                if (dropped++ == 0) firstDropped = {p, c};
                continue;
            }
            hasParent[c] = true;
            towardsTop[c] = p;
            bones[p]->children.push_back(std::move(owned[c]));
        }
    }
    if (dropped > 0) {
        log("Bundle3D: %zu bone links dropped (the first %d <- %d): each would give a bone a second parent "
            "or close a loop",
            dropped, firstDropped.first, firstDropped.second);
    }

    if (inRange(root)) {
        // Cut the hierarchy where it gets deeper than any real model.
        std::vector<std::pair<NodeData*, int>> stack{{bones[root], 0}};
        while (!stack.empty()) {
            auto [node, depth] = stack.back();
            stack.pop_back();
            if (depth >= kMaxNodeDepth && !node->children.empty()) {
                log("Bundle3D: bone hierarchy deeper than %d; the rest is dropped", kMaxNodeDepth);
                node->children.clear();
            }
            for (auto& child : node->children) stack.emplace_back(child.get(), depth + 1);
        }
        nodedatas.skeleton.push_back(std::move(owned[root]));
    }
    // Whatever no root reaches goes with `owned`.

    auto node = std::make_unique<NodeData>();
    auto model = std::make_unique<ModelData>();
    model->bones = skin.skinBoneNames;
    model->invBindPoses = skin.inverseBindPoses;
    node->modelDatas.push_back(std::move(model));
    nodedatas.nodes.push_back(std::move(node));
    return true;
}

}  // namespace tessel
