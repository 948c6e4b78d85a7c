// Scripted 3D particle techniques without drawing: a frame over 10,000 live
// particles (a point emitter and two simple affectors; target: at most 80 ns
// of CPU per particle per frame), filling a 10,000-particle pool, and
// building a 100,000-point spline one point at a time.
#include <benchmark/benchmark.h>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/string_utils.h"
#include "tessel/particle3d/ps_affector.h"
#include "tessel/particle3d/ps_catmull_rom_spline.h"
#include "tessel/particle3d/ps_particle.h"
#include "tessel/particle3d/ps_particle_system_3d.h"
#include "tessel/particle3d/ps_point_emitter.h"

namespace {

using namespace tessel;

constexpr int kParticles = 10000;

class DragAffector : public PSAffector {
public:
    static DragAffector* create() {
        auto* affector = new DragAffector();
        affector->autorelease();
        return affector;
    }
    void affectParticle(PSParticle3D* particle, float deltaTime) override {
        particle->direction *= 1.0f - 0.1f * deltaTime;
    }
};

class FadeAffector : public PSAffector {
public:
    static FadeAffector* create() {
        auto* affector = new FadeAffector();
        affector->autorelease();
        return affector;
    }
    void affectParticle(PSParticle3D* particle, float /*deltaTime*/) override {
        particle->color.w = 1.0f - particle->timeFraction;
    }
};

PSDynamicAttribute* fixedValue(float value) {
    auto* attribute = new PSDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// A technique at a steady 10,000 live particles: 1,000 per second living 10 s.
PSParticleSystem3D* steadyTechnique() {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setParticleQuota(kParticles);
    PSPointEmitter* emitter = PSPointEmitter::create();
    emitter->setEmissionRateAttribute(fixedValue(1000));
    emitter->setTimeToLiveAttribute(fixedValue(10));
    technique->addEmitter(emitter);
    technique->addAffector(DragAffector::create());
    technique->addAffector(FadeAffector::create());
    technique->startParticleSystem();
    return technique;
}

void cleanUp() {
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Director::getInstance()->purgeDirector();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

void BM_TechniqueFrame10000(benchmark::State& state) {
    getRandomEngine().seed(1);
    PSParticleSystem3D* technique = steadyTechnique();
    technique->retain();
    for (int i = 0; i < 700; ++i) technique->update(1.0f / 60);  // fill up
    for (auto _ : state) technique->update(1.0f / 60);
    state.counters["live"] = technique->getAliveParticleCount();
    state.SetItemsProcessed(state.iterations() * technique->getAliveParticleCount());
    technique->release();
    cleanUp();
}
BENCHMARK(BM_TechniqueFrame10000)->Unit(benchmark::kMicrosecond);

void BM_FillPool10000(benchmark::State& state) {
    for (auto _ : state) {
        PSParticleSystem3D* technique = steadyTechnique();
        technique->update(1.0f / 60);  // the first update fills the pools
        state.PauseTiming();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    cleanUp();
}
BENCHMARK(BM_FillPool10000)->Unit(benchmark::kMillisecond);

void BM_Spline100000Points(benchmark::State& state) {
    for (auto _ : state) {
        PSCatmullRomSpline spline;
        for (int i = 0; i < 100000; ++i) spline.addPoint(Vec3(static_cast<float>(i), 0.0f, 0.0f));
        benchmark::DoNotOptimize(spline.interpolate(0.5f));
    }
}
BENCHMARK(BM_Spline100000Points)->Unit(benchmark::kMillisecond);

}  // namespace
