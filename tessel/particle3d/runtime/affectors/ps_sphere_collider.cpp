/*
 * Collides particles with a sphere centred on the affector's derived position, its radius scaled
 * by the affector's mean scale. affectParticle tests the current, then the predicted position
 * against that radius, and on a hit calls calculateDirectionAfterCollision with the offset from
 * the centre, then the base class's rotation helper, and flags the particle as collided.
 */
#include "tessel/particle3d/runtime/affectors/ps_sphere_collider.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSSphereCollider* PSSphereCollider::create() {
    auto* collider = new (std::nothrow) PSSphereCollider();
    if (collider) collider->autorelease();
    return collider;
}

void PSSphereCollider::preUpdateAffector(float deltaTime) {
    PSBaseCollider::preUpdateAffector(deltaTime);
    // Keeps the stored sphere's centre in step with the affector every frame.
    _sphere.centre = getDerivedPosition();
}

float PSSphereCollider::getScaledRadius() const {
    return _radius * (_affectorScale.x + _affectorScale.y + _affectorScale.z) * 0.3333f;
}

void PSSphereCollider::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    if (_intersectionType != IT_POINT) return;
    _predictedPosition = particle->position + particle->direction * _velocityScale;
    const float scaledRadius = getScaledRadius();
    Vec3 offset = particle->position - _derivedPosition;
    float distance = offset.length();
    // An outer collider is hit at or within the radius, an inner one beyond it; a particle already
    // on the wrong side is moved back first.
    if (_innerCollision == (distance > scaledRadius)) {
        moveBack(particle);
    } else {
        // The predicted offset replaces the current one and is the one the response uses.
        offset = _predictedPosition - _derivedPosition;
        distance = offset.length();
        if (_innerCollision != (distance > scaledRadius)) return;
    }
    calculateDirectionAfterCollision(particle, offset, distance);
    calculateRotationSpeedAfterCollision(particle);
    particle->eventFlags |= PSParticle3D::PEF_COLLIDED;
}

void PSSphereCollider::calculateDirectionAfterCollision(PSParticle3D* particle, Vec3 offset, float distance) {
    // Flow puts the particle on the surface along its offset, e.g. radius 100 and a particle 80
    // out give factor 1.25, so 100 out.
    if (_collisionType == CT_FLOW) {
        // A particle at the very centre has no way out to put it on.
        if (distance > 0.0f) particle->position = _derivedPosition + offset * (getScaledRadius() / distance);
    } else if (_collisionType == CT_BOUNCE) {
        Vec3& direction = particle->direction;
        const float speed = direction.length();
        direction.normalize();
        offset.normalize();
        // Reflects the unit direction about the unit offset, then restores the speed and applies
        // the bounciness.
        direction -= offset * (2.0f * direction.dot(offset));
        direction = (direction * speed) * _bouncyness;
    }
}

void PSSphereCollider::copyAttributesTo(PSAffector* affector) {
    PSBaseCollider::copyAttributesTo(affector);
    auto* collider = static_cast<PSSphereCollider*>(affector);
    collider->_radius = _radius;
    // The whole sphere, centre included, is copied.
    collider->_sphere = _sphere;
    collider->_innerCollision = _innerCollision;
}

}  // namespace tessel
