#pragma once

#include <cstdint>
#include <string>

#include "tessel/core/ref.h"
#include "tessel/math/rect.h"
#include "tessel/math/size.h"
#include "tessel/math/vec2.h"

namespace tessel {

// How the design resolution is fitted to the surface.
enum class ResolutionPolicy : int {
    EXACT_FIT = 0,     // both axes stretched independently; the whole surface is used
    NO_BORDER = 1,     // one scale, the larger: the surface is filled, an axis is cropped
    SHOW_ALL = 2,      // one scale, the smaller: everything shows, with borders
    FIXED_HEIGHT = 3,  // the height fits; the design width follows the surface
    FIXED_WIDTH = 4,   // the width fits; the design height follows the surface
    UNKNOWN = 5,       // not set yet
};

// Colour, depth and stencil bits asked of the drawing surface.
struct GLContextAttributes {
    int redBits = 5;
    int greenBits = 6;
    int blueBits = 5;
    int alphaBits = 0;
    int depthBits = 16;
    int stencilBits = 0;
};

// The engine-side half of the drawing surface: fits the game's design
// resolution to the surface's pixels, sets viewport and scissor in design
// points, and turns the platform's touches into touch events. A platform
// subclass owns the real surface and its GL context.
class GLView : public Ref {
public:
    // The number of touches followed at once; a finger beyond it is dropped.
    static constexpr int kMaxTouches = 15;

    ~GLView() override;

    virtual void closeView() = 0;
    virtual bool isReady() = 0;
    virtual void swapBuffers() = 0;
    // Shows or hides the on-screen keyboard.
    virtual void setKeyboardShown(bool shown) = 0;
    virtual bool shouldClose() { return false; }
    virtual void pollInputEvents() { pollEvents(); }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Sets the frame size and the design resolution size alike; nothing is
    // recomputed.
    virtual void setFrameSize(float width, float height);

    // Desktop-window knobs with no effect on this platform.
    virtual void setFrameZoomFactor(float /*zoomFactor*/) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool /*isVisible*/) {}
    virtual int getRetinaFactor() const { return 1; }

    virtual bool setContentScaleFactor(float /*scaleFactor*/) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isDoubleScale() const { return false; }
    // The platform's own view object, if any.
    virtual void* getPlatformView() const { return nullptr; }

    // The part of the design area that shows on the surface.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // Ignored when either dimension is 0.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }
    const std::string& getViewName() const { return _viewName; }

    // Touch entry points: `num` touches with the platform's identifiers and
    // their points in surface pixels, origin top left.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);

    // Where the design area lands on the surface, in pixels.
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    static void setGLContextAttrs(const GLContextAttributes& glContextAttrs);
    static const GLContextAttributes& getGLContextAttrs();

    // Drops every live touch without sending events; the touch slots are
    // shared by all views for the life of the process.
    static void resetTouches();

protected:
    GLView() = default;

    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(int eventCode, int num, const intptr_t ids[], const float xs[],
                                    const float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

}  // namespace tessel
