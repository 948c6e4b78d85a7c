// A colour, a scale and a texture animator over 10,000 particles, one frame
// per iteration. Target: at most 30 ns of CPU per particle per affector per
// frame (items are particle-affector pairs).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/string_utils.h"
#include "tessel/particle3d/runtime/affectors/ps_colour_affector.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_animator.h"

namespace {

using namespace tessel;

constexpr int kParticles = 10000;

// Setup runs once, outside the timed loop; seeding the shared random engine with 1 gives each run
// the same starting draws.
void BM_AppearanceAffectors10000(benchmark::State& state) {
    getRandomEngine().seed(1);
    PSColorAffector* colour = PSColorAffector::create();
    colour->addColor(0, Vec4(1, 1, 1, 1));
    colour->addColor(0.5f, Vec4(1, 0.5f, 0, 1));
    colour->addColor(1, Vec4(0.2f, 0, 0, 0));
    PSScaleAffector* scale = PSScaleAffector::create();
    auto* growth = new PSDynamicAttributeFixed();
    growth->setValue(0.5f);
    scale->setScaleXYZAttribute(growth);
    PSTextureAnimator* animator = PSTextureAnimator::create();
    animator->setTextureCoordsEnd(15);
    std::vector<PSAffector*> affectors{colour, scale, animator};
    // Retained so the three stay alive for the whole run; each is released at the end, before the
    // pool is cleared.
    for (PSAffector* affector : affectors) affector->retain();

    std::vector<std::unique_ptr<PSParticle3D>> particles;
    for (int i = 0; i < kParticles; ++i) {
        auto particle = std::make_unique<PSParticle3D>();
        particle->timeToLive = particle->totalTimeToLive = 10;
        // Fractions spread evenly from 0 up to just below 1, so one pass covers the whole span of
        // the colour keys; for example, particle 5,000 sits at 0.5.
        particle->timeFraction = static_cast<float>(i) / kParticles;
        // The texture animator prepares each particle before timing starts.
        animator->initParticleForEmission(particle.get());
        particles.push_back(std::move(particle));
    }
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        for (PSAffector* affector : affectors) {
            affector->preUpdateAffector(dt);
            // Only the first particle of each affector's pass gets first set to true.
            bool first = true;
            for (auto& particle : particles) {
                affector->processParticle(particle.get(), dt, first);
                first = false;
            }
            affector->postUpdateAffector(dt);
        }
    }
    // Reading the last particle's colour keeps the loop's work from being optimised away.
    benchmark::DoNotOptimize(particles.back()->color);
    // Items are particle-affector pairs, so 1,000 iterations give 1,000 × 10,000 × 3 = 30,000,000.
    state.SetItemsProcessed(state.iterations() * kParticles * static_cast<int64_t>(affectors.size()));
    for (PSAffector* affector : affectors) affector->release();
    // Empties the current pool, releasing what it still holds from the setup.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_AppearanceAffectors10000)->Unit(benchmark::kMicrosecond);

}  // namespace
