#pragma once

#include <string>

#include "tessel/math/rect.h"
#include "tessel/platform/linux/egl_context.h"
#include "tessel/platform/linux/frame_presenter.h"
#include "tessel/platform/linux/frame_target.h"

struct SDL_Window;

namespace tessel {

// A desktop window with an OpenGL ES 2.0 context. Frames are drawn at the
// device's pixel size into a frame target and shown scaled to fit the
// window, which opens as large as the screen allows (never above the frame's
// size) and may be resized.
class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens the window and leaves its context current with the frame
    // target bound. On failure `error` says why (no display, no GLES2).
    bool open(const std::string& title, int frameWidth, int frameHeight, const GLSurfaceFormat& format,
              int samples, std::string& error);
    void close();

    bool isOpen() const { return _context != nullptr; }
    bool makeCurrent();
    // Shows the frame in the window and binds the frame target again.
    void present();
    // The first half of present: draws the frame, scaled to fit, into the
    // window's own framebuffer, without swapping it to the screen.
    void drawToWindow();

    SDL_Window* getWindow() const { return _window; }
    unsigned getWindowId() const;
    const FrameTarget& getFrameTarget() const { return _target; }
    // The window's drawable size in pixels and the frame's place in it.
    int getDrawableWidth() const { return _drawableWidth; }
    int getDrawableHeight() const { return _drawableHeight; }
    const FrameFit& getFit() const { return _fit; }
    // After the window changed size.
    void updateFit();
    // A point in window coordinates (as SDL's events give it) as a frame
    // pixel, origin top left.
    void windowToFrame(float windowX, float windowY, float& frameX, float& frameY) const;
    // A rectangle of frame pixels in window coordinates (both origin top left).
    Rect frameToWindow(const Rect& frameRect) const;
    // Tells the input method where the caret is (a rectangle in frame pixels,
    // origin top left), so that its own window sits beside it.
    void setTextInputRect(const Rect& frameRect) const;

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    FrameTarget _target;
    FramePresenter _presenter;
    FrameFit _fit;
    int _drawableWidth = 0;
    int _drawableHeight = 0;
};

}  // namespace tessel
