/*
 * Applies a constant force vector each frame. It either adds the vector scaled by frame time, or
 * averages it into the direction.
 */
#include "tessel/particle3d/runtime/affectors/ps_linear_force.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSLinearForceAffector* PSLinearForceAffector::create() {
    auto* affector = new (std::nothrow) PSLinearForceAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSLinearForceAffector::preUpdateAffector(float deltaTime) { _scaledVector = _forceVector * deltaTime; }

void PSLinearForceAffector::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    if (_forceApplication == FA_ADD) {
        particle->direction += _scaledVector * calculateAffectSpecialisationFactor(particle);
    } else {
        // This branch uses no frame time or specialisation: from rest, force (10, 0, 0) gives 5,
        // then 7.5, closing in on the force itself.
        particle->direction = (particle->direction + _forceVector) * 0.5f;
    }
}

}  // namespace tessel
