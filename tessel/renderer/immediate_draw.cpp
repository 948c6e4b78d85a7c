/*
 * Draws debug polylines at once with one shared uniform-colour program. lazyInit looks the program
 * up in the program cache once and keeps it retained, together with its uniform locations.
 * drawPoly uses that program on every call. free lets it go and clears the flag, so the next draw
 * looks it up again.
 */
#include "tessel/renderer/immediate_draw.h"

#include "tessel/core/director.h"
#include "tessel/math/color.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {
namespace ImmediateDraw {

namespace {

bool g_initialized = false;
GLProgram* g_program = nullptr;
GLint g_colorLocation = -1;
GLint g_pointSizeLocation = -1;
// Nothing changes it: lines are white.
const ColorRGBAFloat g_color(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

void lazyInit() {
    if (g_initialized) return;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(SHADER_NAME_POSITION_U_COLOR);
    // When the cache has no such program, the flag stays false, so the lookup is tried again on
    // the next draw.
    if (!program) return;
    setRetained(g_program, program);
    g_colorLocation = g_program->getUniformLocation("u_color");
    g_pointSizeLocation = g_program->getUniformLocation("u_pointSize");
    g_initialized = true;
}

void drawPoly(const Vec2* points, unsigned int count, bool closed) {
    lazyInit();
    // A failed lookup, a null array or zero points returns before any GL state is touched.
    if (!g_program || !points || count == 0) return;
    Director* director = Director::getInstance();
    g_program->use();
    g_program->setBuiltinUniforms();
    const GLfloat color[4] = {g_color.r, g_color.g, g_color.b, g_color.a};
    g_program->setUniform4fv(g_colorLocation, color, 1);
    GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    // Two floats per point, tightly packed (stride 0), read from the caller's array, which must
    // hold count Vec2s.
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, 0, static_cast<GLsizei>(count));
    if (Renderer* renderer = director->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
}

void free() {
    safeReleaseNull(g_program);
    g_colorLocation = -1;
    g_pointSizeLocation = -1;
    g_initialized = false;
}

}  // namespace ImmediateDraw
}  // namespace tessel
