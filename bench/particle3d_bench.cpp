// Scripted 3D particle techniques without drawing: a frame over 10,000 live
// particles (a point emitter and two simple affectors; target: at most 80 ns
// of CPU per particle per frame), a first frame that grows a pool to 10,000
// particles as it emits them all at once, building a
// 100,000-point spline one point at a time, a box emitter emitting 1,000
// particles a frame (target: at most 150 ns per emitted particle) and two
// observers over 10,000 particles (target: at most 20 ns per particle each),
// and 10,000 particles of which a handler ends many, or a few, every frame
// (retiring them must cost what was spent, not another walk of the pool).
#include <benchmark/benchmark.h>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/string_utils.h"
#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_catmull_rom_spline.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_observer_kinds.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/emitters/ps_point_emitter.h"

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

void BM_GrowPool10000(benchmark::State& state) {
    for (auto _ : state) {
        PSParticleSystem3D* technique = steadyTechnique();
        // One burst of the whole quota: the first update grows the pool to
        // 10,000 particles and emits them.
        PSPointEmitter* burst = PSPointEmitter::create();
        burst->setEmissionRateAttribute(fixedValue(kParticles));
        burst->setForceEmission(true);
        technique->removeAllEmitters();
        technique->addEmitter(burst);
        technique->startParticleSystem();
        technique->update(1.0f / 60);
        state.PauseTiming();
        if (technique->getParticlePool().totalCount() != static_cast<std::size_t>(kParticles)) {
            state.SkipWithError("the pool did not grow to the quota");
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    cleanUp();
}
BENCHMARK(BM_GrowPool10000)->Unit(benchmark::kMillisecond);

void BM_Spline100000Points(benchmark::State& state) {
    for (auto _ : state) {
        PSCatmullRomSpline spline;
        for (int i = 0; i < 100000; ++i) spline.addPoint(Vec3(static_cast<float>(i), 0.0f, 0.0f));
        benchmark::DoNotOptimize(spline.interpolate(0.5f));
    }
}
BENCHMARK(BM_Spline100000Points)->Unit(benchmark::kMillisecond);

// A box emitter with a colour range, a random size and the default spread
// of 20 degrees initialising 1,000 particles at once (as a frame's emission
// does); the pool is emptied again outside the timing.
void BM_BoxEmitter1000PerFrame(benchmark::State& state) {
    getRandomEngine().seed(1);
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->retain();
    technique->setParticleQuota(1000);
    PSBoxEmitter* box = PSBoxEmitter::create();
    box->setWidth(10);
    box->setHeight(20);
    box->setDepth(30);
    box->setEmissionRateAttribute(fixedValue(0));
    box->setParticleColorRangeStart(Vec4(0, 0, 0, 1));
    box->setParticleColorRangeEnd(Vec4(1, 1, 1, 1));
    auto* size = new PSDynamicAttributeRandom();
    size->setMin(1);
    size->setMax(3);
    box->setAllDimensionsAttribute(size);
    technique->addEmitter(box);
    technique->startParticleSystem();
    technique->update(1.0f / 60);  // fills the pool
    for (auto _ : state) {
        technique->forceEmission(box, 1000);
        state.PauseTiming();
        technique->getParticlePool().retireAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    technique->release();
    cleanUp();
}
BENCHMARK(BM_BoxEmitter1000PerFrame)->Unit(benchmark::kMicrosecond);

// The steady technique with two observers watching every particle (each
// with a handler that seldom runs), against the same technique without:
// the difference over 10,000 particles is the observers' share.
void BM_TwoObservers10000(benchmark::State& state) {
    getRandomEngine().seed(1);
    PSParticleSystem3D* technique = steadyTechnique();
    technique->retain();
    if (state.range(0)) {
        auto* velocity = PSOnVelocityObserver::create();
        velocity->setThreshold(1000);
        velocity->setCompare(PSObserver::CO_GREATER_THAN);
        velocity->addEventHandler(PSDoFreezeEventHandler::create());
        technique->addObserver(velocity);
        auto* time = PSOnTimeObserver::create();
        time->setThreshold(100);
        time->addEventHandler(PSDoExpireEventHandler::create());
        technique->addObserver(time);
    }
    for (int i = 0; i < 700; ++i) technique->update(1.0f / 60);
    for (auto _ : state) technique->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * technique->getAliveParticleCount());
    technique->release();
    cleanUp();
}
BENCHMARK(BM_TwoObservers10000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// About 10,000 live particles of which an observer's expiry handler ends
// some every frame, run for 600 frames after filling up: either hundreds a
// frame, as they pass a plane (20,000 a second living 3 s at a speed of 20,
// ended above y = 10), or about 17, at an age (the steady technique at a
// speed of 1, ended past 9.9 s). Arg 0: the plane, 1: the age.
void BM_HandlerEndsLives10000(benchmark::State& state) {
    const bool atAnAge = state.range(0) != 0;
    getRandomEngine().seed(1);
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->retain();
    technique->setParticleQuota(kParticles);
    PSPointEmitter* emitter = PSPointEmitter::create();
    emitter->setParticleDirection(Vec3(0, 1, 0));
    emitter->setEmissionRateAttribute(fixedValue(atAnAge ? 1000 : 20000));
    emitter->setTimeToLiveAttribute(fixedValue(atAnAge ? 10 : 3));
    emitter->setVelocityAttribute(fixedValue(atAnAge ? 1 : 20));
    technique->addEmitter(emitter);
    PSObserver* observer = nullptr;
    if (atAnAge) {
        auto* age = PSOnTimeObserver::create();
        age->setThreshold(9.9f);
        age->setCompare(PSObserver::CO_GREATER_THAN);
        observer = age;
    } else {
        auto* plane = PSOnPositionObserver::create();
        plane->setPositionYThreshold(10);
        plane->setComparePositionY(PSObserver::CO_GREATER_THAN);
        observer = plane;
    }
    observer->addEventHandler(PSDoExpireEventHandler::create());
    technique->addObserver(observer);
    technique->startParticleSystem();
    for (int i = 0; i < 700; ++i) technique->update(1.0f / 60);  // fill up
    uint64_t live = 0;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) {
            technique->update(1.0f / 60);
            live += technique->getAliveParticleCount();
        }
    }
    state.counters["live"] = static_cast<double>(live) / (600.0 * static_cast<double>(state.iterations()));
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 600,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    technique->release();
    cleanUp();
}
BENCHMARK(BM_HandlerEndsLives10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
