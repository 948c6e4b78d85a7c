#pragma once

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Points each particle at the one processed just before it in the same
// pass, and with resize stretches its height to that distance.
class PSAlignAffector : public PSAffector {
public:
    static PSAlignAffector* create();

    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void firstParticleUpdate(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setResize(bool resize) { _resize = resize; }
    bool isResize() const { return _resize; }

protected:
    PSAlignAffector() = default;

    bool _resize = false;
    // Only valid within one pass: the first particle of every pass resets it.
    PSParticle3D* _previousParticle = nullptr;
};

}  // namespace tessel
