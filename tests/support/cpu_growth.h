#pragma once

#include <time.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace tessel::testing {

// CPU time this thread has used, in seconds. Other programs on a busy
// machine lengthen the time on the wall, not this.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How many times the cost grows when the size grows eightfold: 8 for work
// linear in the size (10 to 16 measured, as the larger data leave the
// caches), 64 for quadratic. `measure(size)` does the work
// for that size and answers the thread CPU seconds of the part that counts
// (building its input left out). The least of three runs of each size is
// taken, as a run can only be slowed (a cache another program emptied),
// never sped up; the larger size runs again only while the ratio is above
// `limit`, so work that grows as it should runs it once.
inline double growthToEightTimes(int size, double limit, const std::function<double(int)>& measure) {
    double small = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) small = std::min(small, measure(size));
    double large = std::numeric_limits<double>::max();
    for (int run = 0; run < 3 && large / small > limit; ++run) large = std::min(large, measure(8 * size));
    return large / small;
}

}  // namespace tessel::testing
