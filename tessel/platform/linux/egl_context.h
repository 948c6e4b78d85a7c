#pragma once

#include <EGL/egl.h>

namespace tessel {

// Colour, depth and stencil sizes asked of a GL surface.
struct GLSurfaceFormat {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

// An OpenGL ES 2.0 context on an off-screen pbuffer of Mesa's surfaceless
// platform: what tests and headless runs draw into. Not copyable; the
// context, surface and display are released with the object.
class EglContext {
public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Creates the display, surface and context and makes them current.
    bool init(int width, int height, const GLSurfaceFormat& format = {});
    bool makeCurrent();
    bool swapBuffers();
    void destroy();

    bool isValid() const { return _context != EGL_NO_CONTEXT; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // What the chosen configuration really has.
    const GLSurfaceFormat& getFormat() const { return _actual; }

private:
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLSurface _surface = EGL_NO_SURFACE;
    EGLContext _context = EGL_NO_CONTEXT;
    int _width = 0;
    int _height = 0;
    GLSurfaceFormat _actual;
};

}  // namespace tessel
