/*
 * Declares two affectors whose affectParticle does nothing. They only store settings, which are
 * set through their setters and carried across by copyAttributesTo.
 */
#pragma once

#include "tessel/particle3d/runtime/affectors/ps_base_collider.h"

namespace tessel {

// Keeps the settings of collisions between particles; moves no particle.
class PSParticle3DInterParticleCollider : public PSBaseCollider {
public:
    // Nothing shown reads these values; they only label what _response may hold.
    enum InterParticleCollisionResponse : uint32_t {
        IPCR_AVERAGE_VELOCITY = 0,
        IPCR_ANGLE_BASED_VELOCITY = 1,
    };

    static PSParticle3DInterParticleCollider* create();

    // Empty overrides, so preparing this collider does no work of its own.
    void prepare() override {}
    void unPrepare() override {}
    void affectParticle(PSParticle3D* /*particle*/, float /*deltaTime*/) override {}
    void copyAttributesTo(PSAffector* affector) override;

    void setAdjustment(float adjustment) { _adjustment = adjustment; }
    float getAdjustment() const { return _adjustment; }
    // Any value is stored as given; nothing checks it against the enumeration.
    void setInterParticleCollisionResponse(uint32_t response) { _response = response; }
    uint32_t getInterParticleCollisionResponse() const { return _response; }

protected:
    // Protected, so instances come from create.
    PSParticle3DInterParticleCollider() = default;

    float _adjustment = 1.0f;
    uint32_t _response = IPCR_AVERAGE_VELOCITY;
};

// Keeps an avoidance radius; moves no particle.
class PSCollisionAvoidanceAffector : public PSAffector {
public:
    static PSCollisionAvoidanceAffector* create();

    void affectParticle(PSParticle3D* /*particle*/, float /*deltaTime*/) override {}
    void copyAttributesTo(PSAffector* affector) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

protected:
    PSCollisionAvoidanceAffector() = default;

    // Only stored and copied.
    float _radius = 100.0f;
};

}  // namespace tessel
