/*
 * Turns a refresh interval into a frame period and steps a deadline by it, sleeping until each
 * deadline.
 */
#include "tessel/platform/linux/frame_clock.h"

#include <algorithm>
#include <thread>

namespace tessel {

void FrameClock::start(int interval) {
    const int refreshes = std::max(interval, 1);
    // Example: an interval of 2 gives 2 / 60 s, about 33.3 ms.
    _period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(refreshes / kRefreshRate));
    _next = Clock::now() + _period;
}

void FrameClock::waitForNextFrame() {
    std::this_thread::sleep_until(_next);
    const Clock::time_point now = Clock::now();
    _next += _period;
    if (_next < now) _next = now + _period;
}

}  // namespace tessel
