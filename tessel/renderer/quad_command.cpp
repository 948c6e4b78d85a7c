#include "tessel/renderer/quad_command.h"

#include <xxhash.h>

#include <array>
#include <cstdint>

#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_state_cache.h"

namespace tessel {

namespace {

void putLittleEndian32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

// The render reads a quad command's members before the copied model-view;
// they share one cache line when the command starts on one, as a sprite's does.
static_assert(sizeof(QuadCommand) <= 64 + sizeof(Mat4), "a quad command's members fit one cache line");

}  // namespace

QuadCommand::QuadCommand() { _type = Type::QUAD_COMMAND; }

void QuadCommand::init(float globalOrder, GLuint textureId, GLProgramState* programState,
                       const BlendFunc& blendType, const SpriteQuad* quads, std::ptrdiff_t quadCount,
                       const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _quads = quads;
    _quadCount = clampQuadCount(quadCount);
    _modelView = modelView;
    _referencedModelView = nullptr;
    initMaterial(textureId, programState, blendType);
}

void QuadCommand::setMaterial(GLuint textureId, GLProgramState* programState, const BlendFunc& blendType) {
    _textureId = textureId;
    _blendType = blendType;
    _glProgramState = programState;
    computeMaterialId();
}

void QuadCommand::computeMaterialId() {
    GLProgram* program = _glProgramState ? _glProgramState->getGLProgram() : nullptr;
    // A program with uniforms of its own may hold different values for each
    // command: such commands are never merged.
    if (program && !program->getUniforms().empty()) {
        _materialId = 0;
        return;
    }
    std::array<uint8_t, 16> key{};
    putLittleEndian32(&key[0], program ? program->getProgram() : 0);
    putLittleEndian32(&key[4], _textureId);
    putLittleEndian32(&key[8], _blendType.src);
    putLittleEndian32(&key[12], _blendType.dst);
    _materialId = XXH32(key.data(), key.size(), 0);
}

void QuadCommand::applyMaterial() const {
    GLStateCache::bindTexture2D(_textureId);
    GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) _glProgramState->apply(getModelView());
}

GLProgram* QuadCommand::getUntintedProgram() const {
    // Applying such a state is making its program current and setting the
    // built-in uniforms: the twin does the same.
    if (!_glProgramState || _glProgramState->getVertexAttribsFlags() != 0) return nullptr;
    const GLProgram* program = _glProgramState->getGLProgram();
    if (!program || !program->getUniforms().empty()) return nullptr;
    return GLProgramCache::untintedVariantOf(program);
}

void QuadCommand::applyUntintedMaterial(GLProgram* program) const {
    GLStateCache::bindTexture2D(_textureId);
    GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    program->use();
    program->setBuiltinUniforms(getModelView());
}

}  // namespace tessel
