// Clearing the autorelease pool at the end of a frame full of new objects.
#include <benchmark/benchmark.h>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/ref.h"

namespace {

constexpr int kObjects = 100000;

struct Object : tessel::Ref {};

void BM_PoolClear(benchmark::State& state) {
    tessel::AutoreleasePool* pool = tessel::AutoreleasePoolStack::getInstance()->getCurrentPool();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kObjects; ++i) (new Object())->autorelease();
        state.ResumeTiming();
        pool->clear();  // releases, and so deletes, every object
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    tessel::AutoreleasePoolStack::destroyInstance();
}
BENCHMARK(BM_PoolClear)->Unit(benchmark::kMicrosecond);

}  // namespace
