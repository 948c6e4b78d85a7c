/*
 * Collides particles with a plane through the affector's derived position. setNormal,
 * notifyRescaled and copyAttributesTo rebuild _plane from _normal and that position;
 * affectParticle tests the current and predicted positions against it and hands each hit to
 * calculateDirectionAfterCollision and the base class's move-back and rotation helpers.
 */
#include "tessel/particle3d/runtime/affectors/ps_plane_collider.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSPlaneCollider* PSPlaneCollider::create() {
    auto* collider = new (std::nothrow) PSPlaneCollider();
    if (collider) collider->autorelease();
    return collider;
}

void PSPlaneCollider::setNormal(const Vec3& normal) {
    _normal = normal;
    _plane.redefine(_normal, getDerivedPosition());
}

void PSPlaneCollider::notifyRescaled(const Vec3& /*scale*/) { _plane.redefine(_normal, getDerivedPosition()); }

void PSPlaneCollider::affectParticle(PSParticle3D* particle, float deltaTime) {
    if (_intersectionType != IT_POINT) return;
    // Where the particle would be after one step of its direction times the velocity scale.
    _predictedPosition = particle->position + particle->direction * _velocityScale;
    // A particle already behind is put back and answered; otherwise only one whose predicted
    // position lies behind is answered.
    if (_plane.getDistance(particle->position) <= 0.0f) {
        moveBack(particle);
    } else if (_plane.getDistance(_predictedPosition) > 0.0f) {
        return;
    }
    calculateDirectionAfterCollision(particle, deltaTime);
    calculateRotationSpeedAfterCollision(particle);
    particle->eventFlags |= PSParticle3D::PEF_COLLIDED;
}

void PSPlaneCollider::calculateDirectionAfterCollision(PSParticle3D* particle, float deltaTime) {
    Vec3& direction = particle->direction;
    const float speed = direction.length();
    if (_collisionType == CT_FLOW) {
        // Flow leaves the direction as it is and pushes the particle out along the normal by this
        // frame's travel.
        particle->position += _normal * (speed * deltaTime);
    } else if (_collisionType == CT_BOUNCE) {
        direction.normalize();
        const Vec3 reversed = -_normal;
        // Mirrors the unit direction about the plane, e.g. normal (0,1,0) and direction (3,-4,0)
        // of speed 5 give (0.6,0.8,0), then (3,4,0) times the bounciness.
        direction -= reversed * (2.0f * direction.dot(reversed));
        direction = (direction * speed) * _bouncyness;
    }
}

void PSPlaneCollider::copyAttributesTo(PSAffector* affector) {
    PSBaseCollider::copyAttributesTo(affector);
    auto* collider = static_cast<PSPlaneCollider*>(affector);
    collider->_normal = _normal;
    // Built from the target's own derived position rather than copied.
    collider->_plane.redefine(collider->_normal, collider->getDerivedPosition());
}

}  // namespace tessel
