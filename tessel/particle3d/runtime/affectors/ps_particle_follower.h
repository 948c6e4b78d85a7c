#pragma once

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Keeps each particle within reach of the one processed before it in the
// same pass: one farther than the minimum distance (but nearer than the
// maximum) is pulled in to the minimum distance.
class PSParticleFollower : public PSAffector {
public:
    static PSParticleFollower* create();

    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void firstParticleUpdate(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setMinDistance(float distance) { _minDistance = distance; }
    float getMinDistance() const { return _minDistance; }
    void setMaxDistance(float distance) { _maxDistance = distance; }
    float getMaxDistance() const { return _maxDistance; }

protected:
    PSParticleFollower() = default;

    float _minDistance = 10.0f;
    float _maxDistance = 3.40282e38f;
    Vec3 _positionPreviousParticle;
    bool _first = false;
};

}  // namespace tessel
