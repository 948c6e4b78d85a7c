#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

#include "tessel/math/blend_func.h"
#include "tessel/renderer/render_command.h"
#include "tessel/renderer/sprite_types.h"

namespace tessel {

class GLProgram;
class GLProgramState;

// Draws a run of quads that the issuing node owns. The renderer copies the
// quads into its shared vertex array (transformed to world space) and draws
// neighbouring commands of equal non-zero material id with one call.
class QuadCommand : public RenderCommand {
public:

    QuadCommand();

    // Called by the issuing node every frame. The material id is recomputed
    // only when the texture, the blend function or the program state changed.
    // Neither the quads nor the program state are retained: they must stay
    // alive until the frame's render.
    void init(float globalOrder, GLuint textureId, GLProgramState* programState, const BlendFunc& blendType,
              const SpriteQuad* quads, std::ptrdiff_t quadCount, const Mat4& modelView, uint32_t flags);
    // As init, but the command refers to the model-view instead of copying
    // it: for a matrix that stays as it is until the frame's render, such as
    // the issuing node's own model-view, which saves a copy per command.
    // Inline, and a node issuing last frame's values writes nothing.
    void initReferencingModelView(float globalOrder, GLuint textureId, GLProgramState* programState,
                                  const BlendFunc& blendType, const SpriteQuad* quads, std::ptrdiff_t quadCount,
                                  const Mat4& modelView, uint32_t flags) {
        RenderCommand::init(globalOrder, modelView, flags);
        assignIfChanged(&_quads, quads);
        assignIfChanged(&_quadCount, clampQuadCount(quadCount));
        assignIfChanged(&_referencedModelView, &modelView);
        initMaterial(textureId, programState, blendType);
    }

    // Binds the texture, sets the blend function and applies the program
    // state with the command's model-view.
    void applyMaterial() const;

    // The program that draws the command's quads the same way when all of
    // them are opaque white: the colourless twin of its built-in program.
    // Null when the program state has more to apply than its program (user
    // uniforms, attributes of its own) or its program has no twin.
    GLProgram* getUntintedProgram() const;
    // As applyMaterial, with that twin in place of the program state.
    void applyUntintedMaterial(GLProgram* program) const;

    uint32_t getMaterialId() const { return _materialId; }
    GLuint getTextureId() const { return _textureId; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const SpriteQuad* getQuads() const { return _quads; }
    std::ptrdiff_t getQuadCount() const { return _quadCount; }
    const Mat4& getModelView() const { return _referencedModelView ? *_referencedModelView : _modelView; }

private:
    // 0 (never merged) when the program has uniforms of its own; otherwise a
    // hash of program, texture and blend factors.
    void computeMaterialId();
    void initMaterial(GLuint textureId, GLProgramState* programState, const BlendFunc& blendType) {
        if (_textureId == textureId && _blendType == blendType && _glProgramState == programState) return;
        setMaterial(textureId, programState, blendType);
    }
    void setMaterial(GLuint textureId, GLProgramState* programState, const BlendFunc& blendType);
    // Counts beyond 32 bits are clamped: no buffer holds that many quads.
    static int32_t clampQuadCount(std::ptrdiff_t quadCount) {
        if (quadCount > INT32_MAX) return INT32_MAX;
        if (quadCount < INT32_MIN) return INT32_MIN;
        return static_cast<int32_t>(quadCount);
    }

    // Everything but the copied model-view fits the command's first 64
    // bytes: what the render reads and what init compares.
    uint32_t _materialId = 0;
    GLuint _textureId = 0;
    int32_t _quadCount = 0;  // clamped to 32 bits: no buffer holds more quads
    const SpriteQuad* _quads = nullptr;
    const Mat4* _referencedModelView = nullptr;  // or the copy below
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::NO_BLEND;
    Mat4 _modelView;
};

}  // namespace tessel
