#pragma once

#include <cstdint>
#include <string>

#include "tessel/particle3d/runtime/observers/ps_event_handler.h"
#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

class PSEmitter;

// Runs a named affector once on the particle (the pre- and post-update too
// with "pre_post"); without a particle only those two run.
class PSDoAffectorEventHandler : public PSEventHandler {
public:
    static PSDoAffectorEventHandler* create();
    void handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSEventHandler* eventHandler) override;

    void setAffectorName(const std::string& name) { _affectorName = name; }
    const std::string& getAffectorName() const { return _affectorName; }
    void setPrePost(bool prePost) { _prePost = prePost; }
    bool getPrePost() const { return _prePost; }

protected:
    PSDoAffectorEventHandler() = default;
    std::string _affectorName;
    bool _prePost = false;
};

// Enables or disables a named technique, emitter, affector or observer.
class PSDoEnableComponentEventHandler : public PSEventHandler {
public:
    enum ComponentType : int32_t { CT_TECHNIQUE = 2, CT_EMITTER = 3, CT_AFFECTOR = 4, CT_OBSERVER = 5 };

    static PSDoEnableComponentEventHandler* create();
    void handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSEventHandler* eventHandler) override;

    void setComponentName(const std::string& name) { _componentName = name; }
    void setComponentType(int32_t type) { _componentType = type; }
    void setEnableComponent(bool enable) { _enableComponent = enable; }
    const std::string& getComponentName() const { return _componentName; }
    int32_t getComponentType() const { return _componentType; }
    bool isEnableComponent() const { return _enableComponent; }

protected:
    PSDoEnableComponentEventHandler() = default;
    std::string _componentName;
    int32_t _componentType = CT_EMITTER;
    bool _enableComponent = true;
};

// Ends the particle's life.
class PSDoExpireEventHandler : public PSEventHandler {
public:
    static PSDoExpireEventHandler* create();
    void handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) override;

protected:
    PSDoExpireEventHandler() = default;
};

// Stops the particle moving until it is emitted again.
class PSDoFreezeEventHandler : public PSEventHandler {
public:
    static PSDoFreezeEventHandler* create();
    void handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) override;

protected:
    PSDoFreezeEventHandler() = default;
};

// Emits particles from a named emitter at the triggering particle, letting
// them inherit chosen attributes from it. It listens to the technique that
// owns the emitter; each end unhooks from the other when it goes.
class PSDoPlacementParticleEventHandler : public PSEventHandler, public PSListener {
public:
    static PSDoPlacementParticleEventHandler* create();
    void handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSEventHandler* eventHandler) override;
    void particleEmitted(PSParticleSystem3D* technique, PSParticle3D* particle) override;
    void particleExpired(PSParticleSystem3D* technique, PSParticle3D* particle) override;

    void setForceEmitterName(const std::string& name) { _forceEmitterName = name; }
    const std::string& getForceEmitterName() const { return _forceEmitterName; }
    void setNumberOfParticles(uint32_t count) { _numberOfParticles = count; }
    uint32_t getNumberOfParticles() const { return _numberOfParticles; }
    PSParticleSystem3D* getFoundTechnique() const { return _system; }
    void setInheritPosition(bool inherit) { _inheritPosition = inherit; }
    void setInheritDirection(bool inherit) { _inheritDirection = inherit; }
    void setInheritOrientation(bool inherit) { _inheritOrientation = inherit; }
    void setInheritTimeToLive(bool inherit) { _inheritTimeToLive = inherit; }
    void setInheritMass(bool inherit) { _inheritMass = inherit; }
    void setInheritTextureCoordinate(bool inherit) { _inheritTextureCoordinate = inherit; }
    void setInheritColour(bool inherit) { _inheritColour = inherit; }
    void setInheritParticleWidth(bool inherit) { _inheritParticleWidth = inherit; }
    void setInheritParticleHeight(bool inherit) { _inheritParticleHeight = inherit; }
    void setInheritParticleDepth(bool inherit) { _inheritParticleDepth = inherit; }

protected:
    PSDoPlacementParticleEventHandler() = default;
    // The technique is gone: look the emitter up again at the next event.
    void techniqueGone(PSParticleSystem3D* technique) override;

    // What the placed particles may inherit from the triggering particle,
    // copied before anything is emitted: the placement may take that very
    // particle object from the pool for a new life (an expired particle is
    // back in the free list when its observers run).
    struct BaseValues {
        uint32_t particleType = 0;
        Vec3 position;
        Vec3 direction;
        float originalDirectionLength = 0.0f;
        float originalVelocity = 0.0f;
        float originalScaledDirectionLength = 0.0f;
        Quaternion orientation;
        Quaternion originalOrientation;
        float timeToLive = 0.0f;
        float totalTimeToLive = 0.0f;
        float timeFraction = 0.0f;
        float mass = 0.0f;
        float textureAnimationTimeStep = 0.0f;
        float textureAnimationTimeStepCount = 0.0f;
        uint16_t textureCoordsCurrent = 0;
        bool textureAnimationDirectionUp = true;
        Vec4 color;
        Vec4 originalColor;
        float width = 0.0f;
        float height = 0.0f;
        float depth = 0.0f;
    };
    void takeBaseValues(const PSParticle3D& particle);

    std::string _forceEmitterName;
    uint32_t _numberOfParticles = 1;
    PSParticleSystem3D* _system = nullptr;
    PSEmitter* _emitter = nullptr;
    bool _found = false;
    // Set while this handler places particles.
    bool _placing = false;
    BaseValues _base;
    bool _inheritPosition = true;
    bool _inheritDirection = false;
    bool _inheritOrientation = false;
    bool _inheritTimeToLive = false;
    bool _inheritMass = false;
    bool _inheritTextureCoordinate = false;
    bool _inheritColour = false;
    bool _inheritParticleWidth = false;
    bool _inheritParticleHeight = false;
    bool _inheritParticleDepth = false;
};

// Shrinks the particle's time to live or grows its speed by a fraction per second.
class PSDoScaleEventHandler : public PSEventHandler {
public:
    enum ScaleType : int32_t { ST_TIME_TO_LIVE = 0, ST_VELOCITY = 1 };

    static PSDoScaleEventHandler* create();
    void handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PSEventHandler* eventHandler) override;

    void setScaleFraction(float fraction) { _scaleFraction = fraction; }
    void setScaleType(int32_t type) { _scaleType = type; }
    float getScaleFraction() const { return _scaleFraction; }
    int32_t getScaleType() const { return _scaleType; }

protected:
    PSDoScaleEventHandler() = default;
    float _scaleFraction = 0.2f;
    int32_t _scaleType = ST_TIME_TO_LIVE;
};

// Stops the technique's particle system; its live particles finish.
class PSDoStopSystemEventHandler : public PSEventHandler {
public:
    static PSDoStopSystemEventHandler* create();
    void handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) override;

protected:
    PSDoStopSystemEventHandler() = default;
};

}  // namespace tessel
