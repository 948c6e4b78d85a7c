#pragma once

#include "tessel/particle3d/runtime/affectors/ps_base_force_affector.h"

namespace tessel {

// A force that swells and fades on a sine; at every full turn the angular
// speed may be drawn anew between its minimum and maximum.
class PSSineForceAffector : public PSBaseForceAffector {
public:
    static PSSineForceAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setFrequencyMin(float frequencyMin);
    float getFrequencyMin() const { return _frequencyMin; }
    void setFrequencyMax(float frequencyMax);
    float getFrequencyMax() const { return _frequencyMax; }
    float getFrequency() const { return _frequency; }
    float getAngle() const { return _angle; }

protected:
    PSSineForceAffector() = default;

    // Starts beyond a full turn, so the first frame wraps at once.
    float _angle = 361.0f;
    float _frequencyMin = 1.0f;
    float _frequencyMax = 1.0f;
    float _frequency = 1.0f;
};

}  // namespace tessel
