#pragma once

#include <cstdint>
#include <string>

#include "tessel/core/ref.h"
#include "tessel/math/vec3.h"

namespace tessel {

class PSParticle3D;
class PSParticleSystem3D;

// Per-particle logic that travels with the particle: a technique holds
// templates, and every pooled particle gets its own clone of each.
class PSBehaviour : public Ref {
public:
    static PSBehaviour* create();
    ~PSBehaviour() override = default;

    virtual void notifyRescaled(const Vec3& scale) { _behaviourScale = scale; }
    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void updateBehaviour(PSParticle3D* particle, float deltaTime);
    virtual void initParticleForEmission(PSParticle3D* particle);
    virtual void initParticleForExpiration(PSParticle3D* particle, float timeElapsed);
    // An autoreleased copy.
    virtual PSBehaviour* clone();
    virtual void copyAttributesTo(PSBehaviour* behaviour);

    const std::string& getBehaviourType() const { return _behaviourType; }
    void setBehaviourType(const std::string& type) { _behaviourType = type; }
    PSParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setParticleSystem(PSParticleSystem3D* system) { _particleSystem = system; }
    const Vec3& getBehaviourScale() const { return _behaviourScale; }

protected:
    PSBehaviour() = default;

    PSParticleSystem3D* _particleSystem = nullptr;
    std::string _behaviourType;
    Vec3 _behaviourScale{1.0f, 1.0f, 1.0f};
};

// Makes its particle follow a master particle's position and direction
// for the rest of the master's life; the master's pooled object may live
// again later, and the slave does not follow that life.
class PSSlaveBehaviour : public PSBehaviour {
public:
    static PSSlaveBehaviour* create();

    void updateBehaviour(PSParticle3D* particle, float deltaTime) override;
    // A new life of the particle starts without a master (a slave emitter gives one).
    void initParticleForEmission(PSParticle3D* particle) override;
    // The master is not copied: every clone starts without one.
    PSBehaviour* clone() override;
    void copyAttributesTo(PSBehaviour* behaviour) override;

    // Follows the master's current life.
    void setMasterParticle(PSParticle3D* master);
    PSParticle3D* getMasterParticle() const { return _masterParticle; }

protected:
    PSSlaveBehaviour() = default;

    PSParticle3D* _masterParticle = nullptr;
    uint32_t _masterGeneration = 0;
};

}  // namespace tessel
