// One update of a 2D particle system of 10,000 particles in steady emission,
// without drawing: the simulation, births and deaths of a frame.
#include <benchmark/benchmark.h>

#include "support/particle_fountain.h"
#include "tessel/content/particle_system.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/string_utils.h"

namespace {

using namespace tessel;

constexpr int kParticles = 10000;
constexpr float kFrame = 1.0f / 60;

// The base system's drawing hooks do nothing.
class UndrawnSystem : public ParticleSystem {
public:
    static UndrawnSystem* create(int total) {
        auto* system = new UndrawnSystem();
        system->initWithTotalParticles(total);
        system->autorelease();
        return system;
    }
};

void BM_ParticleSystemUpdate10000(benchmark::State& state) {
    getRandomEngine().seed(1);
    UndrawnSystem* system = UndrawnSystem::create(kParticles);
    system->retain();
    tessel::bench::makeFountain(system, static_cast<float>(kParticles));
    system->setAutoRemoveOnFinish(true);
    for (int i = 0; i < 180; ++i) system->update(kFrame);  // to the steady state
    long live = 0;
    for (auto _ : state) {
        system->update(kFrame);
        live += system->getParticleCount();
    }
    benchmark::DoNotOptimize(live);
    state.counters["mean_live"] = static_cast<double>(live) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kParticles);
    system->release();
    Director::getInstance()->purgeDirector();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ParticleSystemUpdate10000)->Unit(benchmark::kMicrosecond);

}  // namespace
