/*
 * Implements the behaviour shared by every emitter. Each frame calculateRequestedParticles turns
 * the emission rate into whole particles, carrying the fraction in _remainder, and runs the
 * duration and repeat-delay cycle, which flips the enabled state through setEnabled and
 * initTimers. For each new particle initParticleForEmission runs the init steps in a fixed order,
 * and velocity scales the direction set before it. Attributes are sampled at the technique's
 * elapsed time, or at 0 with no technique. notifyStart restores the saved starting state, prepare
 * resolves the emitted entity, and postUpdateEmitter records movement for kept-local particles.
 */
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"

#include <algorithm>
#include <cmath>

#include "tessel/particle3d/runtime/ps_limits.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"

namespace tessel {

namespace {

std::unique_ptr<PSDynamicAttribute> fixedAttribute(float value) {
    auto attribute = std::make_unique<PSDynamicAttributeFixed>();
    attribute->setValue(value);
    return attribute;
}

// A deep copy; a null attribute copies as null.
std::unique_ptr<PSDynamicAttribute> cloneAttribute(PSDynamicAttribute* attribute) {
    return std::unique_ptr<PSDynamicAttribute>(attribute ? attribute->clone() : nullptr);
}

// The whole particles owed: a NaN, infinite or negative amount owes none,
// and no amount owes more than a system may hold.
uint32_t wholeParticles(float amount) {
    // The negated test also catches NaN, since every comparison with NaN is false. Amounts below 1
    // owe none, and 3.9 owes 3.
    if (!(amount >= 1.0f)) return 0;
    // The clamp comes before the cast because converting a float too large for uint32_t is
    // undefined.
    if (amount >= static_cast<float>(kMaxParticlesPerSystem)) return kMaxParticlesPerSystem;
    return static_cast<uint32_t>(amount);
}

}  // namespace

// Default angle 20 (degrees, converted in generateAngle), rate 10, life 3, mass 1 and velocity
// 100. Duration, delay and dimensions start at 0, but their flags are false, so they stay unused
// until set.
PSEmitter::PSEmitter()
    : _dynAngle(fixedAttribute(20.0f)),
      _dynEmissionRate(fixedAttribute(10.0f)),
      _dynTotalTimeToLive(fixedAttribute(3.0f)),
      _dynParticleMass(fixedAttribute(1.0f)),
      _dynVelocity(fixedAttribute(100.0f)),
      _dynDuration(fixedAttribute(0.0f)),
      _dynRepeatDelay(fixedAttribute(0.0f)),
      _dynParticleAllDimensions(fixedAttribute(0.0f)),
      _dynParticleWidth(fixedAttribute(0.0f)),
      _dynParticleHeight(fixedAttribute(0.0f)),
      _dynParticleDepth(fixedAttribute(0.0f)) {}

PSEmitter::~PSEmitter() {
    // Neither pointer is deleted here; they are only cleared.
    _particleSystem = nullptr;
    _technique = nullptr;
}

void PSEmitter::updateEmitter(Particle3D* /*particle*/, float /*deltaTime*/) {}
void PSEmitter::emit(int /*count*/) {}

void PSEmitter::setParticleSystem(ParticleSystem3D* system) {
    _particleSystem = system;
    // _technique is null when the system is not a PSParticleSystem3D, and every
    // technique-dependent step then falls back.
    _technique = dynamic_cast<PSParticleSystem3D*>(system);
}

float PSEmitter::sampleTime() const { return _technique ? _technique->getTimeElapsedSinceStart() : 0.0f; }

const Mat4& PSEmitter::techniqueRotation() const {
    return _technique ? _technique->getDerivedRotation() : Mat4::IDENTITY;
}

void PSEmitter::setEnabled(bool enabled) {
    _isEnabled = enabled;
    // Only the first call records the starting state that notifyStart restores.
    if (!_originEnabledSet) {
        _originEnabled = enabled;
        _originEnabledSet = true;
    }
    // Timers restart for the new state on every call, even when the state does not change.
    initTimers();
}

// With duration 2 and delay 1 the emitter runs 2 s, rests 1 s and repeats. With no duration set,
// _durationRemain keeps its value, which is 0 after notifyStart.
void PSEmitter::initTimers() {
    if (_isEnabled) {
        if (_dynDurationSet) {
            _durationRemain = PSDynamicAttributeSampler::sample(_dynDuration.get(), sampleTime());
        }
        // A positive duration clears any leftover delay.
        if (_durationRemain > 0.0f) _repeatDelayRemain = 0.0f;
    } else if (_dynRepeatDelaySet) {
        _repeatDelayRemain = PSDynamicAttributeSampler::sample(_dynRepeatDelay.get(), sampleTime());
    }
}

void PSEmitter::setParticleDirection(const Vec3& direction) {
    _particleDirection = direction;
    _originalParticleDirection = direction;
    // _originalParticleDirection keeps the length as given; only the working direction is
    // normalised.
    _particleDirection.normalize();
    // A unit vector perpendicular to the direction, handed to randomDeviant in
    // initParticleDirection.
    _upVector = PSVectorUtil::perpendicular(_particleDirection);
    _upVector.normalize();
}

void PSEmitter::setParticleOrientationRangeStart(const Quaternion& orientation) {
    _particleOrientationRangeStart = orientation;
    // Setting either end turns the range on, and the other end keeps its previous value; the same
    // holds for the colour and texture ranges below.
    _particleOrientationRangeSet = true;
}

void PSEmitter::setParticleOrientationRangeEnd(const Quaternion& orientation) {
    _particleOrientationRangeEnd = orientation;
    _particleOrientationRangeSet = true;
}

void PSEmitter::setParticleColorRangeStart(const Vec4& color) {
    _particleColorRangeStart = color;
    _particleColorRangeSet = true;
}

void PSEmitter::setParticleColorRangeEnd(const Vec4& color) {
    _particleColorRangeEnd = color;
    _particleColorRangeSet = true;
}

void PSEmitter::setParticleTextureCoordsRangeStart(uint16_t index) {
    _particleTextureCoordsRangeStart = index;
    _particleTextureCoordsRangeSet = true;
}

void PSEmitter::setParticleTextureCoordsRangeEnd(uint16_t index) {
    _particleTextureCoordsRangeEnd = index;
    _particleTextureCoordsRangeSet = true;
}

void PSEmitter::setEmitsName(const std::string& name) {
    _emitsName = name;
    // Cleared so the next resolveEmitsEntity looks up the new name.
    _emitsEntity = nullptr;
}

void PSEmitter::setForceEmission(bool forceEmission) {
    _forceEmission = forceEmission;
    _originalForceEmission = forceEmission;
    // Clearing both executed flags lets the one-shot burst fire again after the next start.
    _forceEmissionExecuted = false;
    _originalForceEmissionExecuted = false;
}

// Each setter takes ownership and deletes the attribute it replaces. These five set no flag
// because they are always in use; a null rate makes calculateRequestedParticles request nothing.
void PSEmitter::setEmissionRateAttribute(PSDynamicAttribute* attribute) { _dynEmissionRate.reset(attribute); }
void PSEmitter::setTimeToLiveAttribute(PSDynamicAttribute* attribute) { _dynTotalTimeToLive.reset(attribute); }
void PSEmitter::setMassAttribute(PSDynamicAttribute* attribute) { _dynParticleMass.reset(attribute); }
void PSEmitter::setAngleAttribute(PSDynamicAttribute* attribute) { _dynAngle.reset(attribute); }
void PSEmitter::setVelocityAttribute(PSDynamicAttribute* attribute) { _dynVelocity.reset(attribute); }

void PSEmitter::setAllDimensionsAttribute(PSDynamicAttribute* attribute) {
    _dynParticleAllDimensions.reset(attribute);
    // From now on initParticleDimensions prefers this attribute over width, height and depth.
    _dynParticleAllDimensionsSet = true;
}

void PSEmitter::setWidthAttribute(PSDynamicAttribute* attribute) {
    _dynParticleWidth.reset(attribute);
    _dynParticleWidthSet = true;
}

void PSEmitter::setHeightAttribute(PSDynamicAttribute* attribute) {
    _dynParticleHeight.reset(attribute);
    _dynParticleHeightSet = true;
}

void PSEmitter::setDepthAttribute(PSDynamicAttribute* attribute) {
    _dynParticleDepth.reset(attribute);
    _dynParticleDepthSet = true;
}

void PSEmitter::setDurationAttribute(PSDynamicAttribute* attribute) {
    _dynDuration.reset(attribute);
    _dynDurationSet = true;
    // The new duration takes effect at once: the timers are resampled for the current state.
    initTimers();
}

void PSEmitter::setRepeatDelayAttribute(PSDynamicAttribute* attribute) {
    _dynRepeatDelay.reset(attribute);
    _dynRepeatDelaySet = true;
    initTimers();
}

// Normal path, rate 10 at 0.25 s frames: the remainder goes to 2.5, so 2 are due and 0.5 carries
// over; the next frame gives 3.0, so 3 are due.
uint32_t PSEmitter::calculateRequestedParticles(float timeElapsed) {
    if (!_isEnabled) {
        if (_dynRepeatDelaySet) {
            // Only the delay counts down while disabled. The frame that re-enables still returns
            // 0.
            _repeatDelayRemain -= timeElapsed;
            if (_repeatDelayRemain <= 0.0f) setEnabled(true);
        }
        return 0;
    }
    uint32_t count = 0;
    if (_dynEmissionRate) {
        const float rate = _dynEmissionRate->getValue(sampleTime());
        // The whole sampled rate is emitted once, so rate 50 gives 50 on the first call and none
        // after, until notifyStart or setForceEmission clears the executed flag.
        if (_forceEmission) {
            if (!_forceEmissionExecuted) {
                count = wholeParticles(rate);
                _forceEmissionExecuted = true;
            }
        } else {
            _remainder += rate * timeElapsed;
            // A non-finite rate must not poison every later frame.
            if (!std::isfinite(_remainder)) _remainder = 0.0f;
            count = wholeParticles(_remainder);
        }
        // Only the fraction carries on, so 2.5 − 2 leaves 0.5.
        _remainder -= static_cast<float>(count);
    }
    // The duration only runs down while enabled, since a disabled emitter returned above.
    // Disabling resamples the repeat delay.
    if (_dynDurationSet) {
        _durationRemain -= timeElapsed;
        if (_durationRemain <= 0.0f) setEnabled(false);
    }
    return count;
}

void PSEmitter::notifyStart() {
    // The force flags come back from the copies saved by setForceEmission or unPrepare.
    _forceEmission = _originalForceEmission;
    _forceEmissionExecuted = _originalForceEmissionExecuted;
    _remainder = 0.0f;
    _durationRemain = 0.0f;
    _repeatDelayRemain = 0.0f;
    // Runs initTimers, so a set duration or delay is sampled afresh for this start.
    setEnabled(_originEnabled);
}

void PSEmitter::startAsEmitted(const Vec3& position) {
    // Runs before the position is set; _latestPosition is then taken at the new place and the diff
    // cleared, so kept-local particles do not jump.
    notifyStart();
    _position = position;
    _latestPosition = getDerivedPosition();
    _latestPositionDiff = Vec3::ZERO;
}

void PSEmitter::endCarriedLife() {
    unPrepare();
    // Incremented after unPrepare. Particles that recorded the old life no longer match in
    // makeParticleLocal.
    ++_carriedLife;
}

void PSEmitter::unPrepare() {
    // The current force flag becomes the one restored at the next start, and its burst is allowed
    // again.
    _originalForceEmission = _forceEmission;
    _forceEmissionExecuted = false;
    _originalForceEmissionExecuted = false;
}

void PSEmitter::prepare() {
    resolveEmitsEntity();
    // Recorded after resolving, so the first postUpdateEmitter measures only movement since
    // prepare.
    _latestPosition = getDerivedPosition();
}

void PSEmitter::resolveEmitsEntity() {
    // Runs only while unresolved and with a technique. A name that matches nothing stays
    // unresolved and is tried again on the next prepare.
    if (!_emitsEntity && _technique) {
        if (_emitsType == ET_TECHNIQUE) {
            PSParticleSystem3D* system = _technique->getParentParticleSystem();
            if (system) {
                // The first child whose name matches wins.
                for (Node* child : system->getChildren()) {
                    auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
                    if (technique && technique->getName() == _emitsName) {
                        // The system's start marks what is emitted. A copy in
                        // a pool marks nothing, nor does a technique mark
                        // itself: either would stop a technique that runs.
                        if (technique != _technique && !_technique->isEmittedCopy()) {
                            technique->setMarkedForEmission(true);
                        }
                        _emitsEntity = technique;
                        break;
                    }
                }
            }
        } else if (_emitsType == ET_EMITTER) {
            // A found emitter is always marked, with no check for this emitter itself.
            PSEmitter* emitter = _technique->getEmitter(_emitsName);
            if (emitter) {
                emitter->setMarkedForEmission(true);
                _emitsEntity = emitter;
            }
        }
    }
}

const Vec3& PSEmitter::getDerivedPosition() {
    // A marked emitter, or one with no technique, uses _position as the world position.
    if (_isMarkedForEmission || !_technique) {
        _derivedPosition = _position;
    } else {
        // With position (1,0,0), scale (2,2,2), no rotation and the technique at (5,0,0), the
        // result is (7,0,0).
        Vec3 local(_position.x * _emitterScale.x, _position.y * _emitterScale.y, _position.z * _emitterScale.z);
        techniqueRotation().transformVector(local, &local);
        _derivedPosition = _technique->getDerivedPosition() + local;
    }
    return _derivedPosition;
}

void PSEmitter::postUpdateEmitter(float /*deltaTime*/) {
    const Vec3 position = getDerivedPosition();
    // The emitter's movement since the last call, used by makeParticleLocal.
    _latestPositionDiff = position - _latestPosition;
    _latestPosition = position;
}

bool PSEmitter::makeParticleLocal(PSParticle3D* particle) {
    // Returns true for a null particle or a kept-local emitter, and false when particles are not
    // kept local.
    if (!particle) return true;
    if (!_keepLocal) return false;
    if (particle->emitterLife == _carriedLife) particle->position += _latestPositionDiff;
    return true;
}

float PSEmitter::generateAngle() {
    // 0.017453292 is π/180, degrees to radians. A fixed 20° becomes 0.349 rad, scaled below by a
    // random fraction; other attribute types are used as sampled.
    float angle = PSDynamicAttributeSampler::sample(_dynAngle.get(), sampleTime()) * 0.017453292f;
    if (_dynAngle && _dynAngle->getType() == PSDynamicAttribute::DAT_FIXED) angle *= systemRandomFraction();
    return angle;
}

void PSEmitter::initParticleForEmission(PSParticle3D* particle) {
    particle->parentEmitter = this;
    // Records the owner and the carried life that makeParticleLocal compares.
    particle->emitterLife = _carriedLife;
    initParticlePosition(particle);
    initParticleDirection(particle);
    // Must follow initParticleDirection, since it scales the direction set there.
    initParticleVelocity(particle);
    initParticleOrientation(particle);
    initParticleMass(particle);
    initParticleColor(particle);
    initParticleTextureCoords(particle);
    particle->totalTimeToLive = calculateTimeToLive();
    // The particle starts with its whole life left.
    particle->timeToLive = particle->totalTimeToLive;
    initParticleDimensions(particle);
}

void PSEmitter::initParticlePosition(PSParticle3D* particle) {
    particle->position = getDerivedPosition();
    particle->originalPosition = particle->position;
    particle->latestPosition = particle->position;
}

void PSEmitter::initParticleDirection(PSParticle3D* particle) {
    const float angle = generateAngle();
    // An angle of 0 keeps the emitter's direction exactly and skips the random deviation.
    particle->direction =
        angle != 0.0f ? PSVectorUtil::randomDeviant(_particleDirection, angle, _upVector) : _particleDirection;
    particle->originalDirection = particle->direction;
    particle->originalDirectionLength = particle->direction.length();
}

void PSEmitter::initParticleVelocity(PSParticle3D* particle) {
    const float velocity = PSDynamicAttributeSampler::sample(_dynVelocity.get(), sampleTime(), 1.0f);
    // A unit direction times velocity 100 gives a direction of length 100.
    particle->direction *= velocity;
    particle->originalVelocity = velocity;
    particle->originalScaledDirectionLength = particle->direction.length();
}

void PSEmitter::initParticleOrientation(PSParticle3D* particle) {
    if (_particleOrientationRangeSet) {
        // A random blend between the two ends.
        Quaternion::lerp(_particleOrientationRangeStart, _particleOrientationRangeEnd, systemRandomFraction(),
                         &particle->orientation);
    } else {
        particle->orientation = _particleOrientation;
    }
    particle->originalOrientation = particle->orientation;
}

void PSEmitter::initParticleMass(PSParticle3D* particle) {
    particle->mass = PSDynamicAttributeSampler::sample(_dynParticleMass.get(), sampleTime(), 1.0f);
}

void PSEmitter::initParticleColor(PSParticle3D* particle) {
    if (_particleColorRangeSet) {
        const float* start = &_particleColorRangeStart.x;
        const float* end = &_particleColorRangeEnd.x;
        float* color = &particle->color.x;
        for (int i = 0; i < 4; ++i) {
            // Each channel is drawn on its own, and min/max lets the ends come in either order: a
            // red of 0.8 to 0.2 gives a value from 0.2 to 0.8.
            const float lo = std::min(start[i], end[i]);
            const float hi = std::max(start[i], end[i]);
            color[i] = lo + (hi - lo) * engineRandomFraction();
        }
    } else {
        particle->color = _particleColor;
    }
    particle->originalColor = particle->color;
}

void PSEmitter::initParticleTextureCoords(PSParticle3D* particle) {
    if (_particleTextureCoordsRangeSet) {
        const float start = _particleTextureCoordsRangeStart;
        // For range 2..4, a fraction of 0 gives 2 and a fraction of 1 gives 4.999, which truncates
        // to 4. This gives the last cell a share without passing it.
        const float end = _particleTextureCoordsRangeEnd + 0.999f;
        particle->textureCoordsCurrent = static_cast<uint16_t>(start + (end - start) * engineRandomFraction());
    } else {
        particle->textureCoordsCurrent = _particleTextureCoords;
    }
}

float PSEmitter::calculateTimeToLive() {
    // The particle's total life, sampled at the technique's elapsed time.
    return PSDynamicAttributeSampler::sample(_dynTotalTimeToLive.get(), sampleTime(), 10.0f);
}

void PSEmitter::initParticleDimensions(PSParticle3D* particle) {
    const float x = sampleTime();
    // A set and present all-dimensions attribute gives every axis the same value, scaled per axis.
    if (_dynParticleAllDimensionsSet && _dynParticleAllDimensions) {
        const float value = _dynParticleAllDimensions->getValue(x);
        particle->setOwnDimensions(value * _emitterScale.x, value * _emitterScale.y, value * _emitterScale.z);
        return;
    }
    // With nothing set, the technique's default size is scaled. Without a technique only the
    // bounding radius is recomputed.
    if (!_dynParticleAllDimensionsSet && !_dynParticleWidthSet && !_dynParticleHeightSet &&
        !_dynParticleDepthSet) {
        if (_technique) {
            particle->width = _emitterScale.x * _technique->getDefaultWidth();
            particle->height = _emitterScale.y * _technique->getDefaultHeight();
            particle->depth = _emitterScale.z * _technique->getDefaultDepth();
        }
        particle->calculateBoundingSphereRadius();
        return;
    }
    // Unset axes are 0.
    const float width = _dynParticleWidthSet ? PSDynamicAttributeSampler::sample(_dynParticleWidth.get(), x) : 0.0f;
    const float height =
        _dynParticleHeightSet ? PSDynamicAttributeSampler::sample(_dynParticleHeight.get(), x) : 0.0f;
    const float depth = _dynParticleDepthSet ? PSDynamicAttributeSampler::sample(_dynParticleDepth.get(), x) : 0.0f;
    // False only when the all-dimensions flag is set with a null attribute; the particle's
    // dimensions are then left as they were.
    if (_dynParticleWidthSet || _dynParticleHeightSet || _dynParticleDepthSet) {
        particle->setOwnDimensions(width * _emitterScale.x, height * _emitterScale.y, depth * _emitterScale.z);
    }
}

// Copies settings but no runtime counters: remainder, timers, latest positions and carried life
// stay the target's own. The emits entity is cleared so the target resolves its own, and the force
// burst is re-armed for the copy.
void PSEmitter::copyAttributesTo(PSEmitter* emitter) {
    emitter->_emitterType = _emitterType;
    emitter->_name = _name;
    emitter->_emitsName = _emitsName;
    emitter->_emitsEntity = nullptr;
    emitter->_emitsType = _emitsType;
    emitter->_position = _position;
    emitter->_isEnabled = _isEnabled;
    emitter->_originEnabled = _originEnabled;
    emitter->_originEnabledSet = _originEnabledSet;
    emitter->_particleDirection = _particleDirection;
    emitter->_originalParticleDirection = _originalParticleDirection;
    emitter->_particleOrientation = _particleOrientation;
    emitter->_particleOrientationRangeStart = _particleOrientationRangeStart;
    emitter->_particleOrientationRangeEnd = _particleOrientationRangeEnd;
    emitter->_particleOrientationRangeSet = _particleOrientationRangeSet;
    emitter->_isMarkedForEmission = _isMarkedForEmission;
    // Also derives the target's _technique from the system.
    emitter->setParticleSystem(_particleSystem);
    emitter->_isAutoDirection = _isAutoDirection;
    emitter->_forceEmission = _forceEmission;
    emitter->_originalForceEmission = _forceEmission;
    emitter->_forceEmissionExecuted = false;
    emitter->_originalForceEmissionExecuted = false;
    emitter->_dynDurationSet = _dynDurationSet;
    emitter->_dynRepeatDelaySet = _dynRepeatDelaySet;
    emitter->_dynParticleAllDimensionsSet = _dynParticleAllDimensionsSet;
    emitter->_dynParticleWidthSet = _dynParticleWidthSet;
    emitter->_dynParticleHeightSet = _dynParticleHeightSet;
    emitter->_dynParticleDepthSet = _dynParticleDepthSet;
    emitter->_emitterScale = _emitterScale;
    emitter->_particleColor = _particleColor;
    emitter->_particleColorRangeStart = _particleColorRangeStart;
    emitter->_particleColorRangeEnd = _particleColorRangeEnd;
    emitter->_particleColorRangeSet = _particleColorRangeSet;
    emitter->_particleTextureCoords = _particleTextureCoords;
    emitter->_particleTextureCoordsRangeStart = _particleTextureCoordsRangeStart;
    emitter->_particleTextureCoordsRangeEnd = _particleTextureCoordsRangeEnd;
    emitter->_particleTextureCoordsRangeSet = _particleTextureCoordsRangeSet;
    emitter->_keepLocal = _keepLocal;

    emitter->setEmissionRateAttribute(cloneAttribute(_dynEmissionRate.get()).release());
    emitter->setTimeToLiveAttribute(cloneAttribute(_dynTotalTimeToLive.get()).release());
    emitter->setVelocityAttribute(cloneAttribute(_dynVelocity.get()).release());
    // The duration and delay setters run initTimers on the target with its copied enabled state,
    // so its timers are sampled afresh.
    if (_dynDurationSet) emitter->setDurationAttribute(cloneAttribute(_dynDuration.get()).release());
    if (_dynRepeatDelaySet) emitter->setRepeatDelayAttribute(cloneAttribute(_dynRepeatDelay.get()).release());
    emitter->setMassAttribute(cloneAttribute(_dynParticleMass.get()).release());
    emitter->setAngleAttribute(cloneAttribute(_dynAngle.get()).release());
    if (_dynParticleAllDimensionsSet) {
        emitter->setAllDimensionsAttribute(cloneAttribute(_dynParticleAllDimensions.get()).release());
    }
    if (_dynParticleWidthSet) emitter->setWidthAttribute(cloneAttribute(_dynParticleWidth.get()).release());
    if (_dynParticleHeightSet) emitter->setHeightAttribute(cloneAttribute(_dynParticleHeight.get()).release());
    if (_dynParticleDepthSet) emitter->setDepthAttribute(cloneAttribute(_dynParticleDepth.get()).release());
}

}  // namespace tessel
