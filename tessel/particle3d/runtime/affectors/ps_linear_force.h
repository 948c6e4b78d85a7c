#pragma once

#include "tessel/particle3d/runtime/affectors/ps_base_force_affector.h"

namespace tessel {

// A constant force, weighted by the affect specialisation when added.
class PSLinearForceAffector : public PSBaseForceAffector {
public:
    static PSLinearForceAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;

protected:
    PSLinearForceAffector() = default;
};

}  // namespace tessel
