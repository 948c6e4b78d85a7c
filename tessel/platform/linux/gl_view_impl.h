#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "tessel/core/gl_view.h"
#include "tessel/platform/linux/egl_context.h"

namespace tessel {

// The GL view on Linux. The headless form owns an OpenGL ES 2.0 context on
// an off-screen surface whose size is given at creation; it stands in for
// the device's view, so touches and typed text are injected through its
// entry points.
class GLViewImpl : public GLView {
public:
    // Colour formats of the surface.
    enum class PixelFormat { RGB565, RGBA8 };

    // Surface formats chosen from the GL context attributes. Each leaves its
    // default (RGB565, a 16-bit depth buffer) only for the attributes that
    // ask for more, and never returns to it.
    static PixelFormat pixelFormat;
    static GLenum depthFormat;
    static void chooseSurfaceFormats();
    // Back to the defaults (tests start from them).
    static void resetSurfaceFormats();

    // A view of `width` x `height` pixels; null when no context can be had.
    static GLViewImpl* createHeadless(const std::string& viewName, int width, int height);

    // Stops the frame driver and releases this view (the director's reference).
    void closeView() override;
    bool isReady() override { return _context.isValid(); }
    void swapBuffers() override { _context.swapBuffers(); }
    void setKeyboardShown(bool shown) override { _keyboardShown = shown; }
    bool isKeyboardShown() const { return _keyboardShown; }

    bool setContentScaleFactor(float scaleFactor) override;
    // One surface pixel per point.
    float getContentScaleFactor() const override { return 1.0f; }
    bool isDoubleScale() const override { return getContentScaleFactor() == 2.0f; }
    // The EGL context.
    void* getPlatformView() const override { return const_cast<EglContext*>(&_context); }

    bool makeCurrent() { return _context.makeCurrent(); }

    // Typed text and backward deletes, as the on-screen keyboard delivers
    // them: only while the keyboard is shown.
    void insertText(const std::string& text);
    void deleteBackward();

protected:
    GLViewImpl() = default;
    bool initHeadless(const std::string& viewName, int width, int height);

private:
    EglContext _context;
    bool _keyboardShown = false;
};

}  // namespace tessel
