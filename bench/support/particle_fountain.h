#pragma once

#include "tessel/content/particle_system.h"
#include "tessel/math/vec2.h"

namespace tessel::bench {

// The particle benchmarks' fountain: a looping system emitting `particles`
// over two seconds of life (so about that many alive in its steady state),
// rising from a wide base on a 480 x 320 view and falling back.
inline void makeFountain(ParticleSystem* system, float particles) {
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setLife(2.0f);
    system->setLifeVar(0.5f);
    system->setEmissionRate(particles / 2.0f);
    system->setPosition(240, 60);
    system->setPosVar(Vec2(200, 10));
    system->setAngle(90);
    system->setAngleVar(20);
    system->setSpeed(120);
    system->setSpeedVar(40);
    system->setGravity(Vec2(0, -60));
    system->setStartSize(6);
    system->setStartSizeVar(2);
    system->setEndSize(2);
    system->setStartSpinVar(90);
    system->setEndSpinVar(90);
}

}  // namespace tessel::bench
