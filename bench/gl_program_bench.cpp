// Uniform uploads through a program's value cache, and a program state
// applied frame after frame, on Mesa's off-screen OpenGL ES 2.0.
#include <benchmark/benchmark.h>

#include "tessel/core/autorelease_pool.h"
#include "tessel/math/mat4.h"
#include "tessel/platform/linux/egl_context.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"

namespace {

using namespace tessel;

// A context and the built-in programs for one benchmark.
struct GLSetup {
    EglContext context;
    bool ok = context.init(16, 16);
    GLSetup() { GLStateCache::reset(); }
    ~GLSetup() {
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        AutoreleasePoolStack::destroyInstance();
        GLStateCache::reset();
    }
};

GLProgram* spriteProgram() {
    return GLProgramCache::getInstance()->getGLProgram(SHADER_NAME_POSITION_TEXTURE_COLOR);
}

// The same matrix every time: a comparison, no GL call.
void BM_SetUnchangedMatrix(benchmark::State& state) {
    GLSetup gl;
    if (!gl.ok) return state.SkipWithError("no GL context");
    GLProgram* program = spriteProgram();
    program->use();
    const GLint location = program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX);
    Mat4 matrix;
    for (auto _ : state) program->setUniformMatrix4fv(location, matrix.m, 1);
}
BENCHMARK(BM_SetUnchangedMatrix);

// A new matrix every time: the comparison, the copy and the GL upload.
void BM_SetChangingMatrix(benchmark::State& state) {
    GLSetup gl;
    if (!gl.ok) return state.SkipWithError("no GL context");
    GLProgram* program = spriteProgram();
    program->use();
    const GLint location = program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX);
    Mat4 matrix;
    for (auto _ : state) {
        matrix.m[12] += 1.0f;
        program->setUniformMatrix4fv(location, matrix.m, 1);
    }
}
BENCHMARK(BM_SetChangingMatrix);

// A sprite's shared state applied with an unchanged model-view, as each
// quad batch of a still frame does.
void BM_ApplySpriteState(benchmark::State& state) {
    GLSetup gl;
    if (!gl.ok) return state.SkipWithError("no GL context");
    GLProgramState* programState = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR);
    static const float vertices[4 * 6] = {};
    programState->setVertexAttribPointer(ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 24, vertices);
    programState->setVertexAttribPointer(ATTRIBUTE_NAME_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, vertices + 3);
    programState->setVertexAttribPointer(ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 24, vertices + 4);
    const Mat4 modelView;
    for (auto _ : state) programState->apply(modelView);
}
BENCHMARK(BM_ApplySpriteState);

}  // namespace
