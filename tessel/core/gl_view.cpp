/*
 * Fits a design resolution to the surface's pixels and turns platform touch calls into touch
 * events sent through the director's event dispatcher. updateDesignResolutionSize derives two
 * scales and a viewport rectangle from the screen size, design size and policy, and the viewport,
 * scissor and touch conversions all go through those values. Touches live in one slot table shared
 * by every view. Begin creates a touch in the lowest free slot and move updates it; end or cancel
 * frees the slot and releases the touch after dispatch, and resetTouches empties the table without
 * events.
 */
#include "tessel/core/gl_view.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_touch.h"
#include "tessel/core/touch.h"

namespace tessel {

namespace {

// One set of attributes for the process, shared by every view through the static setter and
// getter.
GLContextAttributes g_glContextAttrs;

// The touch slots, shared by every view. A slot is in use exactly when its
// bit is set; it then holds one reference of its touch and the platform
// identifier that maps to it.
struct TouchSlots {
    std::array<Touch*, GLView::kMaxTouches> touches{};
    // A freed slot keeps its old identifier; find checks the slot's bit first, so a stale
    // identifier never matches.
    std::array<intptr_t, GLView::kMaxTouches> platformIds{};
    // Bit n marks slot n; with kMaxTouches at 15 every bit fits in the 32-bit mask.
    uint32_t usedBits = 0;

    bool isUsed(int slot) const { return (usedBits & (1u << slot)) != 0; }

    int find(intptr_t platformId) const {
        for (int slot = 0; slot < GLView::kMaxTouches; ++slot) {
            if (isUsed(slot) && platformIds[slot] == platformId) return slot;
        }
        return -1;
    }

    // Lowest first: with slots 0 and 2 taken, a new finger gets slot 1.
    int lowestFree() const {
        for (int slot = 0; slot < GLView::kMaxTouches; ++slot) {
            if (!isUsed(slot)) return slot;
        }
        return -1;
    }

    void take(int slot, intptr_t platformId, Touch* touch) {
        usedBits |= 1u << slot;
        platformIds[slot] = platformId;
        touches[slot] = touch;
    }

    // Empties the slot; the caller now holds the slot's reference.
    Touch* free(int slot) {
        Touch* touch = touches[slot];
        touches[slot] = nullptr;
        usedBits &= ~(1u << slot);
        return touch;
    }
};

TouchSlots g_touchSlots;

void dispatchTouches(EventTouch& event) {
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

// Keeps the touches of a began or moved event alive while it is dispatched:
// a listener may end or cancel one of them through the view, which lets go
// of the slot's reference while the dispatch still hands the touch on.
class TouchesHeldForDispatch {
public:
    explicit TouchesHeldForDispatch(const EventTouch& event) : _touches(event.getTouches()) {
        for (Touch* touch : _touches) touch->retain();
    }
    ~TouchesHeldForDispatch() {
        for (Touch* touch : _touches) touch->release();
    }
    TouchesHeldForDispatch(const TouchesHeldForDispatch&) = delete;
    TouchesHeldForDispatch& operator=(const TouchesHeldForDispatch&) = delete;

private:
    const std::vector<Touch*>& _touches;  // the event's own list, which nothing else changes
};

// Rejects a call with no touches or with any array missing, before any slot changes.
bool validTouchArguments(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    return num > 0 && ids && xs && ys;
}

}  // namespace

GLView::~GLView() = default;

void GLView::setGLContextAttrs(const GLContextAttributes& glContextAttrs) { g_glContextAttrs = glContextAttrs; }

const GLContextAttributes& GLView::getGLContextAttrs() { return g_glContextAttrs; }

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    _designResolutionSize = Size(width, height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = resolutionPolicy;
    // Recomputes at once; while the frame size is still unset, only the size and policy are
    // stored.
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    // Until all four sizes are positive, the scales and viewport keep their previous values.
    if (!(_screenSize.width > 0 && _screenSize.height > 0 && _designResolutionSize.width > 0 &&
          _designResolutionSize.height > 0)) {
        return;
    }
    // A 1920x1080 surface and a 960x640 design give scaleX 2 and scaleY 1.6875 before the policy
    // picks one.
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER:
            // In that example NO_BORDER takes 2 for both axes, while SHOW_ALL below takes 1.6875.
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            // The design width is widened to fill the surface: 1920 / 1.6875 = 1137.8, rounded up
            // to 1138, so the viewport may overrun the surface by under a pixel.
            _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
            break;
        case ResolutionPolicy::EXACT_FIT:
        case ResolutionPolicy::UNKNOWN:
            break;
    }

    // The design area is centred on the surface.
    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    // With SHOW_ALL in the example the viewport is 1620x1080 at (150, 0); with NO_BORDER it is
    // 1920x1280 at (0, -100), cropping 100 pixels top and bottom.
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2,
                          viewPortW, viewPortH);

    Director* director = Director::getInstance();
    // The director's window size is the design size after the policy, so the FIXED_HEIGHT and
    // FIXED_WIDTH widening reaches it.
    director->_winSizeInPoints = getDesignResolutionSize();
    director->_isStatusLabelUpdated = true;
    director->setGLDefaultValues();
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Only NO_BORDER crops: in the example 960x540 of the 960x640 design shows.
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // The cropped area is centred, so the example's visible origin is (0, 50).
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    // Converts design points to pixels by scaling, then shifting by the viewport origin; the casts
    // truncate toward zero.
    glViewport(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
               static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
               static_cast<GLsizei>(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
              static_cast<GLsizei>(h * _scaleY));
}

bool GLView::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

Rect GLView::getScissorRect() const {
    GLfloat params[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, params);
    // The inverse of setScissorInPoints, read back from GL state, so a box set in pixels elsewhere
    // also comes back in points.
    return Rect((params[0] - _viewPortRect.origin.x) / _scaleX, (params[1] - _viewPortRect.origin.y) / _scaleY,
                params[2] / _scaleX, params[3] / _scaleY);
}

// ---------------------------------------------------------------------------
// Touches

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    if (!validTouchArguments(num, ids, xs, ys)) return;
    EventTouch touchEvent;
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    for (int i = 0; i < num; ++i) {
        // A platform id that is already down is skipped, so a repeated begin keeps the first
        // touch.
        if (g_touchSlots.find(ids[i]) >= 0) continue;  // already down
        const int slot = g_touchSlots.lowestFree();
        if (slot < 0) continue;  // all slots taken: this finger is dropped
        // The new touch's reference becomes the slot's; if allocation fails, the finger is dropped
        // without notice.
        Touch* touch = new (std::nothrow) Touch();
        if (!touch) continue;
        g_touchSlots.take(slot, ids[i], touch);
        // The touch is given the slot number rather than the platform id, and its point is moved
        // into design points: in the SHOW_ALL example, pixel x 150 becomes 0.
        touch->setTouchPoint(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                             (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touchEvent.addTouch(touch);
    }
    // Nothing is dispatched when every finger was skipped.
    if (touchEvent.getTouches().empty()) return;
    TouchesHeldForDispatch held(touchEvent);
    dispatchTouches(touchEvent);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    if (!validTouchArguments(num, ids, xs, ys)) return;
    EventTouch touchEvent;
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    for (int i = 0; i < num; ++i) {
        const int slot = g_touchSlots.find(ids[i]);
        // Moves for fingers that never began, or were dropped, are ignored.
        if (slot < 0) continue;
        Touch* touch = g_touchSlots.touches[static_cast<size_t>(slot)];
        touch->setTouchPoint(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                             (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) return;
    TouchesHeldForDispatch held(touchEvent);
    dispatchTouches(touchEvent);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, const intptr_t ids[], const float xs[],
                                        const float ys[]) {
    if (!validTouchArguments(num, ids, xs, ys)) return;
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        const int slot = g_touchSlots.find(ids[i]);
        if (slot < 0) continue;
        // The slot is freed before dispatch, so during it the id counts as up, and a begin with
        // that id from a listener starts a new touch in a free slot.
        Touch* touch = g_touchSlots.free(slot);
        touch->setTouchPoint(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                             (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) return;
    // The code is set only once some touch qualifies; it comes from the ENDED or CANCELLED
    // wrappers.
    touchEvent.setEventCode(static_cast<EventTouch::EventCode>(eventCode));
    dispatchTouches(touchEvent);
    // The slot table's references, held to the end of the dispatch;
    // listeners that keep a touch retain it.
    for (Touch* touch : touchEvent.getTouches()) touch->release();
}

void GLView::resetTouches() {
    for (int slot = 0; slot < kMaxTouches; ++slot) {
        // Each used slot gives back its reference; no listener hears of these touches.
        if (g_touchSlots.isUsed(slot)) g_touchSlots.free(slot)->release();
    }
}

}  // namespace tessel
