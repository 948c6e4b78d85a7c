#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/string_utils.h"
#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler.h"
#include "tessel/particle3d/runtime/observers/ps_observer.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/emitters/ps_point_emitter.h"
#include "tessel/particle3d/runtime/renderers/ps_render.h"

namespace tessel {
namespace test {

// Each part of the vector within the tolerance; `what` names the case.
inline void expectVecNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Returned straight from new and not autoreleased, so the setter that receives it must take
// ownership of it.
inline PSDynamicAttribute* fixedValue(float value) {
    auto* attribute = new PSDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// Min and max are stored as given. Nothing checks that min is at most max.
inline PSDynamicAttribute* randomBetween(float min, float max) {
    auto* attribute = new PSDynamicAttributeRandom();
    attribute->setMin(min);
    attribute->setMax(max);
    return attribute;
}

// A renderer that draws nothing and counts what it is told.
class TestRender : public PSRender {
public:
    // Autoreleased: it is freed at the next pool clear unless something retains it first.
    static TestRender* create() {
        auto* render = new TestRender();
        render->autorelease();
        return render;
    }
    void render(Renderer*, const Mat4&, ParticleSystem3D*) override { ++renders; }
    void updateRender(PSParticle3D*, float, bool) override { ++updates; }
    // The copy is a fresh object made through create(), so its counters start at zero. Only what
    // copyAttributesTo carries over is shared with the source.
    PSRender* clone() override {
        TestRender* copy = create();
        copyAttributesTo(copy);
        return copy;
    }
    int renders = 0;
    int updates = 0;
};

// Moves every particle it is handed by +1 in x.
class NudgeAffector : public PSAffector {
public:
    static NudgeAffector* create() {
        auto* affector = new NudgeAffector();
        affector->autorelease();
        return affector;
    }
    void affectParticle(PSParticle3D* particle, float) override {
        // A null particle is skipped but still counted in `affected`.
        if (particle) particle->position.x += 1.0f;
        ++affected;
    }
    void firstParticleUpdate(PSParticle3D*, float) override { ++firsts; }
    void preUpdateAffector(float) override { ++preUpdates; }
    void postUpdateAffector(float) override { ++postUpdates; }
    int affected = 0;
    int firsts = 0;
    int preUpdates = 0;
    int postUpdates = 0;
};

// Records every particle the technique shows it.
class RecordingObserver : public PSObserver {
public:
    struct Seen {
        PSParticle3D* particle;
        uint32_t eventFlags;
        Vec3 position;
        bool first;
    };
    static RecordingObserver* create() {
        auto* observer = new RecordingObserver();
        observer->autorelease();
        return observer;
    }
    // Snapshots the flags and position at call time, because the particle may move or be reused
    // later. A null particle records zero flags and a default Vec3. The call is then forwarded so
    // the base class still does its own handling.
    void updateObserver(PSParticle3D* particle, float dt, bool first) override {
        seen.push_back({particle, particle ? particle->eventFlags : 0u, particle ? particle->position : Vec3(), first});
        PSObserver::updateObserver(particle, dt, first);
    }
    // Every particle counts as observed, so the observer's handling runs on each update.
    bool observe(PSParticle3D*, float) override { return true; }
    std::vector<Seen> seen;
};

// Counts the events it handles and the particles it was handed.
class CountingHandler : public PSEventHandler {
public:
    static CountingHandler* create() {
        auto* handler = new CountingHandler();
        handler->autorelease();
        return handler;
    }
    void handle(PSParticleSystem3D*, PSParticle3D* particle, float) override { particles.push_back(particle); }
    std::vector<PSParticle3D*> particles;
};

// Has no create() and is not autoreleased: the test owns the object directly.
class RecordingListener : public PSListener {
public:
    void particleEmitted(PSParticleSystem3D*, PSParticle3D* particle) override { emitted.push_back(particle); }
    void particleExpired(PSParticleSystem3D*, PSParticle3D* particle) override { expired.push_back(particle); }
    void techniqueGone(PSParticleSystem3D* technique) override { gone.push_back(technique); }
    std::vector<PSParticle3D*> emitted;
    std::vector<PSParticle3D*> expired;
    std::vector<PSParticleSystem3D*> gone;
};

// A point emitter along +y with no spread, `rate` particles per second (or
// all at once with force emission) living `ttl` seconds at `speed`.
inline PSPointEmitter* straightEmitter(float rate, float ttl, float speed = 100.0f, bool force = false) {
    PSPointEmitter* emitter = PSPointEmitter::create();
    emitter->setEmitterType("Point");
    emitter->setParticleDirection(Vec3(0, 1, 0));
    // A fixed angle of 0 gives no spread around the +y direction.
    emitter->setAngleAttribute(fixedValue(0));
    emitter->setEmissionRateAttribute(fixedValue(rate));
    emitter->setTimeToLiveAttribute(fixedValue(ttl));
    emitter->setVelocityAttribute(fixedValue(speed));
    emitter->setForceEmission(force);
    return emitter;
}

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes random attributes yield the same values on every run.
        getRandomEngine().seed(7);
    }
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        // The pool is cleared again after the purge so that anything autoreleased during the purge
        // is also freed before the next test.
        Director::getInstance()->purgeDirector();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    static std::vector<PSParticle3D*> live(const ParticlePool& pool) {
        std::vector<PSParticle3D*> particles;
        // Assumes every active entry in the pool is a PSParticle3D.
        for (Particle3D* particle : pool.getActiveDataList()) particles.push_back(static_cast<PSParticle3D*>(particle));
        return particles;
    }
};

}  // namespace test
}  // namespace tessel
