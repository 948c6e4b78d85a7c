#pragma once

#include <GLES2/gl2.h>

namespace tessel {

struct GLSurfaceFormat;

// The framebuffer a window's frames are drawn into: the device's pixel size,
// whatever the window's size, so that the game lays itself out as on the
// device; the window shows it scaled. A colour texture (RGBA8 or RGB565),
// a depth buffer with a stencil buffer when the format asks for one, and
// multisampling resolved into the texture where the GL offers it.
class FrameTarget {
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Needs a current context. `samples` 0 or 1 asks for no multisampling;
    // more are cut to what the GL allows. False (and a log line) when the
    // framebuffer cannot be completed.
    bool init(int width, int height, const GLSurfaceFormat& format, int samples);
    void destroy();

    void bind() const;
    // Tells the GL that depth and stencil need not outlive the frame, where
    // the discard extension exists.
    void discardDepthAndStencil() const;

    GLuint getFramebuffer() const { return _framebuffer; }
    GLuint getColorTexture() const { return _colorTexture; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getSamples() const { return _samples; }

    // Samples used for a request: the request cut to the GL's maximum; no
    // multisampling (0) for requests below 2 or a maximum below 2.
    static int samplesToUse(int requested, int maximum);

private:
    GLuint _framebuffer = 0;
    GLuint _colorTexture = 0;
    GLuint _depthBuffer = 0;
    int _width = 0;
    int _height = 0;
    int _samples = 0;
    bool _hasStencil = false;
    bool _canDiscard = false;
};

}  // namespace tessel
