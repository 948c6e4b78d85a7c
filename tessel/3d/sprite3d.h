#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tessel/3d/bundle3d_data.h"
#include "tessel/3d/mesh.h"
#include "tessel/3d/mesh_vertex_data.h"
#include "tessel/core/vector.h"
#include "tessel/math/aabb.h"
#include "tessel/math/blend_func.h"
#include "tessel/scene/node.h"
#include "tessel/scene/texture_protocol.h"

namespace tessel {

class AttachNode;
class Skeleton3D;
class Texture2D;

// A node showing a 3D model (".c3b", ".c3t" or ".obj"): one mesh per model
// part, each drawn by its own command, a skeleton for skinned models, and
// attach nodes that ride on bones. Sprites made from one path string share
// the model's vertex data, records and program states.
class Sprite3D : public Node, public BlendProtocol {
public:
    static Sprite3D* create();
    static Sprite3D* create(const std::string& modelPath);
    ~Sprite3D() override;

    bool initWithFile(const std::string& path);

    // The attach node of a bone, made on first request; null when the
    // skeleton has no such bone.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    MeshIndexData* getMeshIndexData(const std::string& indexId) const;
    size_t getMeshCount() const { return _meshes.size(); }
    Mesh* getMeshByIndex(size_t index) const { return index < _meshes.size() ? _meshes.at(index) : nullptr; }
    Mesh* getMeshByName(const std::string& name) const;
    // In creation order.
    const Vector<Mesh*>& getMeshes() const { return _meshes; }
    size_t getMeshVertexDataCount() const { return _meshVertexDatas.size(); }

    void setTexture(const std::string& path);
    void setTexture(Texture2D* texture);
    Skeleton3D* getSkeleton() const { return _skeleton; }

    // The world-space box of the visible meshes.
    const AABB& getAABB() const;
    Rect getBoundingBox() const override;

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blend; }
    void setGLProgramState(GLProgramState* state) override;
    void setGLProgram(GLProgram* program) override;

    // Forces depth writing for good, then runs the action.
    Action* runAction(Action* action) override;
    bool isForceDepthWrite() const { return _forceDepthWrite; }

    void setLightMask(uint32_t mask) { _lightMask = mask; }
    uint32_t getLightMask() const { return _lightMask; }
    // Chooses a program per vertex layout, lit or not.
    void genGLProgramState(bool useLight = false);
    bool isShaderUsingLight() const { return _shaderUsingLight; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Sprite3D() = default;

    bool loadFromCache(const std::string& path);
    static bool loadFromFile(const std::string& path, NodeDatas& nodedatas, MeshDatas& meshdatas,
                             MaterialDatas& materialdatas);
    bool initFrom(const NodeDatas& nodedatas, const MeshDatas& meshdatas, const MaterialDatas& materialdatas);
    void createNode(const NodeData* nodedata, Node* root, const MaterialDatas& materialdatas, bool singleSprite,
                    int depth);
    Sprite3D* createSprite3DNode(const NodeData* nodedata, const ModelData* modeldata,
                                 const MaterialDatas& materialdatas);
    void createAttachSprite3DNode(const NodeData* nodedata, const MaterialDatas& materialdatas, int depth);
    // A mesh for the model part, added to this sprite's meshes; null when
    // the part is unknown.
    Mesh* addMesh(const std::string& name, const ModelData& modeldata, MeshSkin* skin);
    void takeTransform(Node* node, const Mat4& transform);
    // Hangs a node the model made under `parent`, noting it when that is this sprite.
    void addModelNode(Node* parent, Node* node);
    // Takes out everything the loaded model put on this sprite.
    void releaseModel();

    Skeleton3D* _skeleton = nullptr;
    Vector<MeshVertexData*> _meshVertexDatas;
    std::unordered_map<std::string, AttachNode*> _attachments;  // retained; also children
    // The child sprites and plain nodes the model added under this sprite
    // (their own children hang from them), taken out when a model is loaded again.
    Vector<Node*> _modelNodes;
    BlendFunc _blend = BlendFunc::STRAIGHT_ALPHA;
    Vector<Mesh*> _meshes;
    mutable AABB _aabb;
    mutable Mat4 _nodeToWorldTransform;
    mutable bool _aabbDirty = true;
    uint32_t _lightMask = 0xFFFFFFFFu;
    bool _shaderUsingLight = false;
    bool _forceDepthWrite = false;
};

}  // namespace tessel
