// One scheduler step with many scheduled callbacks or per-frame updates.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/scheduler.h"

namespace {

// Each timed step fires this many callbacks, so SetItemsProcessed reports iterations × kCount,
// e.g. 200 iterations count as 2,000,000 items.
constexpr int kCount = 10000;

// Each callback touches a counter so the work cannot be optimised away.
void BM_StepTimers(benchmark::State& state) {
    auto* scheduler = new tessel::Scheduler();
    // Gives every callback its own target address; the vector is never resized, so those addresses
    // stay valid while the scheduler holds them.
    std::vector<int> targets(kCount);
    long fired = 0;
    for (int i = 0; i < kCount; ++i)
        scheduler->schedule([&fired](float) { ++fired; }, &targets[i], 0.0f, false, "tick");
    scheduler->update(0.016f);  // starts every timer
    // Only this loop is timed; the setup step above and the teardown below fall outside it.
    for (auto _ : state) scheduler->update(0.016f);
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * kCount);
    scheduler->release();
    tessel::AutoreleasePoolStack::destroyInstance();
}
BENCHMARK(BM_StepTimers)->Unit(benchmark::kMicrosecond);

void BM_StepPerFrameUpdates(benchmark::State& state) {
    auto* scheduler = new tessel::Scheduler();
    std::vector<int> targets(kCount);
    long updated = 0;
    for (int i = 0; i < kCount; ++i)
        scheduler->schedulePerFrame([&updated](float) { ++updated; }, &targets[i], i % 3 - 1, false);
    for (auto _ : state) scheduler->update(0.016f);
    benchmark::DoNotOptimize(updated);
    state.SetItemsProcessed(state.iterations() * kCount);
    scheduler->release();
    tessel::AutoreleasePoolStack::destroyInstance();
}
BENCHMARK(BM_StepPerFrameUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace
