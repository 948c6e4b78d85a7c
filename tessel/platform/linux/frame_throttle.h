#pragma once

#include <EGL/egl.h>

namespace tessel {

// Keeps the frame loop at most one frame ahead of the GL driver. Mesa's
// software rasteriser fills a frame on its own threads while the next one
// is built; when building is faster than filling, every frame that gets
// ahead makes the driver set up one more frame's worth of binning memory,
// which it keeps for the context's life. After each swap the throttle
// fences the frame just sent and waits for the one before it.
class FrameThrottle {
public:
    FrameThrottle() = default;
    ~FrameThrottle();
    FrameThrottle(const FrameThrottle&) = delete;
    FrameThrottle& operator=(const FrameThrottle&) = delete;

    // After the frame's swap, with its context current. Without EGL fences
    // (another GL binding, an old EGL) it does nothing.
    void frameSent();
    // Drops the waiting fence; call before the context or display goes.
    void reset();

private:
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLSync _previous = EGL_NO_SYNC;
    bool _unavailable = false;
};

}  // namespace tessel
