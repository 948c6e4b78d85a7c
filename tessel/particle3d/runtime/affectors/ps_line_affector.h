#pragma once

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Jitters particles about the line from their original position toward
// `end`: in frames where the time step has passed, about half of the
// particles (never the first of a pass) drift toward a random point beside
// the line.
class PSLineAffector : public PSAffector {
public:
    static PSLineAffector* create();

    void notifyRescaled(const Vec3& scale) override;
    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void postUpdateAffector(float deltaTime) override;
    void firstParticleUpdate(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setMaxDeviation(float deviation);
    float getMaxDeviation() const { return _maxDeviation; }
    void setEnd(const Vec3& end) { _end = end; }
    const Vec3& getEnd() const { return _end; }
    void setTimeStep(float timeStep) { _timeStep = timeStep; }
    float getTimeStep() const { return _timeStep; }
    void setDrift(float drift);
    float getDrift() const { return _drift; }
    float getTimeSinceLastUpdate() const { return _timeSinceLastUpdate; }
    bool isUpdate() const { return _update; }

protected:
    PSLineAffector() = default;

    float _maxDeviation = 1.0f;
    float _scaledMaxDeviation = 1.0f;
    Vec3 _end;
    float _timeSinceLastUpdate = 0.0f;
    float _timeStep = 0.1f;
    float _drift = 0.0f;
    float _oneMinusDrift = 1.0f;
    bool _update = true;
    bool _first = true;
};

}  // namespace tessel
