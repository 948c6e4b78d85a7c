#pragma once

#include <GLES2/gl2.h>

#include "tessel/math/blend_func.h"
#include "tessel/renderer/render_command.h"

namespace tessel {

class GLProgram;
class TextureAtlas;

// Draws every quad of a texture atlas with one call, in place (the quads are
// not copied into the renderer's array).
class BatchCommand : public RenderCommand {
public:
    BatchCommand() { _type = Type::BATCH_COMMAND; }

    // Neither the program nor the atlas is retained.
    void init(float globalOrder, GLProgram* program, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);

    // Program, built-in uniforms with the command's model-view, texture,
    // blend function, then the atlas's quads.
    void execute() const;

    GLuint getTextureId() const { return _textureId; }
    GLProgram* getGLProgram() const { return _program; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _modelView; }

private:
    GLuint _textureId = 0;
    GLProgram* _program = nullptr;
    BlendFunc _blendType = BlendFunc::NO_BLEND;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _modelView;
};

}  // namespace tessel
