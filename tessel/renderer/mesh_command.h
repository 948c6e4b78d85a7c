#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

#include "tessel/math/blend_func.h"
#include "tessel/math/vec4.h"
#include "tessel/renderer/render_command.h"

namespace tessel {

class GLProgramState;

// Indexed geometry drawn in place from its own GL buffers, with its program
// state, texture, blend function and its own cull-face and depth settings,
// which it applies around its draw and restores after. Consecutive commands
// of equal material id are drawn as a batch that binds texture, blend
// function and vertex layout once (the renderer decides when).
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;

    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // Always 3D; the depth is taken only when the flags ask for 3D. The
    // program state is not retained.
    void init(float globalOrder, GLuint textureId, GLProgramState* programState, const BlendFunc& blendType,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
              std::ptrdiff_t indexCount, const Mat4& modelView, uint32_t flags);

    void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
    bool isCullFaceEnabled() const { return _cullFaceEnabled; }
    void setCullFace(GLenum cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
    // Forces the depth write setting, also for transparent meshes.
    void setDepthWriteEnabled(bool enable);
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    // Transparent meshes are drawn alone, without depth writes unless forced.
    void setTransparent(bool value);
    // Rows of the joints' matrices, three per joint (not copied).
    void setMatrixPalette(const Vec4* matrixPalette) { _matrixPalette = matrixPalette; }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }

    // Hash of texture, program state, buffers and blend function; the issuing
    // mesh calls it when those change. The program state's address is part
    // of the key, so ids are equal only within one run of the program.
    void computeMaterialId(GLuint textureId, GLProgramState* programState, GLuint vertexBuffer, GLuint indexBuffer,
                       const BlendFunc& blendType);
    uint32_t getMaterialId() const { return _materialId; }

    // Called by the renderer.
    void beginBatch();
    void drawInBatch();
    void endBatch();
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    GLuint getVertexBuffer() const { return _vertexBuffer; }
    GLuint getIndexBuffer() const { return _indexBuffer; }
    bool isDepthWriteEnabled() const { return _depthWriteEnabled; }
    const Mat4& getModelView() const { return _mv; }

private:
    void buildVAO();
    void releaseVAO();
    void applyRenderState();
    void restoreRenderState();
    void setPerDrawUniforms();

    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::NO_BLEND;
    Vec4 _displayColor = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    const Vec4* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    uint32_t _materialId = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    std::ptrdiff_t _indexCount = 0;

    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    bool _forceDepthWrite = false;

    // The GL state found by the last application of the render state.
    bool _renderStateCullFaceEnabled = false;
    bool _renderStateDepthTest = false;
    GLboolean _renderStateDepthWrite = GL_FALSE;
    GLenum _renderStateCullFace = GL_BACK;

    Mat4 _mv;
};

}  // namespace tessel
