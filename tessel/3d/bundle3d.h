#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/3d/bundle3d_data.h"
#include "tessel/3d/bundle_reader.h"
#include "tessel/core/data.h"
#include "tessel/math/aabb.h"

namespace tessel {

// Opens one model file (".c3b" binary bundle, ".c3t" JSON bundle) and answers
// what it holds: meshes, materials, the node tree, the skin and animations.
// ".obj" models are read by loadObj alone. Not reference counted: made by
// createBundle, destroyed by destroyBundle right after use.
//
// Files are untrusted: counts are checked against what the file still holds,
// values cut by its end fail the section, and node trees deeper than
// kMaxNodeDepth are cut there with a log line.
class Bundle3D {
public:
    static constexpr int kMaxNodeDepth = 256;

    static Bundle3D* createBundle();
    static void destroyBundle(Bundle3D* bundle);

    virtual void clear();
    virtual bool load(const std::string& path);
    virtual bool loadSkinData(const std::string& id, SkinData* skindata);
    virtual bool loadAnimationData(const std::string& id, Animation3DData* animationdata);
    virtual bool loadMeshDatas(MeshDatas& meshdatas);
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadMaterials(MaterialDatas& materialdatas);
    virtual ~Bundle3D();

    static bool loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                        const std::string& fullPath, const char* mtlPath = nullptr);

    // The box around the indexed vertices; each vertex starts with its
    // position, stride is in bytes.
    static AABB calculateAABB(const std::vector<float>& vertices, int stride, const std::vector<uint16_t>& indices);

    const std::string& getVersion() const { return _version; }

protected:
    Bundle3D() = default;

    bool loadJson(const std::string& path);
    bool loadBinary(const std::string& path);

    // Binary sections.
    bool seekToFirstType(uint32_t type, const std::string& id = std::string());
    bool loadMeshDatasBinary(MeshDatas& meshdatas);
    bool loadMeshDatasBinaryOld(MeshDatas& meshdatas);
    bool loadMaterialsBinary(MaterialDatas& materialdatas);
    bool loadMaterialsBinaryOld(MaterialDatas& materialdatas);
    bool loadNodesBinary(NodeDatas& nodedatas);
    NodeData* parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite, int depth, bool& broken);
    bool loadSkinDataBinary(SkinData* skindata);
    bool loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata);

    // JSON sections.
    bool loadMeshDatasJson(MeshDatas& meshdatas);
    bool loadMeshDataJsonOld(MeshDatas& meshdatas);
    bool loadMaterialsJson(MaterialDatas& materialdatas);
    bool loadMaterialDataJsonOld(MaterialDatas& materialdatas);  // "1.2"
    bool loadMaterialsJsonOld(MaterialDatas& materialdatas);     // "0.2"
    bool loadNodesJson(NodeDatas& nodedatas);
    bool loadSkinDataJson(SkinData* skindata);
    bool loadAnimationDataJson(const std::string& id, Animation3DData* animationdata);

    // Both forms of the oldest versions build their nodes from the skin.
    bool loadNodesFromSkin(NodeDatas& nodedatas);
    bool isOldNodeVersion() const;

    std::string _modelPath;  // the loaded file's directory, with its '/'
    std::string _path;       // the loaded file, empty when none
    std::string _version;

    // The parsed text and its document (parsed in place, so they go together).
    struct JsonDocument;
    std::unique_ptr<JsonDocument> _json;

    Data _binaryBuffer;
    BundleReader _binaryReader;
    struct Reference {
        std::string id;
        uint32_t type = 0;
        uint32_t offset = 0;
    };
    std::vector<Reference> _references;
    bool _isBinary = false;
};

}  // namespace tessel
