#pragma once

#include <chrono>

namespace tessel {

// Paces the frame driver the way a display link does on a 60 Hz display:
// one frame every `interval` refreshes.
class FrameClock {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double kRefreshRate = 60.0;

    // Frames are due every `interval` refreshes from now; an interval below
    // 1 counts as 1.
    void start(int interval);
    // Sleeps until the next frame is due. A driver that fell behind by more
    // than a frame restarts the count from now instead of catching up.
    void waitForNextFrame();

    Clock::duration getFramePeriod() const { return _period; }
    Clock::time_point getNextFrameTime() const { return _next; }

private:
    Clock::duration _period = Clock::duration::zero();
    Clock::time_point _next;
};

}  // namespace tessel
