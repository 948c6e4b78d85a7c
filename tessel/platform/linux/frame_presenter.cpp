/*
 * Shows a rendered frame texture in the window. FrameFit works out one scale and a centred
 * rectangle, and FramePresenter draws a viewport-filling textured quad into that rectangle on
 * framebuffer 0. init builds a two-shader program and a four-corner vertex buffer while a context
 * is current. draw saves the state that SavedState covers, clears the window black, draws through
 * the engine's state cache on texture unit 0 and attribute 0, then restores the saved state.
 */
#include "tessel/platform/linux/frame_presenter.h"

#include <algorithm>
#include <cmath>

#include "tessel/core/log.h"
#include "tessel/renderer/gl_state_cache.h"

namespace tessel {

namespace {

// This index is bound to a_position before linking, so no lookup is needed and SavedState knows
// exactly which attribute slot to save.
constexpr GLuint kPositionAttribute = 0;

// Corners from -1 to 1 map to texture coordinates from 0 to 1, so (-1,-1) samples (0,0). Row 0 of
// a GL-rendered texture lands at the bottom, and no flip is needed.
const char* const kVertexShader =
    "attribute vec2 a_position;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    v_texCoord = a_position * 0.5 + 0.5;\n"
    "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "}\n";

const char* const kFragmentShader =
    "precision mediump float;\n"
    "uniform sampler2D u_texture;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(u_texture, v_texCoord);\n"
    "}\n";

// On failure it returns 0 with the shader already deleted, so callers only test for 0. The info
// log is not read.
GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The GL state outside the engine's cache that presenting changes.
struct SavedState {
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat clearColor[4] = {0, 0, 0, 0};
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLint arrayBuffer = 0;
    // The buffer recorded for attribute 0 can differ from the current GL_ARRAY_BUFFER binding, so
    // both are kept.
    GLint attributeBuffer = 0;
    GLint attributeSize = 4;
    GLint attributeType = GL_FLOAT;
    GLint attributeNormalized = GL_FALSE;
    GLint attributeStride = 0;
    void* attributePointer = nullptr;
    GLboolean scissor = GL_FALSE;
    GLboolean depth = GL_FALSE;
    GLboolean stencil = GL_FALSE;
    GLboolean cull = GL_FALSE;

    void save() {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetVertexAttribiv(kPositionAttribute, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &attributeBuffer);
        glGetVertexAttribiv(kPositionAttribute, GL_VERTEX_ATTRIB_ARRAY_SIZE, &attributeSize);
        glGetVertexAttribiv(kPositionAttribute, GL_VERTEX_ATTRIB_ARRAY_TYPE, &attributeType);
        glGetVertexAttribiv(kPositionAttribute, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &attributeNormalized);
        glGetVertexAttribiv(kPositionAttribute, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &attributeStride);
        glGetVertexAttribPointerv(kPositionAttribute, GL_VERTEX_ATTRIB_ARRAY_POINTER, &attributePointer);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        depth = glIsEnabled(GL_DEPTH_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
    }

    static void enable(GLenum capability, GLboolean on) {
        if (on) {
            glEnable(capability);
        } else {
            glDisable(capability);
        }
    }

    void restore() const {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        // Attribute 0's own buffer is bound first because glVertexAttribPointer records whichever
        // buffer is bound. The general binding is put back afterwards. With a buffer of 0, the
        // saved pointer is a client address.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(attributeBuffer));
        glVertexAttribPointer(kPositionAttribute, attributeSize, static_cast<GLenum>(attributeType),
                              static_cast<GLboolean>(attributeNormalized), attributeStride, attributePointer);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        enable(GL_SCISSOR_TEST, scissor);
        enable(GL_DEPTH_TEST, depth);
        enable(GL_STENCIL_TEST, stencil);
        enable(GL_CULL_FACE, cull);
    }
};

}  // namespace

// Example: a 960x640 frame in a 1280x1024 window gives scale min(1.333, 1.6) = 1.333, size
// 1280x853, x 0 and y floor(171 / 2) = 85. Any non-positive size returns the default: scale 1 and
// an empty rectangle.
FrameFit FrameFit::of(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
    FrameFit fit;
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return fit;
    fit.scale = std::min(static_cast<float>(windowWidth) / static_cast<float>(frameWidth),
                         static_cast<float>(windowHeight) / static_cast<float>(frameHeight));
    fit.width = std::round(static_cast<float>(frameWidth) * fit.scale);
    fit.height = std::round(static_cast<float>(frameHeight) * fit.scale);
    fit.x = std::floor((static_cast<float>(windowWidth) - fit.width) / 2.0f);
    fit.y = std::floor((static_cast<float>(windowHeight) - fit.height) / 2.0f);
    return fit;
}

void FrameFit::toFrame(float windowX, float windowY, float& frameX, float& frameY) const {
    // Example: with the fit above, window point (640, 85) gives frame point (480, 0). A point in a
    // bar maps outside the frame. Scale is never 0, because of() keeps 1 for zero sizes.
    frameX = (windowX - x) / scale;
    frameY = (windowY - y) / scale;
}

FramePresenter::~FramePresenter() { destroy(); }

bool FramePresenter::init() {
    destroy();
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex && fragment) {
        _program = glCreateProgram();
        glAttachShader(_program, vertex);
        glAttachShader(_program, fragment);
        glBindAttribLocation(_program, kPositionAttribute, "a_position");
        glLinkProgram(_program);
        GLint linked = 0;
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(_program);
            _program = 0;
        }
    }
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    if (!_program) {
        log("GLViewImpl: the program that shows frames in the window does not build");
        return false;
    }
    // The sampler is set once, to the unit that draw binds. The program is switched outside the
    // cache, so the previous one is put back to keep the cache's record true.
    GLint previousProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glUseProgram(_program);
    glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);
    glUseProgram(static_cast<GLuint>(previousProgram));

    static const GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGenBuffers(1, &_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    return true;
}

void FramePresenter::destroy() {
    // Both handles are zeroed, so a second destroy, such as the destructor's after an explicit
    // call, does nothing.
    if (_program) GLStateCache::deleteProgram(_program);
    if (_buffer) glDeleteBuffers(1, &_buffer);
    _program = _buffer = 0;
}

void FramePresenter::draw(GLuint texture, const FrameFit& fit, int windowWidth, int windowHeight) {
    SavedState saved;
    saved.save();

    // Scissor, depth, stencil, culling or a colour mask could clip or hide the quad, so all are
    // reset. The whole window is cleared first so that the bars are black.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // GL's window origin is the bottom left.
    const float bottom = static_cast<float>(windowHeight) - fit.y - fit.height;
    // Example: a window height of 1024 with fit.y 85 and height 853 gives a bottom of 86. This
    // turns the top-left offset into GL's bottom-left one.
    glViewport(static_cast<GLint>(fit.x), static_cast<GLint>(bottom), static_cast<GLsizei>(fit.width),
               static_cast<GLsizei>(fit.height));
    GLStateCache::useProgram(_program);
    GLStateCache::bindTexture2DOnUnit(0, texture);
    // GL_ONE, GL_ZERO copies the texture unchanged, whatever blend function the engine left.
    GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);
    GLStateCache::bindVAO(0);
    GLStateCache::enableVertexAttribs(1u << kPositionAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    saved.restore();
}

}  // namespace tessel
