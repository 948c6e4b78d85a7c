#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tessel/math/quaternion.h"
#include "tessel/math/vec3.h"
#include "tessel/math/vec4.h"
#include "tessel/particle3d/runtime/particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"

namespace tessel {

class PSParticle3D;
class PSParticleSystem3D;

// The base of every emitter of a technique: emission accounting (rate,
// remainder, one-shot force emission, duration and repeat-delay cycles), the
// emitter's place in the world and the default initialisation of a particle.
// Kinds override the shape-specific steps. Dynamic attributes are owned: a
// setter takes ownership of the attribute and deletes the one it replaces.
class PSEmitter : public Particle3DEmitter {
public:
    enum EmitsType : int32_t {
        ET_VISUAL = 0,
        ET_TECHNIQUE = 1,
        ET_EMITTER = 2,
        ET_AFFECTOR = 3,
        ET_SYSTEM = 4,
    };

    ~PSEmitter() override;

    // Emitters do their work through the technique's own calls; final, so
    // the technique need not call it for every particle and emitter.
    void updateEmitter(Particle3D* particle, float deltaTime) final;
    void emit(int count) override;
    void setParticleSystem(ParticleSystem3D* system) override;

    virtual void notifyStart();
    virtual void notifyStop() {}
    virtual void notifyPause() {}
    virtual void notifyResume() {}
    virtual void notifyRescaled(const Vec3& scale) { _emitterScale = scale; }
    virtual void prepare();
    // Finds the emitted technique or emitter by the emits name, once, and
    // marks it as emitted (the first step of prepare).
    void resolveEmitsEntity();
    virtual void unPrepare();
    // A copy carried by a particle starts each of its carrier's lives as a
    // started emitter does, at the carrier's place (so a kept-local particle
    // does not jump by the distance from the last life's place).
    void startAsEmitted(const Vec3& position);
    // The particle that carries this copy has expired: unprepares it, and
    // the particles emitted in that life no longer move with the copy (a
    // kept-local copy moves the particles of its current life only).
    void endCarriedLife();
    virtual void preUpdateEmitter(float /*deltaTime*/) {}
    virtual void postUpdateEmitter(float deltaTime);
    // The particles due this frame: never negative, never more than a
    // system may hold.
    virtual uint32_t calculateRequestedParticles(float timeElapsed);
    // An autoreleased copy of the same kind.
    virtual PSEmitter* clone() = 0;
    virtual void copyAttributesTo(PSEmitter* emitter);
    virtual void initParticlePosition(PSParticle3D* particle);
    virtual void initParticleDirection(PSParticle3D* particle);
    virtual void initParticleOrientation(PSParticle3D* particle);
    virtual void initParticleVelocity(PSParticle3D* particle);
    virtual void initParticleMass(PSParticle3D* particle);
    virtual void initParticleColor(PSParticle3D* particle);
    virtual void initParticleTextureCoords(PSParticle3D* particle);
    virtual float calculateTimeToLive();
    virtual void initParticleDimensions(PSParticle3D* particle);
    virtual void initParticleForEmission(PSParticle3D* particle);

    void setEnabled(bool enabled);
    bool isEnabled() const { return _isEnabled; }
    // Disabled with no repeat delay to bring it back.
    bool isEmitterDone() const { return !_isEnabled && !_dynRepeatDelaySet; }
    const Vec3& getDerivedPosition();
    // Moves a particle with the emitter when it keeps its particles local;
    // a particle of an earlier carried life stays where it is.
    bool makeParticleLocal(PSParticle3D* particle);
    // The angle of a particle's deviation, in radians; a fixed angle is a
    // maximum of which each particle takes a random share.
    float generateAngle();

    // The technique that owns the emitter, or null.
    PSParticleSystem3D* getTechnique() const { return _technique; }

    void setPosition(const Vec3& position) { _position = position; }
    const Vec3& getPosition() const { return _position; }
    const Vec3& getEmitterScale() const { return _emitterScale; }
    void setEmitterType(const std::string& type) { _emitterType = type; }
    const std::string& getEmitterType() const { return _emitterType; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setParticleDirection(const Vec3& direction);
    const Vec3& getParticleDirection() const { return _particleDirection; }
    const Vec3& getOriginalParticleDirection() const { return _originalParticleDirection; }
    const Vec3& getUpVector() const { return _upVector; }
    void setParticleOrientation(const Quaternion& orientation) { _particleOrientation = orientation; }
    void setParticleOrientationRangeStart(const Quaternion& orientation);
    void setParticleOrientationRangeEnd(const Quaternion& orientation);
    void setParticleColor(const Vec4& color) { _particleColor = color; }
    const Vec4& getParticleColor() const { return _particleColor; }
    void setParticleColorRangeStart(const Vec4& color);
    void setParticleColorRangeEnd(const Vec4& color);
    void setParticleTextureCoords(uint16_t index) { _particleTextureCoords = index; }
    void setParticleTextureCoordsRangeStart(uint16_t index);
    void setParticleTextureCoordsRangeEnd(uint16_t index);
    uint16_t getParticleTextureCoordsRangeStart() const { return _particleTextureCoordsRangeStart; }
    uint16_t getParticleTextureCoordsRangeEnd() const { return _particleTextureCoordsRangeEnd; }
    bool isParticleTextureCoordsRangeSet() const { return _particleTextureCoordsRangeSet; }
    void setEmitsName(const std::string& name);
    const std::string& getEmitsName() const { return _emitsName; }
    void setEmitsType(int32_t type) { _emitsType = type; }
    int32_t getEmitsType() const { return _emitsType; }
    Ref* getEmitsEntity() const { return _emitsEntity; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isKeepLocal() const { return _keepLocal; }
    void setAutoDirection(bool autoDirection) { _isAutoDirection = autoDirection; }
    bool isAutoDirection() const { return _isAutoDirection; }
    void setForceEmission(bool forceEmission);
    bool isForceEmission() const { return _forceEmission; }
    void setMarkedForEmission(bool marked) { _isMarkedForEmission = marked; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }

    void setEmissionRateAttribute(PSDynamicAttribute* attribute);
    void setTimeToLiveAttribute(PSDynamicAttribute* attribute);
    void setMassAttribute(PSDynamicAttribute* attribute);
    void setAngleAttribute(PSDynamicAttribute* attribute);
    void setVelocityAttribute(PSDynamicAttribute* attribute);
    void setAllDimensionsAttribute(PSDynamicAttribute* attribute);
    void setWidthAttribute(PSDynamicAttribute* attribute);
    void setHeightAttribute(PSDynamicAttribute* attribute);
    void setDepthAttribute(PSDynamicAttribute* attribute);
    void setDurationAttribute(PSDynamicAttribute* attribute);
    void setRepeatDelayAttribute(PSDynamicAttribute* attribute);
    PSDynamicAttribute* getEmissionRateAttribute() const { return _dynEmissionRate.get(); }
    PSDynamicAttribute* getTimeToLiveAttribute() const { return _dynTotalTimeToLive.get(); }
    PSDynamicAttribute* getMassAttribute() const { return _dynParticleMass.get(); }
    PSDynamicAttribute* getAngleAttribute() const { return _dynAngle.get(); }
    PSDynamicAttribute* getVelocityAttribute() const { return _dynVelocity.get(); }
    PSDynamicAttribute* getDurationAttribute() const { return _dynDuration.get(); }
    PSDynamicAttribute* getRepeatDelayAttribute() const { return _dynRepeatDelay.get(); }

protected:
    PSEmitter();

    // The technique's elapsed time, where every attribute is sampled.
    float sampleTime() const;
    // The technique's derived orientation as a rotation matrix.
    const Mat4& techniqueRotation() const;
    // Duration and repeat-delay timers for the current enabled state.
    void initTimers();

    PSParticleSystem3D* _technique = nullptr;
    Vec3 _position;
    Vec3 _latestPosition;
    Vec3 _latestPositionDiff;
    Vec3 _derivedPosition;
    Vec3 _emitterScale{1.0f, 1.0f, 1.0f};
    std::string _emitterType;
    std::string _name;
    Vec3 _particleDirection{0.0f, 1.0f, 0.0f};
    Vec3 _originalParticleDirection{0.0f, 1.0f, 0.0f};
    Quaternion _particleOrientation;
    Quaternion _particleOrientationRangeStart;
    Quaternion _particleOrientationRangeEnd;
    bool _particleOrientationRangeSet = false;
    std::unique_ptr<PSDynamicAttribute> _dynAngle;
    std::unique_ptr<PSDynamicAttribute> _dynEmissionRate;
    std::string _emitsName;
    std::unique_ptr<PSDynamicAttribute> _dynTotalTimeToLive;
    std::unique_ptr<PSDynamicAttribute> _dynParticleMass;
    std::unique_ptr<PSDynamicAttribute> _dynVelocity;
    std::unique_ptr<PSDynamicAttribute> _dynDuration;
    std::unique_ptr<PSDynamicAttribute> _dynRepeatDelay;
    std::unique_ptr<PSDynamicAttribute> _dynParticleAllDimensions;
    bool _dynParticleAllDimensionsSet = false;
    std::unique_ptr<PSDynamicAttribute> _dynParticleWidth;
    bool _dynParticleWidthSet = false;
    std::unique_ptr<PSDynamicAttribute> _dynParticleHeight;
    bool _dynParticleHeightSet = false;
    std::unique_ptr<PSDynamicAttribute> _dynParticleDepth;
    bool _dynParticleDepthSet = false;
    Vec3 _upVector;
    float _remainder = 0.0f;
    float _durationRemain = 0.0f;
    bool _dynDurationSet = false;
    float _repeatDelayRemain = 0.0f;
    bool _dynRepeatDelaySet = false;
    bool _isAutoDirection = false;
    bool _forceEmission = false;
    bool _originalForceEmission = false;
    bool _forceEmissionExecuted = false;
    bool _originalForceEmissionExecuted = false;
    Vec4 _particleColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 _particleColorRangeStart{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 _particleColorRangeEnd{1.0f, 1.0f, 1.0f, 1.0f};
    bool _particleColorRangeSet = false;
    bool _keepLocal = false;
    uint16_t _particleTextureCoords = 0;
    uint16_t _particleTextureCoordsRangeStart = 0;
    uint16_t _particleTextureCoordsRangeEnd = 0;
    bool _particleTextureCoordsRangeSet = false;
    bool _originEnabled = true;
    bool _originEnabledSet = false;
    int32_t _emitsType = ET_VISUAL;
    Ref* _emitsEntity = nullptr;
    bool _isMarkedForEmission = false;
    // Counts the ended lives of a carried copy; each particle records the
    // life it was emitted in.
    uint32_t _carriedLife = 0;
};

}  // namespace tessel
