/*
 * Creation and attribute copying for two affectors that only hold settings. The inter-particle
 * collider copies its base collider's settings plus adjustment and response. The avoidance
 * affector copies its radius.
 */
#include "tessel/particle3d/runtime/affectors/ps_inter_particle_collider.h"

#include <new>

namespace tessel {

PSParticle3DInterParticleCollider* PSParticle3DInterParticleCollider::create() {
    auto* collider = new (std::nothrow) PSParticle3DInterParticleCollider();
    if (collider) collider->autorelease();
    return collider;
}

void PSParticle3DInterParticleCollider::copyAttributesTo(PSAffector* affector) {
    PSBaseCollider::copyAttributesTo(affector);
    // Assumes the target is of the same class.
    auto* collider = static_cast<PSParticle3DInterParticleCollider*>(affector);
    collider->_adjustment = _adjustment;
    collider->_response = _response;
}

PSCollisionAvoidanceAffector* PSCollisionAvoidanceAffector::create() {
    auto* affector = new (std::nothrow) PSCollisionAvoidanceAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSCollisionAvoidanceAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    // Nothing else is copied; the avoidance affector has no other state of its own.
    static_cast<PSCollisionAvoidanceAffector*>(affector)->_radius = _radius;
}

}  // namespace tessel
