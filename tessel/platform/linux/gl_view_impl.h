#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "tessel/core/gl_view.h"
#include "tessel/platform/linux/egl_context.h"
#include "tessel/platform/linux/frame_throttle.h"

union SDL_Event;

namespace tessel {

class SdlWindow;

// The GL view on Linux, in two forms of one frame size in pixels. The
// headless form owns an OpenGL ES 2.0 context on an off-screen surface; it
// stands in for the device's view, so touches and typed text are injected
// through its entry points. The window form is a desktop window (SDL2) whose
// frames are drawn at that size and shown scaled to fit: the left mouse
// button is one finger, touch-screen fingers are several, typed text goes to
// the input method, and focus, minimising, resizing and closing reach the
// application.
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
    // A window titled `viewName` whose frames are `width` x `height` pixels,
    // multisampled with up to `samples` samples when asked (2 or more) and
    // available. Null when no window can be opened; `error` then says why.
    static GLViewImpl* createWindow(const std::string& viewName, int width, int height, int samples,
                                    std::string& error);

    ~GLViewImpl() override;

    // Stops the frame driver and releases this view (the director's reference).
    void closeView() override;
    bool isReady() override;
    void swapBuffers() override;
    // Shows or hides the keyboard: typed text reaches the attached input
    // delegate only while it is shown. A change raises the keyboard's will
    // and did notifications (no keyboard covers the window: both rectangles
    // are empty).
    void setKeyboardShown(bool shown) override;
    bool isKeyboardShown() const { return _keyboardShown; }

    // The window's events since the last call: touches, text, focus, size,
    // minimising and close requests.
    void pollEvents() override;
    // After the window was asked to close.
    bool shouldClose() override { return _shouldClose; }
    // While the window is minimised no frame is shown: the frame driver
    // waits in waitForEvents instead.
    bool isMinimized() const { return _minimized; }
    // Sleeps until an event arrives or `milliseconds` pass, then handles the
    // events. Sleeps the whole time when there is no window.
    void waitForEvents(int milliseconds);
    // Handles one window event (pollEvents calls it for each).
    void handleEvent(const SDL_Event& event);
    // The view loses or gets back the focus: the window's focus events, and
    // the headless view's stand-ins for the device's. The first loss after a
    // gain cancels the touches held, calls the application's background hook
    // and posts the will-resign-active notice; the first gain after a loss
    // calls its foreground hook and posts the did-become-active notice.
    void handleFocusLost();
    void handleFocusGained();

    bool isWindow() const { return _window != nullptr; }
    SdlWindow* getWindow() const { return _window.get(); }

    bool setContentScaleFactor(float scaleFactor) override;
    // One surface pixel per point.
    float getContentScaleFactor() const override { return 1.0f; }
    bool isDoubleScale() const override { return getContentScaleFactor() == 2.0f; }
    // The EGL context of the headless form, the SdlWindow of the window form.
    void* getPlatformView() const override;

    bool makeCurrent();

    // Typed text and backward deletes, as the on-screen keyboard delivers
    // them: only while the keyboard is shown. Both drop the marked text.
    void insertText(const std::string& text);
    void deleteBackward();
    // An input method's composition in progress ("marked" text): held, not
    // sent, until unmarkText commits it to the attached delegate. Setting
    // an empty text drops it; showing the keyboard starts without one.
    void setMarkedText(const std::string& text);
    void unmarkText();
    const std::string& getMarkedText() const { return _markedText; }
    // Where an input method puts its own window: the attached text field's
    // box when the delegate is a node, else a line at the bottom of the
    // frame (above a keyboard that covers nothing). Frame pixels, origin top
    // left; empty while the keyboard is hidden.
    const Rect& getCaretRect() const { return _caretRect; }

protected:
    GLViewImpl();
    bool initHeadless(const std::string& viewName, int width, int height);
    bool initWindow(const std::string& viewName, int width, int height, int samples, std::string& error);

private:
    static GLSurfaceFormat chosenSurfaceFormat();
    void handleMouse(const SDL_Event& event);
    void handleFinger(const SDL_Event& event);
    void handleWindowEvent(const SDL_Event& event);
    void touch(int phase, intptr_t id, float frameX, float frameY);
    Rect caretOfAttachedDelegate() const;

    EglContext _context;
    std::unique_ptr<SdlWindow> _window;
    // Declared after the context and window, so it goes before them.
    FrameThrottle _throttle;
    bool _keyboardShown = false;
    std::string _markedText;
    Rect _caretRect;
    bool _shouldClose = false;
    bool _minimized = false;
    bool _mouseDown = false;
    float _mouseX = 0.0f;  // the mouse finger's last point in frame pixels
    float _mouseY = 0.0f;
    bool _inBackground = false;
    // Touch-screen fingers down, with their last points in frame pixels:
    // cancelled when the window loses focus, as the mouse's press is.
    struct FingerDown {
        intptr_t id;
        float x;
        float y;
    };
    std::vector<FingerDown> _fingersDown;
};

}  // namespace tessel
