/*
 * Defines the ES 2.0 extension functions the engine calls and forwards each one to the driver's
 * own entry point. Each function keeps its pointer in a function-local static that EGL fills on
 * the first call. So the lookup, and any log line about a missing entry, happens once per
 * function.
 */
#include "tessel/renderer/gl_extensions.h"

#include <EGL/egl.h>

#include "tessel/core/log.h"

namespace {

// The driver's entry point for `name`, looked up once; null (and one log
// line) when the driver has none.
template <typename Function>
Function driverEntryPoint(const char* name) {
    auto function = reinterpret_cast<Function>(eglGetProcAddress(name));
    if (!function) tessel::log("GL: the driver has no entry point %s", name);
    return function;
}

}  // namespace

extern "C" {

void GL_APIENTRY glGenVertexArraysOES(GLsizei n, GLuint* arrays) {
    static const auto real = driverEntryPoint<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
    // With no driver entry point the call does nothing; glMapBufferOES then returns null and
    // glUnmapBufferOES returns GL_FALSE.
    if (real) real(n, arrays);
}

void GL_APIENTRY glBindVertexArrayOES(GLuint array) {
    static const auto real = driverEntryPoint<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
    if (real) real(array);
}

void GL_APIENTRY glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
    static const auto real =
        driverEntryPoint<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
    if (real) real(n, arrays);
}

void* GL_APIENTRY glMapBufferOES(GLenum target, GLenum access) {
    static const auto real = driverEntryPoint<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
    return real ? real(target, access) : nullptr;
}

GLboolean GL_APIENTRY glUnmapBufferOES(GLenum target) {
    static const auto real = driverEntryPoint<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
    return real ? real(target) : GL_FALSE;
}

}  // extern "C"
