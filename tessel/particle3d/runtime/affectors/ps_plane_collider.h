#pragma once

#include "tessel/particle3d/runtime/affectors/ps_base_collider.h"

namespace tessel {

struct PSPlane {
    Vec3 normal;
    float constant = 0.0f;

    void redefine(const Vec3& newNormal, const Vec3& point) {
        normal = newNormal;
        constant = -normal.dot(point);
    }
    // Signed; zero or less is behind the plane.
    float getDistance(const Vec3& point) const { return normal.dot(point) + constant; }
};

// Keeps particles in front of a plane through the affector. The normal is
// used as set, never normalised.
class PSPlaneCollider : public PSBaseCollider {
public:
    static PSPlaneCollider* create();

    // Moves the plane to the derived position; the scale itself is not kept.
    void notifyRescaled(const Vec3& scale) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setNormal(const Vec3& normal);
    const Vec3& getNormal() const { return _normal; }
    const PSPlane& getPlane() const { return _plane; }

    void calculateDirectionAfterCollision(PSParticle3D* particle, float deltaTime);

protected:
    PSPlaneCollider() = default;

    Vec3 _normal;
    Vec3 _predictedPosition;
    PSPlane _plane;
};

}  // namespace tessel
