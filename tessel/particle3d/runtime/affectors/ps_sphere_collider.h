#pragma once

#include "tessel/particle3d/runtime/affectors/ps_base_collider.h"

namespace tessel {

struct PSSphere {
    float radius = 1.0f;
    Vec3 centre;
};

// Keeps particles out of (or, with inner collision, inside) a sphere around
// the affector.
class PSSphereCollider : public PSBaseCollider {
public:
    static PSSphereCollider* create();

    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setRadius(float radius) {
        _radius = radius;
        _sphere.radius = radius;
    }
    float getRadius() const { return _radius; }
    void setInnerCollision(bool inner) { _innerCollision = inner; }
    bool isInnerCollision() const { return _innerCollision; }
    const PSSphere& getSphere() const { return _sphere; }
    // The radius with the affector's mean scale.
    float getScaledRadius() const;

    // `offset` runs from the centre to the particle, `distance` is its length.
    void calculateDirectionAfterCollision(PSParticle3D* particle, Vec3 offset, float distance);

protected:
    PSSphereCollider() = default;

    float _radius = 100.0f;
    PSSphere _sphere;
    Vec3 _predictedPosition;
    bool _innerCollision = false;
};

}  // namespace tessel
