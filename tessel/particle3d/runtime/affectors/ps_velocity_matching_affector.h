#pragma once

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Holds a radius for scripts that set one; it does not move particles.
class PSVelocityMatchingAffector : public PSAffector {
public:
    static PSVelocityMatchingAffector* create();

    void affectParticle(PSParticle3D* /*particle*/, float /*deltaTime*/) override {}
    void copyAttributesTo(PSAffector* affector) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

protected:
    PSVelocityMatchingAffector() = default;

    float _radius = 100.0f;
};

}  // namespace tessel
