/*
 * Drives a real director against a headless GL view for each test. SetUp resets the view's
 * process-wide touch and surface state, creates the view, and gives the director a test clock and
 * the view. Time moves only through stepFrame, which advances that clock and runs one main loop on
 * the view's context. endDirector ends the director through a frame of its own and records that,
 * so TearDown purges only a director still running.
 */
#include "headless_director.h"

#include "gl_fixture.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/gl_view.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {
namespace test {

void HeadlessDirectorTest::SetUp() {
    GLView::resetTouches();
    GLViewImpl::resetSurfaceFormats();
    GLContextAttributes attrs;
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    // Set before createHeadless, so the view's context asks for 8-bit RGBA with 24-bit depth and
    // 8-bit stencil.
    GLView::setGLContextAttrs(attrs);
    _view = GLViewImpl::createHeadless("headless test view", kWidth, kHeight);
    ASSERT_NE(_view, nullptr) << "no OpenGL ES 2.0 context";
    pinGLDriverLibraries();
    GLStateCache::reset();
    Director* d = Director::getInstance();
    // The clock goes in before the view, so the director never reads any time but the test
    // clock's.
    d->setClock(_clock.reader());
    d->setGLView(_view);
}

void HeadlessDirectorTest::TearDown() {
    // Skipped when endDirector already ended the director, or when SetUp failed and left no view.
    if (!_purged && _view) Director::getInstance()->purgeDirector();
    _view = nullptr;
    GLView::resetTouches();
    GLView::setGLContextAttrs(GLContextAttributes());
    GLViewImpl::resetSurfaceFormats();
    // Releases objects the test autoreleased but never drained through a frame.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    GLStateCache::reset();
    // The director sets this process-wide default when it is created.
    Texture2D::setDefaultPixelFormat(Texture2D::PixelFormat::AUTO);
}

void HeadlessDirectorTest::stepFrame(double seconds) {
    _clock.advance(seconds);
    // The view's context is made current again, as the test may have switched contexts between
    // frames.
    _view->makeCurrent();
    Director::getInstance()->mainLoop();
}

void HeadlessDirectorTest::endDirector() {
    Director::getInstance()->end();
    // The frame lets the requested end take effect; after it the view pointer is no longer used.
    stepFrame();
    _purged = true;
    _view = nullptr;
}

void HeadlessDirectorTest::inATouchHandler(const std::function<void()>& handler) {
    auto* listener = EventListenerTouchOneByOne::create();
    // Capturing the handler by reference holds only because the listener is removed before this
    // method returns; returning true claims the touch so its end comes to this listener.
    listener->onTouchBegan = [&handler](Touch*, Event*) {
        handler();
        return true;
    };
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, -1);
    const intptr_t id = 1;
    const float x = 4;
    const float y = 4;
    // A touch with id 1 at (4, 4) begins and ends at once, so no touch stays down after the
    // handler has run.
    _view->handleTouchesBegin(1, &id, &x, &y);
    _view->handleTouchesEnd(1, &id, &x, &y);
    dispatcher->removeEventListener(listener);
}

std::array<uint8_t, 4> HeadlessDirectorTest::readPixel(int x, int y) const {
    std::array<uint8_t, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

}  // namespace test
}  // namespace tessel
