#pragma once

#include <functional>
#include <string>

#include "tessel/core/ref.h"
#include "tessel/math/aabb.h"
#include "tessel/math/blend_func.h"
#include "tessel/renderer/mesh_command.h"

namespace tessel {

class GLProgramState;
class MeshIndexData;
class MeshSkin;
class Texture2D;

// One drawable part of a 3D sprite: an index data, its texture, program
// state, blend function, optional skin and the command that draws it.
class Mesh : public Ref {
public:
    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);
    ~Mesh() override;

    const std::string& getName() const { return _name; }

    void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    // Called when the visibility changes (the sprite marks its box dirty).
    void setVisibleChangedCallback(const std::function<void()>& callback) { _visibleChanged = callback; }

    void setTexture(Texture2D* texture);
    // A file that does not load sets no texture.
    void setTexture(const std::string& path);
    Texture2D* getTexture() const { return _texture; }

    void setSkin(MeshSkin* skin);
    MeshSkin* getSkin() const { return _skin; }
    void setMeshIndexData(MeshIndexData* indexData);
    MeshIndexData* getMeshIndexData() const { return _meshIndexData; }
    void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setBlendFunc(const BlendFunc& blend);
    const BlendFunc& getBlendFunc() const { return _blend; }

    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isTransparent() const { return _isTransparent; }

    GLuint getVertexBuffer() const;
    GLuint getIndexBuffer() const;
    GLenum getPrimitiveType() const;
    GLenum getIndexFormat() const { return GL_UNSIGNED_SHORT; }
    int getIndexCount() const;
    bool hasVertexAttrib(int attribute) const;

    // The box in model space: the part's, moved by the skin's root bone.
    const AABB& getAABB() const { return _aabb; }
    void calculateAABB();

    MeshCommand& getMeshCommand() { return _meshCommand; }

protected:
    Mesh() = default;
    void bindMeshCommand();

    Texture2D* _texture = nullptr;
    MeshSkin* _skin = nullptr;
    bool _visible = true;
    bool _isTransparent = false;
    std::string _name;
    MeshIndexData* _meshIndexData = nullptr;
    GLProgramState* _glProgramState = nullptr;
    MeshCommand _meshCommand;
    BlendFunc _blend = BlendFunc::STRAIGHT_ALPHA;
    AABB _aabb;
    std::function<void()> _visibleChanged;
};

}  // namespace tessel
