/*
 * Pulls particles toward the previous frame's centre of mass: affectParticle adds each position
 * into _sum and _count while steering, and the next preUpdateAffector turns those into _average
 * and resets them.
 */
#include "tessel/particle3d/runtime/affectors/ps_flock_centering_affector.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSFlockCenteringAffector* PSFlockCenteringAffector::create() {
    auto* affector = new (std::nothrow) PSFlockCenteringAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSFlockCenteringAffector::preUpdateAffector(float /*deltaTime*/) {
    // E.g. last frame's particles at (0,0,0) and (2,0,0) give average (1,0,0); a particle at the
    // origin with deltaTime 0.1 then gains (0.1,0,0) of direction.
    _average = _count == 0.0f ? getDerivedPosition() : _sum * (1.0f / _count);
    _sum = Vec3();
    _count = 0.0f;
}

void PSFlockCenteringAffector::affectParticle(PSParticle3D* particle, float deltaTime) {
    if (!particle) return;
    _sum += particle->position;
    _count += 1.0f;
    particle->direction += (_average - particle->position) * deltaTime;
}

void PSFlockCenteringAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* flock = static_cast<PSFlockCenteringAffector*>(affector);
    flock->_sum = _sum;
    flock->_average = _average;
    flock->_count = _count;
}

}  // namespace tessel
