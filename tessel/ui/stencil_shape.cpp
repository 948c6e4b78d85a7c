/*
 * Draws a node as a solid green rectangle covering its content size. draw only queues a custom
 * command holding the current transform. onDraw runs when the renderer executes that command; it
 * takes the uniform-color program from the cache and draws four client-side vertices as a triangle
 * fan.
 */
#include <GLES2/gl2.h>

#include <string>

#include <new>

#include "tessel/core/director.h"

#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"
#include "tessel/ui/internal/stencil_shape.h"

namespace tessel {
namespace ui {

namespace {
// Made once: the key is longer than a string keeps without allocating, and
// it is looked up every frame.
const std::string& uniformColorProgramKey() {
    static const std::string key = SHADER_NAME_POSITION_U_COLOR;
    return key;
}
}  // namespace

// Returns an autoreleased shape, or null if allocation or init fails.
StencilShape* StencilShape::create() {
    auto* shape = new (std::nothrow) StencilShape();
    if (shape && shape->init()) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

void StencilShape::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    // An empty or negative size queues nothing.
    if (_contentSize.width <= 0.0f || _contentSize.height <= 0.0f) return;
    // The transform is kept because onDraw runs later, when the queued command runs, not inside
    // draw.
    _drawTransform = transform;
    _command.init(_globalZOrder);
    _command.func = [this] { onDraw(); };
    renderer->addCommand(&_command);
}

void StencilShape::onDraw() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(uniformColorProgramKey());
    // Without the program, nothing is drawn.
    if (!program) return;
    program->use();
    program->setBuiltinUniforms(_drawTransform);
    const GLfloat green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    program->setUniform4fv(program->getUniformLocation("u_color"), green, 1);

    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const GLfloat vertices[] = {0, 0, w, 0, w, h, 0, h};
    // Unbinding the VAO and array buffer makes the pointer below read from the local vertices
    // array in client memory.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    // The four corners drawn as a fan give two triangles that fill the rectangle.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (Renderer* renderer = _director->getRenderer()) {
        // Counts the draw in the renderer's statistics.
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

}  // namespace ui
}  // namespace tessel
