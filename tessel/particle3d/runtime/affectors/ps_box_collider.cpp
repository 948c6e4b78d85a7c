/*
 * Reflects or stops particles at an axis-aligned box centred on the affector's world position and
 * scaled by the affector scale. preUpdateAffector rebuilds the box and its six face coordinates
 * once per frame, so it must run before any affectParticle of that frame. affectParticle tests the
 * current and predicted positions, and collide then changes direction and spin and flags the
 * particle.
 */
#include "tessel/particle3d/runtime/affectors/ps_box_collider.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSBoxCollider* PSBoxCollider::create() {
    auto* collider = new (std::nothrow) PSBoxCollider();
    if (collider) collider->autorelease();
    return collider;
}

void PSBoxCollider::preUpdateAffector(float deltaTime) {
    // Base first: it sets _velocityScale, which the predicted position and moveBack use.
    PSBaseCollider::preUpdateAffector(deltaTime);
    // Refreshes the _derivedPosition cache read on the next lines; the returned reference is not
    // needed.
    getDerivedPosition();
    populateAlignedBox(_box, _derivedPosition, _affectorScale.x * _width, _affectorScale.y * _height,
                       _affectorScale.z * _depth);
    // Face coordinates kept separately for the nearest-face search, e.g. centre x 5, width 10 and
    // scale 1 give _xmin 0 and _xmax 10.
    calculateBounds();
}

void PSBoxCollider::calculateBounds() {
    const float halfX = _affectorScale.x * _width * 0.5f;
    const float halfY = _affectorScale.y * _height * 0.5f;
    const float halfZ = _affectorScale.z * _depth * 0.5f;
    _xmin = _derivedPosition.x - halfX;
    _xmax = _derivedPosition.x + halfX;
    _ymin = _derivedPosition.y - halfY;
    _ymax = _derivedPosition.y + halfY;
    _zmin = _derivedPosition.z - halfZ;
    _zmax = _derivedPosition.z + halfZ;
}

bool PSBoxCollider::isSmallestValue(float value, const Vec3& position) const {
    const float distances[] = {position.x - _xmin, _xmax - position.x, position.y - _ymin,
                               _ymax - position.y, position.z - _zmin, _zmax - position.z};
    for (float distance : distances) {
        // Ties count as smallest, so two equal distances both qualify.
        if (value > distance) return false;
    }
    return true;
}

void PSBoxCollider::collide(PSParticle3D* particle) {
    calculateDirectionAfterCollision(particle);
    calculateRotationSpeedAfterCollision(particle);
    // Bitwise or keeps any event flags already set.
    particle->eventFlags |= PSParticle3D::PEF_COLLIDED;
}

void PSBoxCollider::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    // Where the particle will be after this frame's step.
    _predictedPosition = particle->position + particle->direction * _velocityScale;
    if (_intersectionType == IT_POINT) {
        // Already on the wrong side (for an outer box, inside it): the particle is stepped back
        // before its direction changes.
        if (_box.containPoint(particle->position) != _innerCollision) {
            moveBack(particle);
            collide(particle);
        } else if (_box.containPoint(_predictedPosition) != _innerCollision) {
            collide(particle);
        }
    } else if (_intersectionType == IT_BOX) {
        AABB particleBox;
        populateAlignedBox(particleBox, particle->position, particle->width, particle->height, particle->depth);
        // Box mode compares the particle's own box, so a large particle collides before its centre
        // reaches a face.
        if (particleBox.intersects(_box) != _innerCollision) {
            moveBack(particle);
            collide(particle);
            return;
        }
        populateAlignedBox(particleBox, _predictedPosition, particle->width, particle->height, particle->depth);
        if (particleBox.intersects(_box) != _innerCollision) collide(particle);
    }
}

void PSBoxCollider::calculateDirectionAfterCollision(PSParticle3D* particle) {
    const Vec3& position = particle->position;
    // 0, 1, 2 for the x, y and z faces; -1 when no distance qualifies (NaN).
    int axis = -1;
    // The nearest face picks the axis, x before y before z on ties, e.g. a box 0..10 on each axis
    // and position (1,5,9.5) give distances 1, 9, 5, 5, 9.5, 0.5, so z wins.
    if (isSmallestValue(position.x - _xmin, position) || isSmallestValue(_xmax - position.x, position)) {
        axis = 0;
    } else if (isSmallestValue(position.y - _ymin, position) || isSmallestValue(_ymax - position.y, position)) {
        axis = 1;
    } else if (isSmallestValue(position.z - _zmin, position) || isSmallestValue(_zmax - position.z, position)) {
        axis = 2;
    }
    Vec3& direction = particle->direction;
    float* component = axis == 0 ? &direction.x : axis == 1 ? &direction.y : axis == 2 ? &direction.z : nullptr;
    if (_collisionType == CT_FLOW) {
        if (component) *component = 0.0f;
        // Flow drops the normal part and scales the rest by -friction, e.g. direction (2,3,4) on
        // axis 0 with friction 0.5 becomes (0,-1.5,-2).
        direction *= -_friction;
    } else if (_collisionType == CT_BOUNCE) {
        if (component) *component = -*component;
        // Bounce mirrors the normal part and scales by bouncyness, e.g. (2,3,4) on axis 1 with 0.8
        // becomes (1.6,-2.4,3.2); any other collision type leaves direction unchanged.
        direction *= _bouncyness;
    }
}

void PSBoxCollider::copyAttributesTo(PSAffector* affector) {
    PSBaseCollider::copyAttributesTo(affector);
    auto* collider = static_cast<PSBoxCollider*>(affector);
    collider->_width = _width;
    collider->_height = _height;
    collider->_depth = _depth;
    collider->_innerCollision = _innerCollision;
}

}  // namespace tessel
