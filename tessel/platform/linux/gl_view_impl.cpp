/*
 * Builds the Linux GL view in either of two forms: an off-screen EGL context or an SDL window,
 * depending on which create function is called. Whether `_window` is set decides every later
 * branch: readiness, swapping, making current and the platform view. The surface formats are
 * shared statics, raised from the GL context attributes whenever a form is opened and turned into
 * the bit counts it opens with. Text input here passes through the keyboard flag to the IME
 * dispatcher.
 */
#include "tessel/platform/linux/gl_view_impl.h"

#include <algorithm>
#include <new>
#include <string>

#include "tessel/core/ime_dispatcher.h"
#include "tessel/core/log.h"
#include "tessel/math/affine_transform.h"
#include "tessel/platform/linux/director_caller.h"
#include "tessel/platform/linux/sdl_window.h"
#include "tessel/scene/node.h"

namespace tessel {

namespace {
constexpr GLenum kDepthComponent16 = 0x81A5;
constexpr GLenum kDepth24Stencil8 = 0x88F0;
}  // namespace

GLViewImpl::PixelFormat GLViewImpl::pixelFormat = GLViewImpl::PixelFormat::RGB565;
GLenum GLViewImpl::depthFormat = kDepthComponent16;

// This only ever raises the statics: a later call with smaller attributes leaves an earlier RGBA8
// or 24/8 choice in place, and resetSurfaceFormats is the only way back.
void GLViewImpl::chooseSurfaceFormats() {
    const GLContextAttributes& attrs = GLView::getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        pixelFormat = PixelFormat::RGBA8;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) depthFormat = kDepth24Stencil8;
}

void GLViewImpl::resetSurfaceFormats() {
    pixelFormat = PixelFormat::RGB565;
    depthFormat = kDepthComponent16;
}

// Re-reads the attributes on every call, then maps the statics to bit counts: RGBA8 gives 8/8/8/8,
// anything else 5/6/5 with no alpha; the 24/8 depth format gives depth 24 and stencil 8, anything
// else depth 16 and no stencil.
GLSurfaceFormat GLViewImpl::chosenSurfaceFormat() {
    chooseSurfaceFormats();
    GLSurfaceFormat format;
    if (pixelFormat == PixelFormat::RGBA8) {
        format.redBits = format.greenBits = format.blueBits = format.alphaBits = 8;
    } else {
        format.redBits = 5;
        format.greenBits = 6;
        format.blueBits = 5;
        format.alphaBits = 0;
    }
    if (depthFormat == kDepth24Stencil8) {
        format.depthBits = 24;
        format.stencilBits = 8;
    } else {
        format.depthBits = 16;
        format.stencilBits = 0;
    }
    return format;
}

GLViewImpl::GLViewImpl() = default;

GLViewImpl::~GLViewImpl() = default;

// A failed allocation and a failed init both return null, and deleting a null pointer does
// nothing. The view is autoreleased only after it is fully set up.
GLViewImpl* GLViewImpl::createHeadless(const std::string& viewName, int width, int height) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (view && view->initHeadless(viewName, width, height)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLViewImpl* GLViewImpl::createWindow(const std::string& viewName, int width, int height, int samples,
                                     std::string& error) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (view && view->initWindow(viewName, width, height, samples, error)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool GLViewImpl::initHeadless(const std::string& viewName, int width, int height) {
    if (width <= 0 || height <= 0) {
        log("GLViewImpl: a %d x %d surface is empty", width, height);
        return false;
    }
    // The context is made before the name and frame size are set, so a view that fails here never
    // gets them.
    if (!_context.init(width, height, chosenSurfaceFormat())) return false;
    setViewName(viewName);
    setFrameSize(static_cast<float>(width), static_cast<float>(height));
    return true;
}

bool GLViewImpl::initWindow(const std::string& viewName, int width, int height, int samples, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "a " + std::to_string(width) + " x " + std::to_string(height) + " frame is empty";
        return false;
    }
    // The window lives in a local until open succeeds. On failure it is destroyed here and
    // `_window` stays null, so isWindow reports false.
    auto window = std::make_unique<SdlWindow>();
    if (!window->open(viewName, width, height, chosenSurfaceFormat(), samples, error)) return false;
    _window = std::move(window);
    setViewName(viewName);
    setFrameSize(static_cast<float>(width), static_cast<float>(height));
    return true;
}

// The throttle is reset and the director caller destroyed before release, which gives up the
// reference last.
void GLViewImpl::closeView() {
    _throttle.reset();
    DirectorCaller::destroy();
    release();
}

bool GLViewImpl::isReady() { return _window ? _window->isOpen() : _context.isValid(); }

void GLViewImpl::swapBuffers() {
    if (_window) {
        _window->present();
    } else {
        _context.swapBuffers();
    }
    // The throttle hears of each frame only after it has been presented or swapped.
    _throttle.frameSent();
}

bool GLViewImpl::makeCurrent() { return _window ? _window->makeCurrent() : _context.makeCurrent(); }

void* GLViewImpl::getPlatformView() const {
    if (_window) return _window.get();
    // The method is const but hands out a mutable pointer, hence the cast.
    return const_cast<EglContext*>(&_context);
}

bool GLViewImpl::setContentScaleFactor(float scaleFactor) {
    // Sets the scales that caretOfAttachedDelegate uses; getContentScaleFactor still reports 1.
    _scaleX = _scaleY = scaleFactor;
    return true;
}

void GLViewImpl::insertText(const std::string& text) {
    if (!_keyboardShown) return;
    // An insertion or a delete ends any composition, so the marked text is dropped before the
    // delegate hears of it.
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

void GLViewImpl::deleteBackward() {
    if (!_keyboardShown) return;
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchDeleteBackward();
}

void GLViewImpl::setMarkedText(const std::string& text) { _markedText = text; }

void GLViewImpl::unmarkText() {
    if (_markedText.empty()) return;
    // Cleared first: the delegate may show or hide the keyboard in turn.
    const std::string committed = std::move(_markedText);
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(committed.c_str(), committed.size());
}

Rect GLViewImpl::caretOfAttachedDelegate() const {
    const float frameHeight = _screenSize.height;
    // dynamic_cast yields null when no delegate is attached or the delegate is not a Node, and
    // either case takes the fallback line.
    auto* field = dynamic_cast<Node*>(IMEDispatcher::getInstance()->getAttachedDelegate());
    if (!field) {
        // The line a keyboard of no height leaves free, one small font high.
        constexpr float kSmallFontSize = 12.0f;
        // For example, a 600-pixel-high screen gives Rect(0, 588, 0, 0), and a screen under 12
        // pixels clamps to y 0.
        return Rect(0.0f, std::max(0.0f, frameHeight - kSmallFontSize), 0.0f, 0.0f);
    }
    const Rect box = RectApplyAffineTransform(Rect(Vec2::ZERO, field->getContentSize()),
                                              field->getNodeToWorldAffineTransform());
    // Design points to frame pixels, then the origin to the top left.
    const float left = box.getMinX() * _scaleX + _viewPortRect.origin.x;
    // Example: box minX 10 and maxY 100, scale 2, viewport origin (0, 20), frame height 600: left
    // is 20 and top is 600 - (200 + 20) = 380.
    const float top = frameHeight - (box.getMaxY() * _scaleY + _viewPortRect.origin.y);
    return Rect(left, top, box.size.width * _scaleX, box.size.height * _scaleY);
}

}  // namespace tessel
