#pragma once

#include <GLES2/gl2.h>

namespace tessel {

// Where a frame of one size lands in a window of another: scaled by one
// factor to fit whole, centred, black bars on the sides that are left.
struct FrameFit {
    float scale = 1.0f;
    float x = 0.0f;  // the frame's left edge in the window's pixels
    float y = 0.0f;  // the frame's top edge in the window's pixels
    float width = 0.0f;
    float height = 0.0f;

    static FrameFit of(int frameWidth, int frameHeight, int windowWidth, int windowHeight);
    // A window pixel (origin top left) as a frame pixel (origin top left).
    void toFrame(float windowX, float windowY, float& frameX, float& frameY) const;
};

// Draws a frame's colour texture into the window's own framebuffer, scaled
// to fit. The engine's GL state is left as it was found: the cached
// program, texture, blending and attribute arrays go through the engine's
// state cache, the rest is saved and put back.
class FramePresenter {
public:
    FramePresenter() = default;
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Needs a current context.
    bool init();
    void destroy();
    // Binds framebuffer 0, clears it black and draws the texture at `fit`;
    // the caller binds its own framebuffer again.
    void draw(GLuint texture, const FrameFit& fit, int windowWidth, int windowHeight);

private:
    GLuint _program = 0;
    GLuint _buffer = 0;
};

}  // namespace tessel
