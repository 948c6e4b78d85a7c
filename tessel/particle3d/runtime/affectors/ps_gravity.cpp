/*
 * Pulls each particle toward the affector's derived position, with a force of gravity times both
 * masses over the squared distance, scaled by the technique's velocity scale.
 */
#include "tessel/particle3d/runtime/affectors/ps_gravity.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

PSGravityAffector* PSGravityAffector::create() {
    auto* affector = new (std::nothrow) PSGravityAffector();
    if (affector) affector->autorelease();
    return affector;
}

// Only the call is made, once per frame, before the particles are affected.
void PSGravityAffector::preUpdateAffector(float /*deltaTime*/) { getDerivedPosition(); }

void PSGravityAffector::affectParticle(PSParticle3D* particle, float deltaTime) {
    const Vec3 toAffector = _derivedPosition - particle->position;
    const float lengthSquared = toAffector.dot(toAffector);
    // A particle right on the affector has no direction to be pulled in.
    if (!(lengthSquared > 0.0f)) return;
    const float scaleVelocity = _technique ? _technique->getParticleSystemScaleVelocity() : 1.0f;
    const float force = scaleVelocity * _gravity * particle->mass * _mass / lengthSquared;
    // toAffector is not normalised, so the change grows as distance over distance squared. Gravity
    // 1, unit masses and distance 2 give a force of 0.25 and a change of 0.5 per second.
    particle->direction += toAffector * (force * deltaTime * calculateAffectSpecialisationFactor(particle));
}

void PSGravityAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    static_cast<PSGravityAffector*>(affector)->_gravity = _gravity;
}

}  // namespace tessel
