#pragma once

#include <memory>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"

namespace tessel {

// Turns each particle's orientation about one axis, or, without one, about
// a random axis of the particle's own picked at its emission.
class PSGeometryRotator : public PSAffector {
public:
    static PSGeometryRotator* create();

    void initParticleForEmission(PSParticle3D* particle) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Takes ownership and replaces the attribute; radians per second.
    void setRotationSpeedAttribute(PSDynamicAttribute* attribute) { _rotationSpeed.reset(attribute); }
    PSDynamicAttribute* getRotationSpeedAttribute() const { return _rotationSpeed.get(); }
    // Kept as given (not normalised).
    void setRotationAxis(const Vec3& axis);
    const Vec3& getRotationAxis() const { return _rotationAxis; }
    bool isRotationAxisSet() const { return _rotationAxisSet; }
    // Each particle keeps the speed sampled at its emission.
    void setUseOwnRotationSpeed(bool useOwnRotationSpeed) { _useOwnRotationSpeed = useOwnRotationSpeed; }
    bool isUseOwnRotationSpeed() const { return _useOwnRotationSpeed; }

protected:
    PSGeometryRotator();

    float _scaledRotationSpeed = 0.0f;
    bool _useOwnRotationSpeed = false;
    std::unique_ptr<PSDynamicAttribute> _rotationSpeed;
    Vec3 _rotationAxis;
    bool _rotationAxisSet = false;
};

}  // namespace tessel
