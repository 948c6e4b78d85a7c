/*
 * Keeps a mesh's retained resources and its draw command in step. Each setter returns early on an
 * unchanged value and swaps the retained pointer. It then recomputes what depends on that value:
 * the bounding box after index data or skin changes, and the command's material id after texture,
 * program state, index data or blend changes. The destructor releases all four retained objects.
 */
#include "tessel/3d/mesh.h"

#include <new>

#include "tessel/3d/mesh_skin.h"
#include "tessel/3d/mesh_vertex_data.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/core/director.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/renderer/vertex_buffer.h"

namespace tessel {

Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin) {
    auto* mesh = new (std::nothrow) Mesh();
    if (!mesh) return nullptr;
    // Autoreleased, so a caller that keeps the mesh must retain it.
    mesh->autorelease();
    mesh->_name = name;
    // Index data goes in before the skin: calculateAABB returns early without index data, and
    // setSkin recomputes the box once a skin is given.
    mesh->setMeshIndexData(indexData);
    mesh->setSkin(skin);
    return mesh;
}

Mesh::~Mesh() {
    safeRelease(_texture);
    safeRelease(_skin);
    safeRelease(_meshIndexData);
    safeRelease(_glProgramState);
}

void Mesh::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // The callback runs only on a real change, and only when one is set.
    if (_visibleChanged) _visibleChanged();
}

void Mesh::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    setRetained(_texture, texture);
    bindMeshCommand();
}

void Mesh::setTexture(const std::string& path) {
    // An image that does not load leaves the current texture in place.
    if (Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(path)) setTexture(texture);
}

void Mesh::setSkin(MeshSkin* skin) {
    if (skin == _skin) return;
    setRetained(_skin, skin);
    calculateAABB();
}

void Mesh::setMeshIndexData(MeshIndexData* indexData) {
    if (indexData == _meshIndexData) return;
    setRetained(_meshIndexData, indexData);
    calculateAABB();
    bindMeshCommand();
}

void Mesh::setGLProgramState(GLProgramState* state) {
    if (state == _glProgramState) return;
    setRetained(_glProgramState, state);
    bindMeshCommand();
}

void Mesh::setBlendFunc(const BlendFunc& blend) {
    if (blend == _blend) return;
    _blend = blend;
    bindMeshCommand();
}

GLuint Mesh::getVertexBuffer() const {
    VertexBuffer* buffer = _meshIndexData ? _meshIndexData->getVertexBuffer() : nullptr;
    // 0 stands for no buffer when either the index data or its buffer is absent.
    return buffer ? buffer->getVBO() : 0;
}

GLuint Mesh::getIndexBuffer() const {
    IndexBuffer* buffer = _meshIndexData ? _meshIndexData->getIndexBuffer() : nullptr;
    return buffer ? buffer->getVBO() : 0;
}

GLenum Mesh::getPrimitiveType() const { return _meshIndexData ? _meshIndexData->getPrimitiveType() : GL_TRIANGLES; }

int Mesh::getIndexCount() const {
    IndexBuffer* buffer = _meshIndexData ? _meshIndexData->getIndexBuffer() : nullptr;
    return buffer ? buffer->getIndexNumber() : 0;
}

bool Mesh::hasVertexAttrib(int attribute) const {
    MeshVertexData* data = _meshIndexData ? _meshIndexData->getMeshVertexData() : nullptr;
    return data && data->hasVertexAttrib(attribute);
}

void Mesh::calculateAABB() {
    if (!_meshIndexData) return;
    _aabb = _meshIndexData->getAABB();
    if (Bone3D* root = _skin ? _skin->getRootBone() : nullptr) {
        // The index data's box is mapped by the root bone's world matrix times its inverse bind
        // pose, and each call starts again from the index data's box.
        _aabb.transform(root->getWorldMat() * _skin->getInvBindPose(root));
    }
}

void Mesh::bindMeshCommand() {
    // Until a program state, index data and texture are all set, the command keeps its previous
    // material id; whichever setter supplies the last of them computes it.
    if (!_glProgramState || !_meshIndexData || !_texture) return;
    _meshCommand.computeMaterialId(_texture->getGLName(), _glProgramState, getVertexBuffer(), getIndexBuffer(),
                                   _blend);
    _meshCommand.setCullFaceEnabled(true);
    _meshCommand.setDepthTestEnabled(true);
}

}  // namespace tessel
