/*
 * Makes an off-screen OpenGL ES 2.0 context on a pbuffer surface. It uses Mesa's surfaceless EGL
 * platform where it is offered, else the default display. init picks a configuration with at least
 * the asked sizes, records the sizes the chosen one really has, and makes the context current.
 * destroy undoes all of it and can be called at any time.
 */
#include "tessel/platform/linux/egl_context.h"

#include <EGL/eglext.h>

#include <cstring>

#include "tessel/core/log.h"

namespace tessel {

namespace {

EGLDisplay openSurfacelessDisplay() {
    // Client extensions are queried with no display. A null answer means none are listed.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless") &&
        getPlatformDisplay) {
        EGLDisplay display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) return display;
    }
    // The fallback is the default display.
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

int configAttrib(EGLDisplay display, EGLConfig config, EGLint name) {
    EGLint value = 0;
    // A failed query leaves value at 0.
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

}  // namespace

EglContext::~EglContext() { destroy(); }

bool EglContext::init(int width, int height, const GLSurfaceFormat& format) {
    // Calling init again first releases whatever an earlier init built.
    destroy();
    _display = openSurfacelessDisplay();
    if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr)) {
        log("EGL: no display could be initialised");
        _display = EGL_NO_DISPLAY;
        return false;
    }
    // The API must be bound before the context is created, so that it becomes an ES context.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, format.redBits,
        EGL_GREEN_SIZE, format.greenBits,
        EGL_BLUE_SIZE, format.blueBits,
        EGL_ALPHA_SIZE, format.alphaBits,
        EGL_DEPTH_SIZE, format.depthBits,
        EGL_STENCIL_SIZE, format.stencilBits,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The sizes act as minimums, and only one matching configuration is taken.
    if (!eglChooseConfig(_display, configAttribs, &config, 1, &count) || count < 1) {
        log("EGL: no configuration with the asked colour, depth and stencil sizes");
        destroy();
        return false;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    _surface = eglCreatePbufferSurface(_display, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, contextAttribs);
    // Either failure tears everything down, including whichever half was created.
    if (_surface == EGL_NO_SURFACE || _context == EGL_NO_CONTEXT) {
        log("EGL: surface or context creation failed (0x%x)", eglGetError());
        destroy();
        return false;
    }
    _width = width;
    _height = height;
    // The chosen configuration may give more bits than were asked, so the real sizes are read
    // back.
    _actual.redBits = configAttrib(_display, config, EGL_RED_SIZE);
    _actual.greenBits = configAttrib(_display, config, EGL_GREEN_SIZE);
    _actual.blueBits = configAttrib(_display, config, EGL_BLUE_SIZE);
    _actual.alphaBits = configAttrib(_display, config, EGL_ALPHA_SIZE);
    _actual.depthBits = configAttrib(_display, config, EGL_DEPTH_SIZE);
    _actual.stencilBits = configAttrib(_display, config, EGL_STENCIL_SIZE);
    if (!makeCurrent()) {
        destroy();
        return false;
    }
    return true;
}

bool EglContext::makeCurrent() {
    if (!isValid()) return false;
    return eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE;
}

bool EglContext::swapBuffers() {
    if (!isValid()) return false;
    return eglSwapBuffers(_display, _surface) == EGL_TRUE;
}

void EglContext::destroy() {
    if (_display == EGL_NO_DISPLAY) return;
    // The context is unbound before anything is destroyed, so that a current context is not left
    // pointing at freed objects.
    eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_context != EGL_NO_CONTEXT) eglDestroyContext(_display, _context);
    if (_surface != EGL_NO_SURFACE) eglDestroySurface(_display, _surface);
    eglTerminate(_display);
    _context = EGL_NO_CONTEXT;
    _surface = EGL_NO_SURFACE;
    _display = EGL_NO_DISPLAY;
    _width = _height = 0;
}

}  // namespace tessel
