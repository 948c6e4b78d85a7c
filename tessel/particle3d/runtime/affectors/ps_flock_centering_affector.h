#pragma once

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Steers particles toward the mean position of the previous frame's
// particles (the affector's own position when there were none).
class PSFlockCenteringAffector : public PSAffector {
public:
    static PSFlockCenteringAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    const Vec3& getAverage() const { return _average; }

protected:
    PSFlockCenteringAffector() = default;

    Vec3 _sum;
    Vec3 _average;
    float _count = 0.0f;
};

}  // namespace tessel
