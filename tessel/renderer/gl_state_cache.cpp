/*
 * Keeps the GL state last set in file-level globals and skips any GL call that would set the same
 * value again. This covers the current program, the texture on each unit, the blend pair, the
 * active unit, the bound vertex array object and the enabled attribute arrays. kUnknown marks a
 * value that must go to GL on the next request; forgetBindings sets it during invalidate or reset.
 * Deleting a program or texture clears any cache entry naming it, so a reused name is bound again.
 */
#include "tessel/renderer/gl_state_cache.h"

#include <array>

#include "tessel/core/configuration.h"
#include "tessel/renderer/gl_extensions.h"

namespace tessel {
namespace GLStateCache {

namespace {

// Marks a cached value that is not known: the next request reaches GL.
constexpr GLint kUnknown = -1;
constexpr GLint kUnknownVAO = -1;
constexpr int kAttribArrayCount = 16;

GLint g_currentProgram = kUnknown;
// Every unit starts unknown, so the first bind on each unit reaches GL.
std::array<GLint, kMaxCachedTextureUnits> g_boundTextures = [] {
    std::array<GLint, kMaxCachedTextureUnits> units{};
    units.fill(kUnknown);
    return units;
}();
GLint g_blendSource = kUnknown;
GLint g_blendDestination = kUnknown;
GLint g_activeTextureUnit = kUnknown;
uint32_t g_enabledAttribs = 0;
// False after invalidate: GL may still have arrays enabled that the mask no
// longer records, so the next mask is applied to every index.
bool g_enabledAttribsKnown = true;
GLint g_boundVAO = 0;

bool vertexArrayObjectsSupported() { return Configuration::getInstance()->supportsShareableVAO(); }

void forgetBindings() {
    g_enabledAttribs = 0;
    g_enabledAttribsKnown = false;
    g_currentProgram = kUnknown;
    g_boundTextures.fill(kUnknown);
    g_blendSource = kUnknown;
    g_blendDestination = kUnknown;
    g_boundVAO = kUnknownVAO;
}

void activateTextureUnit(GLuint unit) {
    const GLint unitEnum = static_cast<GLint>(GL_TEXTURE0 + unit);
    // The unit is stored as its GL enum, so unit 1 is cached as GL_TEXTURE0 + 1.
    if (g_activeTextureUnit == unitEnum) return;
    g_activeTextureUnit = unitEnum;
    glActiveTexture(GL_TEXTURE0 + unit);
}

}  // namespace

void invalidate() {
    // The director resets its matrix stacks itself when it invalidates, so
    // invalidating never creates a director.
    forgetBindings();
}

void reset() {
    forgetBindings();
    g_activeTextureUnit = kUnknown;
}

void useProgram(GLuint program) {
    if (static_cast<GLint>(program) == g_currentProgram) return;
    g_currentProgram = static_cast<GLint>(program);
    glUseProgram(program);
}

void deleteProgram(GLuint program) {
    // Otherwise the cache would keep the deleted name as current, and a new program that GL gives
    // the same name would never be made current.
    if (static_cast<GLint>(program) == g_currentProgram) g_currentProgram = kUnknown;
    glDeleteProgram(program);
}

void setBlendFunc(GLenum source, GLenum destination) {
    if (static_cast<GLint>(source) == g_blendSource &&
        static_cast<GLint>(destination) == g_blendDestination) {
        return;
    }
    g_blendSource = static_cast<GLint>(source);
    g_blendDestination = static_cast<GLint>(destination);
    // The pair is cached before this branch, so repeating (GL_ONE, GL_ZERO) makes no further GL
    // call.
    if (source == GL_ONE && destination == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(source, destination);
    }
}

void bindTexture2D(GLuint texture) { bindTexture2DOnUnit(0, texture); }

void bindTexture2DOnUnit(GLuint unit, GLuint texture) {
    bindTextureOnUnit(unit, texture, GL_TEXTURE_2D);
}

void bindTextureOnUnit(GLuint unit, GLuint texture, GLenum target) {
    // Units from 16 up are not cached: each call for them activates the unit and binds.
    if (unit < kMaxCachedTextureUnits) {
        if (g_boundTextures[unit] == static_cast<GLint>(texture)) return;
        g_boundTextures[unit] = static_cast<GLint>(texture);
    }
    activateTextureUnit(unit);
    glBindTexture(target, texture);
}

void deleteTexture(GLuint texture) {
    for (GLint& bound : g_boundTextures) {
        if (bound == static_cast<GLint>(texture)) bound = kUnknown;
    }
    glDeleteTextures(1, &texture);
}

void bindVAO(GLuint vao) {
    if (!vertexArrayObjectsSupported()) return;
    if (g_boundVAO == static_cast<GLint>(vao)) return;
    g_boundVAO = static_cast<GLint>(vao);
    glBindVertexArrayOES(vao);
}

void enableVertexAttribs(uint32_t flags) {
    // Enabling arrays acts on whichever vertex array object is bound, so the default one is bound
    // first.
    bindVAO(0);
    for (int index = 0; index < kAttribArrayCount; ++index) {
        const uint32_t bit = 1u << index;
        const bool wanted = (flags & bit) != 0;
        const bool enabled = (g_enabledAttribs & bit) != 0;
        // After an invalidate, every index from 0 to 15 gets an explicit enable or disable, since
        // GL's real state is not known.
        if (g_enabledAttribsKnown && wanted == enabled) continue;
        if (wanted) {
            glEnableVertexAttribArray(index);
        } else {
            glDisableVertexAttribArray(index);
        }
    }
    g_enabledAttribs = flags;
    g_enabledAttribsKnown = true;
}

void markProjectionChanged() {}

}  // namespace GLStateCache
}  // namespace tessel
