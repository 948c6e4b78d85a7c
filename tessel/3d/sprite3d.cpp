/*
 * Turns a model file into a drawable node: meshes with textures and program states, an optional
 * skeleton with skins, child nodes for the model's node tree, and attach nodes on bones.
 * initWithFile asks Sprite3DCache first. On a miss it loads the file through Bundle3D, builds the
 * sprite with initFrom, and caches the vertex data, program states, node data and materials. Later
 * sprites of the same path then skip loading and share those GPU objects, each with a skeleton of
 * its own. createNode walks the node tree: a model without bones becomes a child Sprite3D unless
 * its node is alone among its siblings, and any other model becomes a mesh of this sprite. Each
 * draw updates the bones, then queues one mesh command per drawable mesh.
 */
#include "tessel/3d/sprite3d.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "tessel/3d/attach_node.h"
#include "tessel/3d/bundle3d.h"
#include "tessel/3d/mesh_skin.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/3d/sprite3d_cache.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/renderer/vertex_buffer.h"
#include "tessel/scene/camera.h"

namespace tessel {
namespace {

// Shader attribute names by vertex attribute index.
const char* const kAttributeNames[kModelAttribCount] = {
    "a_position", "a_color", "a_texCoord", "a_texCoord1", "a_texCoord2", "a_texCoord3",
    "a_normal",   "a_blendWeight", "a_blendIndex",
};

// A fixed cache key, so every sprite reuses the one texture once it exists.
const char* const kDummyTextureKey = "/dummyTexture";

// The 1 x 1 transparent texture drawn where a mesh has none.
Texture2D* dummyTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Looked up first, so the texture is made only on the first call. On failure null is returned,
    // and draw skips meshes that still have no texture.
    if (Texture2D* texture = cache->findTexture(kDummyTextureKey)) return texture;
    const unsigned char pixel[4] = {0, 0, 0, 0};
    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initFromRawPixels(pixel, 4, 1, 1, 8, false)) texture = cache->addImage(image, kDummyTextureKey);
    image->release();
    return texture;
}

// Whether GL takes the attribute's layout: a rejected pointer would leave
// the array enabled over whatever an earlier draw bound there.
bool bindable(const MeshVertexAttribute& a) {
    // An index outside the range would read past kAttributeNames, and GL takes only 1 to 4
    // components.
    if (a.attribute < 0 || a.attribute >= kModelAttribCount || a.size < 1 || a.size > 4) return false;
    switch (a.type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_FIXED:
    case GL_FLOAT:
        return true;
    default:
        return false;
    }
}

// For example, a mesh with texture coordinates, blend indices and blend weights but no normals
// gets the skinned texture program with or without light. A mesh without texture coordinates
// always gets the position-only program.
const char* programKey(const MeshVertexData& data, bool useLight) {
    if (!data.hasVertexAttrib(kModelAttribTexCoord)) return SHADER_3D_POSITION;
    const bool normals = useLight && data.hasVertexAttrib(kModelAttribNormal);
    if (data.hasVertexAttrib(kModelAttribBlendIndex) && data.hasVertexAttrib(kModelAttribBlendWeight)) {
        return normals ? SHADER_3D_SKINPOSITION_NORMAL_TEXTURE : SHADER_3D_SKINPOSITION_TEXTURE;
    }
    return normals ? SHADER_3D_POSITION_NORMAL_TEXTURE : SHADER_3D_POSITION_TEXTURE;
}

// The texture of a mesh from its model part's material.
void chooseTexture(Mesh* mesh, const ModelData& model, const MaterialDatas& materials, bool needsName) {
    // Without a material id, the first material's diffuse texture is used. When needsName is
    // false, an empty file name is still passed on.
    if (model.materialId.empty() && !materials.materials.empty()) {
        const TextureData* texture = materials.materials[0].getTextureData(TextureUsage::DIFFUSE);
        if (texture && (!needsName || !texture->filename.empty())) mesh->setTexture(texture->filename);
        return;
    }
    const MaterialData* material = materials.getMaterialData(model.materialId);
    if (!material) return;
    const TextureData* diffuse = material->getTextureData(TextureUsage::DIFFUSE);
    if (!diffuse || diffuse->filename.empty()) return;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(diffuse->filename);
    if (!texture) return;
    // Linear filtering in both directions, with the material's own wrap modes.
    texture->setTexParameters({GL_LINEAR, GL_LINEAR, diffuse->wrapS, diffuse->wrapT});
    mesh->setTexture(texture);
    // Any transparency texture in the material marks the mesh transparent, which sends it down
    // draw's transparent path.
    mesh->setTransparent(material->getTextureData(TextureUsage::TRANSPARENCY) != nullptr);
}

}  // namespace

Sprite3D* Sprite3D::create() {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (sprite && sprite->init()) {
        sprite->autorelease();
        return sprite;
    }
    // delete on null does nothing, so this one line covers both failed allocation and failed init.
    delete sprite;
    return nullptr;
}

Sprite3D* Sprite3D::create(const std::string& modelPath) {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (sprite && sprite->initWithFile(modelPath)) {
        // Stored as is: no anchor recomputation, no dirty flag.
        sprite->_contentSize = sprite->getBoundingBox().size;
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite3D::~Sprite3D() {
    _meshes.clear();
    _meshVertexDatas.clear();
    _modelNodes.clear();
    safeRelease(_skeleton);
    // Attach nodes were retained in getAttachNode, so each gets one release beyond what the child
    // list holds.
    for (auto& entry : _attachments) entry.second->release();
    _attachments.clear();
}

// Empties the sprite so initWithFile can load another model into the same node.
void Sprite3D::releaseModel() {
    _meshes.clear();
    _meshVertexDatas.clear();
    safeReleaseNull(_skeleton);
    removeAllAttachNode();
    // Children the caller added stay; a model node moved elsewhere is left
    // where it went.
    for (Node* node : _modelNodes) {
        if (node->getParent() == this) removeChild(node, true);
    }
    _modelNodes.clear();
    _aabbDirty = true;
}

bool Sprite3D::initWithFile(const std::string& path) {
    releaseModel();

    // On a hit nothing is loaded and nothing new is added to the cache.
    if (loadFromCache(path)) return true;

    auto nodes = std::make_unique<NodeDatas>();
    auto meshes = std::make_unique<MeshDatas>();
    auto materials = std::make_unique<MaterialDatas>();
    if (!loadFromFile(path, *nodes, *meshes, *materials)) return false;
    initFrom(*nodes, *meshes, *materials);

    // Only what a later sprite needs is cached: the GPU vertex data, each part's program state,
    // the node tree and the materials. The raw mesh data is freed on return.
    auto data = std::make_unique<Sprite3DData>();
    data->meshVertexDatas = _meshVertexDatas;
    for (Mesh* mesh : _meshes) {
        GLProgramState* state = mesh->getGLProgramState();
        // Keyed by index data, which the cached vertex data holds, so loadFromCache can find the
        // state for each part of a new sprite.
        if (state) data->glProgramStates.insert(mesh->getMeshIndexData(), state);
    }
    data->nodeDatas = std::move(nodes);
    data->materialDatas = std::move(materials);
    Sprite3DCache::getInstance()->addSprite3DData(path, std::move(data));
    return true;
}

bool Sprite3D::loadFromFile(const std::string& path, NodeDatas& nodedatas, MeshDatas& meshdatas,
                            MaterialDatas& materialdatas) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // Paths shorter than an extension are refused. The last four characters are compared
    // case-insensitively, so model.OBJ loads as .obj.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".obj") return Bundle3D::loadObj(meshdatas, materialdatas, nodedatas, fullPath);
    if (ext != ".c3b" && ext != ".c3t") return false;
    Bundle3D* bundle = Bundle3D::createBundle();
    if (!bundle) return false;
    // The && chain stops at the first failed step, and once the bundle has been made it is
    // destroyed on every path.
    const bool loaded = bundle->load(fullPath) && bundle->loadMeshDatas(meshdatas) &&
                        bundle->loadMaterials(materialdatas) && bundle->loadNodes(nodedatas);
    Bundle3D::destroyBundle(bundle);
    return loaded;
}

bool Sprite3D::loadFromCache(const std::string& path) {
    Sprite3DData* data = Sprite3DCache::getInstance()->getSpriteData(path);
    if (!data) return false;
    // The vertex data is shared with the cache, not uploaded again. The skeleton is built anew, so
    // each sprite poses its own bones.
    _meshVertexDatas.pushBack(data->meshVertexDatas);
    setRetained(_skeleton, Skeleton3D::create(data->nodeDatas->skeleton));
    const bool single = data->nodeDatas->nodes.size() == 1;
    // Same node walk as initFrom, so a cached sprite gets the same meshes and child nodes.
    for (const auto& node : data->nodeDatas->nodes) createNode(node.get(), this, *data->materialDatas, single, 0);
    for (const auto& node : data->nodeDatas->skeleton) createAttachSprite3DNode(node.get(), *data->materialDatas, 0);
    // Sprites of one file share their program states.
    for (Mesh* mesh : _meshes) {
        if (GLProgramState* state = data->glProgramStates.at(mesh->getMeshIndexData())) mesh->setGLProgramState(state);
    }
    return true;
}

bool Sprite3D::initFrom(const NodeDatas& nodedatas, const MeshDatas& meshdatas, const MaterialDatas& materialdatas) {
    for (const auto& mesh : meshdatas.meshes) {
        // A mesh that MeshVertexData rejects is dropped. Its parts then have no index data, and
        // addMesh returns null for them.
        if (MeshVertexData* data = mesh ? MeshVertexData::create(*mesh) : nullptr) _meshVertexDatas.pushBack(data);
    }
    setRetained(_skeleton, Skeleton3D::create(nodedatas.skeleton));
    const bool single = nodedatas.nodes.size() == 1;
    for (const auto& node : nodedatas.nodes) createNode(node.get(), this, materialdatas, single, 0);
    for (const auto& node : nodedatas.skeleton) createAttachSprite3DNode(node.get(), materialdatas, 0);
    // Unlit programs to start with; draw keeps them while lighting stays off.
    genGLProgramState(false);
    return true;
}

Mesh* Sprite3D::addMesh(const std::string& name, const ModelData& modeldata, MeshSkin* skin) {
    MeshIndexData* indexData = getMeshIndexData(modeldata.subMeshId);
    if (!indexData) return nullptr;
    Mesh* mesh = Mesh::create(name, indexData, nullptr);
    if (!mesh) return nullptr;
    if (skin) mesh->setSkin(skin);
    // Hidden meshes are left out of the box, so a change of visibility marks it for recomputation.
    mesh->setVisibleChangedCallback([this] { _aabbDirty = true; });
    _meshes.pushBack(mesh);
    _aabbDirty = true;
    return mesh;
}

void Sprite3D::takeTransform(Node* node, const Mat4& transform) {
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // Split into scale, rotation and translation because the node takes those separately.
    transform.decompose(&scale, &rotation, &translation);
    node->setPosition3D(translation);
    node->setRotationQuat(rotation);
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
    node->setScaleZ(scale.z);
}

void Sprite3D::addModelNode(Node* parent, Node* node) {
    if (!parent) return;
    parent->addChild(node);
    // Only nodes placed directly under this sprite are recorded, and releaseModel removes just
    // those.
    if (parent == this) _modelNodes.pushBack(node);
}

void Sprite3D::createNode(const NodeData* nodedata, Node* root, const MaterialDatas& materialdatas,
                          bool singleSprite, int depth) {
    if (!nodedata) return;
    if (depth > Bundle3D::kMaxNodeDepth) {
        log("Sprite3D: model nodes nested deeper than %d are left out", Bundle3D::kMaxNodeDepth);
        return;
    }
    Node* node = nullptr;
    for (const auto& model : nodedata->modelDatas) {
        if (!model) continue;
        // A model without bones and with siblings gets its own child sprite carrying the node's
        // transform.
        if (model->bones.empty() && !singleSprite) {
            Sprite3D* sprite = createSprite3DNode(nodedata, model.get(), materialdatas);
            if (sprite) addModelNode(root, sprite);
            node = sprite;
            continue;
        }
        // A lone node names the sprite it draws into.
        if (singleSprite && root) root->setName(nodedata->id);
        // A skin is made only when both a skeleton and the model's bone list exist; otherwise the
        // mesh draws unskinned.
        MeshSkin* skin = _skeleton && !model->bones.empty()
                             ? MeshSkin::create(_skeleton, model->bones, model->invBindPoses)
                             : nullptr;
        Mesh* mesh = addMesh(nodedata->id, *model, skin);
        if (!mesh) continue;
        chooseTexture(mesh, *model, materialdatas, false);
        // The node's transform is applied to this sprite itself, because its meshes draw in this
        // sprite's space.
        takeTransform(this, nodedata->transform);
    }
    // A node with no models becomes a plain Node that carries its name and transform for its
    // children.
    if (nodedata->modelDatas.empty()) {
        node = Node::create();
        node->setName(nodedata->id);
        takeTransform(node, nodedata->transform);
        addModelNode(root, node);
    }
    // singleSprite is true for a child that is its parent's only one, so that child's models also
    // go into this sprite as meshes.
    const bool singleChild = nodedata->children.size() == 1;
    for (const auto& child : nodedata->children) createNode(child.get(), node, materialdatas, singleChild, depth + 1);
}

Sprite3D* Sprite3D::createSprite3DNode(const NodeData* nodedata, const ModelData* modeldata,
                                       const MaterialDatas& materialdatas) {
    MeshIndexData* indexData = getMeshIndexData(modeldata->subMeshId);
    if (!indexData) return nullptr;
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite) return nullptr;
    sprite->autorelease();
    sprite->setName(nodedata->id);
    Mesh* mesh = Mesh::create(nodedata->id, indexData, nullptr);
    // The sprite was autoreleased already, so returning null here leaves the pool to free it.
    if (!mesh) return nullptr;
    mesh->setVisibleChangedCallback([sprite] { sprite->_aabbDirty = true; });
    chooseTexture(mesh, *modeldata, materialdatas, true);
    takeTransform(sprite, nodedata->transform);
    // The child shares the parent's vertex data, so its own genGLProgramState finds a state for
    // its one mesh.
    sprite->_meshVertexDatas.pushBack(indexData->getMeshVertexData());
    sprite->_meshes.pushBack(mesh);
    sprite->genGLProgramState(false);
    return sprite;
}

void Sprite3D::createAttachSprite3DNode(const NodeData* nodedata, const MaterialDatas& materialdatas, int depth) {
    if (!nodedata || depth > Bundle3D::kMaxNodeDepth) return;
    for (const auto& model : nodedata->modelDatas) {
        // Only skeleton nodes whose id names a bone of this sprite get an attach node, and the new
        // sprite is added under it.
        if (!model || !getAttachNode(nodedata->id)) continue;
        if (Sprite3D* sprite = createSprite3DNode(nodedata, model.get(), materialdatas)) {
            getAttachNode(nodedata->id)->addChild(sprite);
        }
    }
    for (const auto& child : nodedata->children) createAttachSprite3DNode(child.get(), materialdatas, depth + 1);
}

void Sprite3D::genGLProgramState(bool useLight) {
    _shaderUsingLight = useLight;
    // One program state per vertex data, shared by every mesh that draws from it.
    std::unordered_map<const MeshVertexData*, GLProgramState*> states;
    for (MeshVertexData* data : _meshVertexDatas) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programKey(*data, useLight));
        GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
        if (!state) continue;
        const GLsizei stride = data->getSizePerVertex();
        size_t offset = 0;
        for (const MeshVertexAttribute& a : data->getAttributes()) {
            // An attribute no program or GL takes still takes its bytes.
            if (bindable(a)) {
                state->setVertexAttribPointer(kAttributeNames[a.attribute], a.size, a.type, GL_FALSE, stride,
                                              reinterpret_cast<const GLvoid*>(offset));
            }
            // For example, position 12 bytes, normal 12 and texcoord 8 give offsets 0, 12 and 24
            // in a stride of 32.
            offset += static_cast<size_t>(a.byteSize);
        }
        states[data] = state;
    }
    for (Mesh* mesh : _meshes) {
        MeshIndexData* index = mesh->getMeshIndexData();
        const auto it = states.find(index ? index->getMeshVertexData() : nullptr);
        // A mesh whose vertex data got no state keeps the one it had.
        if (it != states.end()) mesh->setGLProgramState(it->second);
    }
}

AttachNode* Sprite3D::getAttachNode(const std::string& boneName) {
    const auto it = _attachments.find(boneName);
    if (it != _attachments.end()) return it->second;
    Bone3D* bone = _skeleton ? _skeleton->getBoneByName(boneName) : nullptr;
    if (!bone) return nullptr;
    AttachNode* node = AttachNode::create(bone);
    if (!node) return nullptr;
    // Added as a child and also retained, so the map's pointer stays valid until
    // removeAllAttachNode or the destructor releases it.
    addChild(node);
    node->retain();
    _attachments.max_load_factor(1.0f);
    _attachments.emplace(boneName, node);
    return node;
}

void Sprite3D::removeAllAttachNode() {
    for (auto& entry : _attachments) {
        removeChild(entry.second, true);
        entry.second->release();
    }
    _attachments.clear();
}

// Returns the first matching part across all vertex datas, in the order they were added.
MeshIndexData* Sprite3D::getMeshIndexData(const std::string& indexId) const {
    for (MeshVertexData* data : _meshVertexDatas) {
        if (MeshIndexData* index = data->getMeshIndexDataById(indexId)) return index;
    }
    return nullptr;
}

Mesh* Sprite3D::getMeshByName(const std::string& name) const {
    for (Mesh* mesh : _meshes) {
        if (mesh->getName() == name) return mesh;
    }
    return nullptr;
}

void Sprite3D::setTexture(const std::string& path) {
    setTexture(Director::getInstance()->getTextureCache()->addImage(path));
}

void Sprite3D::setTexture(Texture2D* texture) {
    for (Mesh* mesh : _meshes) mesh->setTexture(texture);
}

const AABB& Sprite3D::getAABB() const {
    const Mat4 transform = getNodeToWorldTransform();
    // Recomputed when marked dirty, or when the world transform differs in any byte from the one
    // the box was built with.
    if (_aabbDirty || std::memcmp(transform.m, _nodeToWorldTransform.m, sizeof transform.m) != 0) {
        _aabb.reset();
        // With no meshes the box stays empty and still dirty, so the check runs again on the next
        // call.
        if (!_meshes.empty()) {
            for (Mesh* mesh : _meshes) {
                if (mesh->isVisible()) _aabb.merge(mesh->getAABB());
            }
            // Mesh boxes are merged in model space first, then transformed once.
            _aabb.transform(transform);
            _nodeToWorldTransform = transform;
            _aabbDirty = false;
        }
    }
    return _aabb;
}

Rect Sprite3D::getBoundingBox() const {
    const AABB& box = getAABB();
    // Only the box's x and y are used; its depth is dropped.
    return Rect(box.min.x, box.min.y, box.max.x - box.min.x, box.max.y - box.min.y);
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    // An unchanged blend function leaves the meshes untouched.
    if (_blend == blendFunc) return;
    _blend = blendFunc;
    for (Mesh* mesh : _meshes) mesh->setBlendFunc(blendFunc);
}

void Sprite3D::setGLProgramState(GLProgramState* state) {
    Node::setGLProgramState(state);
    for (Mesh* mesh : _meshes) mesh->setGLProgramState(state);
}

void Sprite3D::setGLProgram(GLProgram* program) {
    Node::setGLProgram(program);
    // Node::setGLProgram stores a state for the program; passing that state on gives every mesh
    // the same one.
    setGLProgramState(getGLProgramState());
}

Action* Sprite3D::runAction(Action* action) {
    // Once any action runs, every later draw of this sprite writes depth.
    _forceDepthWrite = true;
    return Node::runAction(action);
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    const Camera* camera = Camera::getVisitingCamera();
    // Culled against the visiting camera's frustum before any bone work is done.
    if (camera && !camera->isVisibleInFrustum(getAABB())) return;
    // Bones are updated here, before any skin reads its palette below.
    if (_skeleton) _skeleton->updateBoneMatrix();

    const ColorRGB& color = getDisplayedColor();
    // An opacity of 128 gives an alpha of about 0.5, which sends every mesh down the transparent
    // path.
    const float alpha = getDisplayedOpacity() / 255.0f;
    const Vec4 displayColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, alpha);

    // No light exists in this program, so no light shares a bit with the
    // mask: sprites draw unlit, and a lit choice made by hand is undone.
    const bool lighting = false;
    if (lighting != _shaderUsingLight) genGLProgramState(lighting);

    for (Mesh* mesh : _meshes) {
        // A mesh with no program state or no indices is skipped rather than drawn with nothing
        // bound.
        if (!mesh->isVisible() || !mesh->getGLProgramState() || mesh->getIndexCount() == 0) continue;
        if (!mesh->getTexture()) {
            if (Texture2D* dummy = dummyTexture()) mesh->setTexture(dummy);
            if (!mesh->getTexture()) continue;
        }
        const bool transparent = mesh->isTransparent() || alpha < 1.0f;
        // Transparent meshes draw at global Z 0 with the 3D flag set; opaque ones keep the
        // sprite's own global Z.
        const float globalZ = transparent ? 0.0f : _globalZOrder;
        if (transparent) flags |= RenderCommand::FLAGS_RENDER_AS_3D;
        MeshCommand& command = mesh->getMeshCommand();
        command.init(globalZ, mesh->getTexture()->getGLName(), mesh->getGLProgramState(), _blend,
                     mesh->getVertexBuffer(), mesh->getIndexBuffer(), mesh->getPrimitiveType(),
                     mesh->getIndexFormat(), mesh->getIndexCount(), transform, flags);
        if (MeshSkin* skin = mesh->getSkin()) {
            // Refreshed from the bones updated above. A mesh without a skin clears both, so no
            // earlier palette stays on the reused command.
            command.setMatrixPalette(skin->getMatrixPalette());
            command.setMatrixPaletteSize(skin->getMatrixPaletteSize());
        } else {
            command.setMatrixPalette(nullptr);
            command.setMatrixPaletteSize(0);
        }
        command.setDisplayColor(displayColor);
        if (_forceDepthWrite) command.setDepthWriteEnabled(true);
        command.setTransparent(transparent);
        renderer->addCommand(&command);
    }
}

void Sprite3D::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Every draw in this subtree gets the 3D flag.
    Node::visit(renderer, parentTransform, parentFlags | RenderCommand::FLAGS_RENDER_AS_3D);
}

}  // namespace tessel
