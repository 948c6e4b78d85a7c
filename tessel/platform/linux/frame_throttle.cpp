#include "tessel/platform/linux/frame_throttle.h"

#include <cstdint>

namespace tessel {

namespace {

// A driver that has not finished a frame in this long is not waited for any
// longer; the loop goes on rather than hang.
constexpr EGLTime kWaitNanoseconds = 2000000000;

}  // namespace

FrameThrottle::~FrameThrottle() { reset(); }

void FrameThrottle::frameSent() {
    if (_unavailable) return;
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display == EGL_NO_DISPLAY) return;
    if (display != _display) reset();
    _display = display;
    EGLSync current = eglCreateSync(display, EGL_SYNC_FENCE, nullptr);
    if (current == EGL_NO_SYNC) {
        _unavailable = true;
        reset();
        return;
    }
    if (_previous != EGL_NO_SYNC) {
        eglClientWaitSync(display, _previous, EGL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        eglDestroySync(display, _previous);
    }
    _previous = current;
}

void FrameThrottle::reset() {
    if (_previous != EGL_NO_SYNC && _display != EGL_NO_DISPLAY) eglDestroySync(_display, _previous);
    _previous = EGL_NO_SYNC;
    _display = EGL_NO_DISPLAY;
}

}  // namespace tessel
