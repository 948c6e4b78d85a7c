/*
 * Jitters particle direction or position with uniform draws scaled by the per-axis maximum
 * deviations. preUpdateAffector raises _update once the time step has passed, affectParticle
 * applies the jitter only while it is raised, and postUpdateAffector lowers it, so each frame the
 * three must run in that order.
 */
#include "tessel/particle3d/runtime/affectors/ps_randomiser.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {

// One draw of the C library generator mapped to [-1, 1). The largest draws
// would round up to 1 in single precision; they are kept just below it.
float symmetricRand() {
    const float u = std::min(static_cast<float>(std::rand()) * (1.0f / 2147483648.0f), 0x1.fffffep-1f);
    return 2.0f * u - 1.0f;
}

}  // namespace

PSRandomiser* PSRandomiser::create() {
    auto* affector = new (std::nothrow) PSRandomiser();
    if (affector) affector->autorelease();
    return affector;
}

void PSRandomiser::setTimeStep(float timeStep) {
    _timeStep = timeStep;
    // Starting the counter at the step makes the next frame with any positive delta pass it.
    _timeSinceLastUpdate = timeStep;
}

void PSRandomiser::preUpdateAffector(float deltaTime) {
    // With no technique or nothing alive, no time is counted toward the next update.
    if (!_technique || _technique->getAliveParticleCount() == 0) return;
    _timeSinceLastUpdate += deltaTime;
    if (_timeSinceLastUpdate > _timeStep) {
        // Keeps the remainder, e.g. step 0.1, counter 0.08 plus delta 0.05 gives 0.13, an update
        // and 0.03 carried over.
        _timeSinceLastUpdate -= _timeStep;
        _update = true;
    }
}

void PSRandomiser::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    if (!particle || !_update) return;
    // Direction mode ignores the frozen flag and the affector scale.
    if (_randomDirection) {
        const float x = _maxDeviationX * symmetricRand();
        const float y = _maxDeviationY * symmetricRand();
        const float z = _maxDeviationZ * symmetricRand();
        particle->direction += Vec3(x, y, z);
        return;
    }
    if (particle->frozen) return;
    const float x = _affectorScale.x * _maxDeviationX * symmetricRand();
    const float y = _affectorScale.y * _maxDeviationY * symmetricRand();
    const float z = _affectorScale.z * _maxDeviationZ * symmetricRand();
    particle->position += Vec3(x, y, z);
}

void PSRandomiser::postUpdateAffector(float /*deltaTime*/) { _update = false; }

void PSRandomiser::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* randomiser = static_cast<PSRandomiser*>(affector);
    randomiser->_maxDeviationX = _maxDeviationX;
    randomiser->_maxDeviationY = _maxDeviationY;
    randomiser->_maxDeviationZ = _maxDeviationZ;
    randomiser->_timeStep = _timeStep;
    // The counter restarts at the step instead of being copied, and _update is not copied.
    randomiser->_timeSinceLastUpdate = _timeStep;
    randomiser->_randomDirection = _randomDirection;
}

}  // namespace tessel
