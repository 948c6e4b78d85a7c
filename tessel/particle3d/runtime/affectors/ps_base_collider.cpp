/*
 * Holds the helpers that colliders share: a per-frame step length, box construction centred on a
 * point, spin damping after a hit, and a one-step rollback.
 */
#include "tessel/particle3d/runtime/affectors/ps_base_collider.h"

#include <cstdlib>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

void PSBaseCollider::preUpdateAffector(float deltaTime) {
    // Distance factor for one frame, e.g. deltaTime 0.02 and velocity scale 2 give 0.04; with no
    // technique it is deltaTime alone. moveBack and the box collider's prediction both multiply
    // direction by it.
    _velocityScale = deltaTime * (_technique ? _technique->getParticleSystemScaleVelocity() : 1.0f);
}

void PSBaseCollider::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* collider = static_cast<PSBaseCollider*>(affector);
    collider->_friction = _friction;
    collider->_bouncyness = _bouncyness;
    collider->_intersectionType = _intersectionType;
    collider->_collisionType = _collisionType;
}

void PSBaseCollider::populateAlignedBox(AABB& box, const Vec3& position, float width, float height, float depth) {
    // The box is centred on position, e.g. width 4 at x 10 spans 8 to 12.
    const Vec3 half(width * 0.5f, height * 0.5f, depth * 0.5f);
    box.set(position - half, position + half);
}

void PSBaseCollider::calculateRotationSpeedAfterCollision(PSParticle3D* particle) const {
    if (particle->particleType != PSParticle3D::PT_VISUAL) return;
    // rand() runs from 0 to 2^31 - 1, so the draw lies in [0, 1).
    const float draw = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    // With friction 0.25 the spin keeps 0.75 of its speed on one side of the draw and turns around
    // at 0.75 on the other.
    const float factor = draw > 0.5f ? 1.0f - _friction : _friction - 1.0f;
    particle->rotationSpeed *= factor;
    particle->zRotationSpeed *= factor;
}

// Undoes one step of this frame's motion, so it assumes the particle moved by direction times
// _velocityScale.
void PSBaseCollider::moveBack(PSParticle3D* particle) const { particle->position -= particle->direction * _velocityScale; }

}  // namespace tessel
