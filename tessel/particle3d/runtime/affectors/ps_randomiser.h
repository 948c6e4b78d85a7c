#pragma once

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Adds a random step to each particle's direction (or, in position mode, to
// the position of each particle that is not frozen) in frames where the
// time step has passed; the first frame always does.
class PSRandomiser : public PSAffector {
public:
    static PSRandomiser* create();

    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void postUpdateAffector(float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setMaxDeviationX(float deviation) { _maxDeviationX = deviation; }
    void setMaxDeviationY(float deviation) { _maxDeviationY = deviation; }
    void setMaxDeviationZ(float deviation) { _maxDeviationZ = deviation; }
    float getMaxDeviationX() const { return _maxDeviationX; }
    float getMaxDeviationY() const { return _maxDeviationY; }
    float getMaxDeviationZ() const { return _maxDeviationZ; }
    // Also restarts the counter at the step.
    void setTimeStep(float timeStep);
    float getTimeStep() const { return _timeStep; }
    float getTimeSinceLastUpdate() const { return _timeSinceLastUpdate; }
    void setRandomDirection(bool randomDirection) { _randomDirection = randomDirection; }
    bool isRandomDirection() const { return _randomDirection; }
    bool isUpdate() const { return _update; }

protected:
    PSRandomiser() = default;

    float _maxDeviationX = 0.0f;
    float _maxDeviationY = 0.0f;
    float _maxDeviationZ = 0.0f;
    float _timeSinceLastUpdate = 0.0f;
    float _timeStep = 0.0f;
    bool _randomDirection = true;
    bool _update = true;
};

}  // namespace tessel
