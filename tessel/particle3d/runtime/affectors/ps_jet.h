#pragma once

#include <memory>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"

namespace tessel {

// Speeds particles up along their own heading.
class PSJetAffector : public PSAffector {
public:
    static PSJetAffector* create();

    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Takes ownership; a null attribute keeps the current one.
    void setDynAcceleration(PSDynamicAttribute* acceleration);
    PSDynamicAttribute* getDynAcceleration() const { return _acceleration.get(); }
    float getScaledAcceleration() const { return _scaledAcceleration; }

protected:
    PSJetAffector();

    float _scaledAcceleration = 0.0f;
    std::unique_ptr<PSDynamicAttribute> _acceleration;
};

}  // namespace tessel
