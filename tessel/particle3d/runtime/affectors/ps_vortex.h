/*
 * Declares the vortex affector: a user-set rotation axis, the per-frame rotation quaternion built
 * from it, and an owned speed attribute.
 */
#pragma once

#include <memory>

#include "tessel/math/quaternion.h"
#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"

namespace tessel {

// Turns particles about an axis through the affector.
class PSVortexAffector : public PSAffector {
public:
    static PSVortexAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setRotationVector(const Vec3& rotationVector) { _rotationVector = rotationVector; }
    const Vec3& getRotationVector() const { return _rotationVector; }
    // Takes ownership; a null attribute keeps the current one.
    void setRotationSpeedAttribute(PSDynamicAttribute* rotationSpeed);
    PSDynamicAttribute* getRotationSpeedAttribute() const { return _rotationSpeed.get(); }
    const Quaternion& getRotation() const { return _rotation; }

protected:
    PSVortexAffector();

    // Taken in the technique's local frame; it is turned by the technique's orientation each
    // frame.
    Vec3 _rotationVector;
    // Identity until the first preUpdateAffector.
    Quaternion _rotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<PSDynamicAttribute> _rotationSpeed;
};

}  // namespace tessel
