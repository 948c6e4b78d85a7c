#pragma once

#include "tessel/platform/linux/frame_clock.h"

namespace tessel {

// Drives the director: while its loop runs, a frame is due every `interval`
// display refreshes, and each frame makes the GL view's context current and
// runs one pass of the director's main loop. One shared instance.
class DirectorCaller {
public:
    static DirectorCaller* sharedDirectorCaller();
    // Stops and deletes the shared instance; the next call of
    // sharedDirectorCaller makes a new, stopped one.
    static void destroy();
    // The shared instance, or null; never creates one.
    static DirectorCaller* peekSharedDirectorCaller();

    // (Re)starts the loop with the current interval.
    void startMainLoop();
    void stopMainLoop();
    // Seconds to refreshes (truncated: 1/60 s gives 1, 0.25 s gives 15), then
    // (re)starts the loop.
    void setAnimationInterval(double seconds);

    int getInterval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    bool isRunning() const { return _running; }

    // Sleeps until the next frame is due.
    void waitForNextFrame() { _clock.waitForNextFrame(); }
    // One frame. The frame may end the director and with it this object:
    // nothing of it is touched once the director's main loop has run.
    void doCaller();

private:
    DirectorCaller() = default;

    FrameClock _clock;
    bool _running = false;
    int _interval = 1;
};

}  // namespace tessel
