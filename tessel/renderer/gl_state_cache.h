#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace tessel {

// Redundant GL state changes are costly on the target GPUs, so the engine
// changes the current program, the texture bound to each unit, the blend
// function, the vertex array object and the enabled attribute arrays only
// through these functions. Each remembers the value last set and skips the GL
// call when asked for the value already in force. Main (GL) thread only.
namespace GLStateCache {

// Texture units whose bindings are remembered. Higher units are bound
// straight through, uncached.
constexpr GLuint kMaxCachedTextureUnits = 16;

// Forgets the cached state (the director does this when it resets, after
// resetting its matrix stacks): the next use of any program, texture
// binding, blend pair, vertex array object or attribute mask reaches GL. The
// cached active texture unit is kept, as the GL context keeps it.
void invalidate();
// Forgets everything, the active texture unit too, without touching the
// director: the state of a new GL context. Tests start from it.
void reset();

void useProgram(GLuint program);
// Deletes the program; when it was current, no program is cached as current.
void deleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) is no blending at all: it disables GL_BLEND instead of
// setting the factors. Any other pair enables GL_BLEND and sets the factors.
void setBlendFunc(GLenum source, GLenum destination);

void bindTexture2D(GLuint texture);
void bindTexture2DOnUnit(GLuint unit, GLuint texture);
// The target is not remembered: a cube map and a 2D texture of the same name
// on one unit count as one binding.
void bindTextureOnUnit(GLuint unit, GLuint texture, GLenum target);
// Deletes the texture and forgets it on every unit that held it.
void deleteTexture(GLuint texture);

// Nothing when vertex array objects are not supported (Configuration).
void bindVAO(GLuint vao);
// Enables exactly the attribute arrays whose bit (1 << index) is set in the
// mask, for indices 0 to 15, on the default vertex array state: any bound
// vertex array object is unbound first.
void enableVertexAttribs(uint32_t flags);

// Called by the director after every projection change; nothing depends on it.
void markProjectionChanged();

}  // namespace GLStateCache
}  // namespace tessel
