/*
 * Pulls each particle toward the one handled just before it by affectParticle, forming a chain in
 * processing order. firstParticleUpdate sets _first so the next particle is only recorded, not
 * moved; every call then stores the particle's final position as the anchor for the one after it.
 */
#include "tessel/particle3d/runtime/affectors/ps_particle_follower.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSParticleFollower* PSParticleFollower::create() {
    auto* affector = new (std::nothrow) PSParticleFollower();
    if (affector) affector->autorelease();
    return affector;
}

void PSParticleFollower::firstParticleUpdate(PSParticle3D* /*particle*/, float /*deltaTime*/) { _first = true; }

void PSParticleFollower::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    if (!particle) return;
    if (!_first) {
        const float distance = particle->position.distance(_positionPreviousParticle);
        const float scale = (_affectorScale.x + _affectorScale.y + _affectorScale.z) * 0.3333f;
        if (distance > _minDistance * scale && distance < _maxDistance * scale) {
            // Shrinks the offset from the anchor to the minimum length, e.g. anchor at the origin,
            // particle at (20,0,0), minimum 10, scale 1 gives factor 0.5 and so (10,0,0).
            particle->position = _positionPreviousParticle +
                                 (particle->position - _positionPreviousParticle) * (_minDistance * scale / distance);
        }
    }
    // Stored after any pull, so the next particle follows where this one ended up, not where it
    // started.
    _positionPreviousParticle = particle->position;
    _first = false;
}

void PSParticleFollower::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* follower = static_cast<PSParticleFollower*>(affector);
    follower->_minDistance = _minDistance;
    follower->_maxDistance = _maxDistance;
}

}  // namespace tessel
