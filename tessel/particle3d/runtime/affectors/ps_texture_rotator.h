#pragma once

#include <memory>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"

namespace tessel {

// Turns each particle's texture in its plane, starting from a sampled angle
// and wrapping once past a full turn.
class PSTextureRotator : public PSAffector {
public:
    static PSTextureRotator* create();

    void initParticleForEmission(PSParticle3D* particle) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Each takes ownership and replaces the attribute.
    void setRotationAttribute(PSDynamicAttribute* attribute) { _rotation.reset(attribute); }
    PSDynamicAttribute* getRotationAttribute() const { return _rotation.get(); }
    void setRotationSpeedAttribute(PSDynamicAttribute* attribute) { _rotationSpeed.reset(attribute); }
    PSDynamicAttribute* getRotationSpeedAttribute() const { return _rotationSpeed.get(); }
    // Each particle keeps the speed sampled at its emission.
    void setUseOwnRotationSpeed(bool useOwnRotationSpeed) { _useOwnRotationSpeed = useOwnRotationSpeed; }
    bool isUseOwnRotationSpeed() const { return _useOwnRotationSpeed; }

protected:
    PSTextureRotator();

    bool _useOwnRotationSpeed = false;
    float _scaledRotationSpeed = 0.0f;
    float _twoPiRad = 6.2831855f;
    std::unique_ptr<PSDynamicAttribute> _rotation;
    std::unique_ptr<PSDynamicAttribute> _rotationSpeed;
};

}  // namespace tessel
