/*
 * Records an atlas draw for the renderer and replays it later. init captures the program, blend,
 * atlas, model-view and the GL name of the atlas texture. execute binds these and draws every quad
 * of the atlas.
 */
#include "tessel/renderer/batch_command.h"

#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"

namespace tessel {

void BatchCommand::init(float globalOrder, GLProgram* program, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    Texture2D* texture = textureAtlas ? textureAtlas->getTexture() : nullptr;
    // The name is taken now, so execute binds the texture the atlas held at init; with no atlas or
    // no texture it is 0.
    _textureId = texture ? texture->getGLName() : 0;
    _program = program;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _modelView = modelViewTransform;
}

void BatchCommand::execute() const {
    if (!_program || !_textureAtlas) return;
    // An atlas of opaque white quads draws the same pixels with the
    // program's colourless twin, when it has one and no uniforms of its own.
    GLProgram* program = _program;
    if (Renderer::isUntintedShortcutEnabled() && _program->getUniforms().empty()) {
        GLProgram* untinted = GLProgramCache::untintedVariantOf(_program);
        if (untinted && _textureAtlas->hasOnlyUntintedQuads()) program = untinted;
    }
    // glUniform acts on the current program, so the program is made current before its built-in
    // uniforms are set.
    program->use();
    program->setBuiltinUniforms(_modelView);
    GLStateCache::bindTexture2D(_textureId);
    GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

}  // namespace tessel
