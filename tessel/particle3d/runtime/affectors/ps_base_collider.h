#pragma once

#include <cstdint>

#include "tessel/math/aabb.h"
#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Shared settings and helpers of the affectors that keep particles on one
// side of a shape.
class PSBaseCollider : public PSAffector {
public:
    enum IntersectionType : uint32_t {
        IT_POINT = 0,
        IT_BOX = 1,
    };
    enum CollisionType : uint32_t {
        CT_NONE = 0,
        CT_BOUNCE = 1,
        CT_FLOW = 2,
    };

    // This frame's step times the technique's velocity scale.
    void preUpdateAffector(float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setFriction(float friction) { _friction = friction; }
    float getFriction() const { return _friction; }
    void setBouncyness(float bouncyness) { _bouncyness = bouncyness; }
    float getBouncyness() const { return _bouncyness; }
    void setIntersectionType(uint32_t type) { _intersectionType = type; }
    uint32_t getIntersectionType() const { return _intersectionType; }
    void setCollisionType(uint32_t type) { _collisionType = type; }
    uint32_t getCollisionType() const { return _collisionType; }
    float getVelocityScale() const { return _velocityScale; }

    static void populateAlignedBox(AABB& box, const Vec3& position, float width, float height, float depth);
    // A visual particle spins on at (1 - friction) or (friction - 1), by a coin.
    void calculateRotationSpeedAfterCollision(PSParticle3D* particle) const;

protected:
    PSBaseCollider() = default;

    // Where the particle was one step ago.
    void moveBack(PSParticle3D* particle) const;

    float _friction = 0.0f;
    float _bouncyness = 1.0f;
    uint32_t _intersectionType = IT_POINT;
    uint32_t _collisionType = CT_BOUNCE;
    float _velocityScale = 1.0f;
};

}  // namespace tessel
