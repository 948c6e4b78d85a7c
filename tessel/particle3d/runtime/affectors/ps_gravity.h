#pragma once

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Pulls particles towards the affector, weaker with distance and stronger
// with both masses.
class PSGravityAffector : public PSAffector {
public:
    static PSGravityAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setGravity(float gravity) { _gravity = gravity; }
    float getGravity() const { return _gravity; }

protected:
    PSGravityAffector() = default;

    float _gravity = 1.0f;
};

}  // namespace tessel
