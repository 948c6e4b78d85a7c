// Frame pacing of the frame driver: how evenly frame starts come at an
// interval of 1 and 2 display refreshes (60 and 30 frames a second), over
// 600 frames each. Reports the mean period and its jitter (standard
// deviation) and worst lateness in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "tessel/platform/linux/director_caller.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_FramePacing(benchmark::State& state) {
    const int interval = static_cast<int>(state.range(0));
    constexpr int kFrames = 600;
    std::vector<Clock::time_point> starts(kFrames + 1);
    double meanMs = 0;
    double jitterMs = 0;
    double worstMs = 0;
    for (auto _ : state) {
        tessel::DirectorCaller* caller = tessel::DirectorCaller::sharedDirectorCaller();
        caller->setAnimationInterval(interval / 60.0);
        for (int i = 0; i <= kFrames; ++i) {
            caller->waitForNextFrame();
            starts[static_cast<size_t>(i)] = Clock::now();
        }
        tessel::DirectorCaller::destroy();

        const double target = interval * 1000.0 / 60.0;
        double sum = 0;
        double squares = 0;
        worstMs = 0;
        for (int i = 1; i <= kFrames; ++i) {
            const double period =
                std::chrono::duration<double, std::milli>(starts[static_cast<size_t>(i)] - starts[static_cast<size_t>(i - 1)])
                    .count();
            sum += period;
            squares += period * period;
            worstMs = std::max(worstMs, period - target);
        }
        meanMs = sum / kFrames;
        jitterMs = std::sqrt(std::max(0.0, squares / kFrames - meanMs * meanMs));
    }
    state.counters["mean_ms"] = meanMs;
    state.counters["jitter_ms"] = jitterMs;
    state.counters["worst_late_ms"] = worstMs;
}
BENCHMARK(BM_FramePacing)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
