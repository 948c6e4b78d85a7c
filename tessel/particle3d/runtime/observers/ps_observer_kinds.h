#pragma once

#include <cstdint>

#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/observers/ps_observer.h"

namespace tessel {

// Fires once in the frame the last particle of a technique that had
// particles has gone.
class PSOnClearObserver : public PSObserver {
public:
    static PSOnClearObserver* create();
    void notifyStart() override;
    void updateObserver(PSParticle3D* particle, float deltaTime, bool firstParticle) override;
    void postUpdateObserver(float deltaTime) override;
    bool observe(PSParticle3D* particle, float timeElapsed) override;

protected:
    PSOnClearObserver() = default;
    bool _continue = false;
};

// A particle collided this frame.
class PSOnCollisionObserver : public PSObserver {
public:
    static PSOnCollisionObserver* create();
    bool observe(PSParticle3D* particle, float timeElapsed) override;

protected:
    PSOnCollisionObserver() = default;
};

// Counts the particles emitted since the start against a threshold.
class PSOnCountObserver : public PSObserver {
public:
    static PSOnCountObserver* create();
    void notifyStart() override;
    bool observe(PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setThreshold(uint32_t threshold) { _threshold = threshold; }
    uint32_t getThreshold() const { return _threshold; }
    void setCompare(int32_t op) { _compare = op; }
    int32_t getCompare() const { return _compare; }

protected:
    PSOnCountObserver() = default;
    uint32_t _count = 1;
    uint32_t _threshold = 0;
    int32_t _compare = CO_LESS_THAN;
};

// A particle was emitted this frame.
class PSOnEmissionObserver : public PSObserver {
public:
    static PSOnEmissionObserver* create();
    bool observe(PSParticle3D* particle, float timeElapsed) override;

protected:
    PSOnEmissionObserver() = default;
};

// A particle carries one of the event flags of the mask.
class PSOnEventFlagObserver : public PSObserver {
public:
    static PSOnEventFlagObserver* create();
    bool observe(PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setEventFlag(uint32_t mask) { _eventFlag = mask; }
    uint32_t getEventFlag() const { return _eventFlag; }

protected:
    PSOnEventFlagObserver() = default;
    uint32_t _eventFlag = 0;
};

// A particle expired this frame.
class PSOnExpireObserver : public PSObserver {
public:
    static PSOnExpireObserver* create();
    bool observe(PSParticle3D* particle, float timeElapsed) override;

protected:
    PSOnExpireObserver() = default;
};

// A particle's position passes a threshold on any axis that has one.
class PSOnPositionObserver : public PSObserver {
public:
    static PSOnPositionObserver* create();
    bool observe(PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setPositionXThreshold(float threshold);
    void setPositionYThreshold(float threshold);
    void setPositionZThreshold(float threshold);
    void setComparePositionX(int32_t op) { _comparePositionX = op; }
    void setComparePositionY(int32_t op) { _comparePositionY = op; }
    void setComparePositionZ(int32_t op) { _comparePositionZ = op; }
    const Vec3& getPositionThreshold() const { return _positionThreshold; }
    // Per axis x, y, z: whether a threshold was set, and its operator.
    bool isPositionThresholdSet(int axis) const {
        return axis == 0 ? _positionXThresholdSet : axis == 1 ? _positionYThresholdSet : _positionZThresholdSet;
    }
    int32_t getComparePosition(int axis) const {
        return axis == 0 ? _comparePositionX : axis == 1 ? _comparePositionY : _comparePositionZ;
    }

protected:
    PSOnPositionObserver() = default;
    Vec3 _positionThreshold;
    bool _positionXThresholdSet = false;
    bool _positionYThresholdSet = false;
    bool _positionZThresholdSet = false;
    int32_t _comparePositionX = CO_LESS_THAN;
    int32_t _comparePositionY = CO_LESS_THAN;
    int32_t _comparePositionZ = CO_LESS_THAN;
};

// The technique's live particles reached a quota (as of the last frame).
class PSOnQuotaObserver : public PSObserver {
public:
    static PSOnQuotaObserver* create();
    void postUpdateObserver(float deltaTime) override;
    bool observe(PSParticle3D* particle, float timeElapsed) override;

protected:
    PSOnQuotaObserver() = default;
    bool _quotaReached = false;
};

// Fires in a random share of the frames, without a particle.
class PSOnRandomObserver : public PSObserver {
public:
    static PSOnRandomObserver* create();
    void preUpdateObserver(float deltaTime) override;
    void updateObserver(PSParticle3D* particle, float deltaTime, bool firstParticle) override;
    bool observe(PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }

protected:
    PSOnRandomObserver() = default;
    float _threshold = 0.5f;
};

// A particle's age, or the technique's time since it started, passes a threshold.
class PSOnTimeObserver : public PSObserver {
public:
    static PSOnTimeObserver* create();
    void preUpdateObserver(float deltaTime) override;
    bool observe(PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setThreshold(float threshold) { _threshold = threshold; }
    void setCompare(int32_t op) { _compare = op; }
    void setSinceStartSystem(bool sinceStart) { _sinceStartSystem = sinceStart; }

protected:
    PSOnTimeObserver() = default;
    float _threshold = 0.0f;
    int32_t _compare = CO_GREATER_THAN;
    bool _sinceStartSystem = false;
};

// A particle's speed passes a threshold.
class PSOnVelocityObserver : public PSObserver {
public:
    static PSOnVelocityObserver* create();
    bool observe(PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setThreshold(float threshold) { _threshold = threshold; }
    void setCompare(int32_t op) { _compare = op; }

protected:
    PSOnVelocityObserver() = default;
    float _threshold = 0.0f;
    int32_t _compare = CO_LESS_THAN;
};

}  // namespace tessel
