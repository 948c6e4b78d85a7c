/*
 * Defines the concrete observer kinds, each supplying the condition that the base cycle tests.
 * Some kinds also move their test to another phase. OnClear decides in postUpdateObserver and
 * calls handleEvent directly. OnQuota computes its flag after the updates and observe() reads it
 * in the next frame. OnRandom tests once per frame from the pre-update with a null particle, and
 * OnTime does so only when no particles are alive. Every create() pairs nothrow new with
 * autorelease. Each copyAttributesTo extends the base copy through dynamic_cast, so a target of
 * another kind receives only the base fields.
 */
#include "tessel/particle3d/runtime/observers/ps_observer_kinds.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"

namespace tessel {

namespace {

template <class Kind>
Kind* autoreleased(Kind* observer) {
    // A failed nothrow new passes through as null, so create() returns null instead of throwing.
    if (observer) observer->autorelease();
    return observer;
}

// Equal within 1 % of the larger magnitude.
bool almostEquals(float value, float threshold) {
    // Uses double so the subtraction is not rounded in float. Example: 100 and 100.9 differ by
    // 0.9, within 1 % of 100.9, so they are equal. 100 and 102 differ by 2, which exceeds 1.02.
    // Zero equals only zero.
    const double difference = std::fabs(static_cast<double>(value) - static_cast<double>(threshold));
    return difference <= static_cast<double>(0.01f) * std::max(std::fabs(static_cast<double>(value)),
                                                                std::fabs(static_cast<double>(threshold)));
}

bool compareValue(float value, float threshold, int32_t op) {
    // Any code other than greater or less, including unknown codes, gets the tolerant equality.
    if (op == PSObserver::CO_GREATER_THAN) return value > threshold;
    if (op == PSObserver::CO_LESS_THAN) return value < threshold;
    return almostEquals(value, threshold);
}

// A null particle or a zero mask never matches.
bool hasFlag(const PSParticle3D* particle, uint32_t flag) { return particle && (particle->eventFlags & flag); }

}  // namespace

// OnClear.

PSOnClearObserver* PSOnClearObserver::create() { return autoreleased(new (std::nothrow) PSOnClearObserver()); }

void PSOnClearObserver::notifyStart() {
    PSObserver::notifyStart();
    // A restart must see a first particle again before it can fire.
    _continue = false;
}

void PSOnClearObserver::updateObserver(PSParticle3D* /*particle*/, float /*deltaTime*/, bool firstParticle) {
    // Only records that this frame had particles, and handleObserve is never called. Observe, the
    // type filter and the enabled check of the base updateObserver play no part.
    if (firstParticle) _continue = true;
}

void PSOnClearObserver::postUpdateObserver(float deltaTime) {
    // Fires in the first post-update with no live particles after a frame that had some, then
    // waits for particles again. Handlers receive a null particle, and the interval and latch are
    // not consulted.
    if (_continue && _particleSystem && _particleSystem->getAliveParticleCount() == 0) {
        handleEvent(nullptr, deltaTime);
        _continue = false;
    }
}

// Returns false, so a call through handleObserve never fires. Firing happens only in
// postUpdateObserver.
bool PSOnClearObserver::observe(PSParticle3D* /*particle*/, float /*timeElapsed*/) { return false; }

// Flags.

PSOnCollisionObserver* PSOnCollisionObserver::create() {
    return autoreleased(new (std::nothrow) PSOnCollisionObserver());
}

bool PSOnCollisionObserver::observe(PSParticle3D* particle, float /*timeElapsed*/) {
    return hasFlag(particle, PSParticle3D::PEF_COLLIDED);
}

PSOnEmissionObserver* PSOnEmissionObserver::create() {
    return autoreleased(new (std::nothrow) PSOnEmissionObserver());
}

bool PSOnEmissionObserver::observe(PSParticle3D* particle, float /*timeElapsed*/) {
    return hasFlag(particle, PSParticle3D::PEF_EMITTED);
}

PSOnExpireObserver* PSOnExpireObserver::create() { return autoreleased(new (std::nothrow) PSOnExpireObserver()); }

bool PSOnExpireObserver::observe(PSParticle3D* particle, float /*timeElapsed*/) {
    return hasFlag(particle, PSParticle3D::PEF_EXPIRED);
}

PSOnEventFlagObserver* PSOnEventFlagObserver::create() {
    return autoreleased(new (std::nothrow) PSOnEventFlagObserver());
}

bool PSOnEventFlagObserver::observe(PSParticle3D* particle, float /*timeElapsed*/) {
    return hasFlag(particle, _eventFlag);
}

void PSOnEventFlagObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* kind = dynamic_cast<PSOnEventFlagObserver*>(observer)) kind->_eventFlag = _eventFlag;
}

// OnCount.

PSOnCountObserver* PSOnCountObserver::create() { return autoreleased(new (std::nothrow) PSOnCountObserver()); }

void PSOnCountObserver::notifyStart() {
    PSObserver::notifyStart();
    // The count numbers the next emitted particle, so the first emission is number 1.
    _count = 1;
}

bool PSOnCountObserver::observe(PSParticle3D* particle, float /*timeElapsed*/) {
    // Particles without the emitted flag neither match nor advance the count.
    if (!hasFlag(particle, PSParticle3D::PEF_EMITTED)) return false;
    // Greater-than, threshold 3: emissions 1 to 3 fail and advance the count to 4. From the fourth
    // on, the count stays at 4 and every emission fires.
    if (_compare == CO_GREATER_THAN) {
        if (_count > _threshold) return true;
        ++_count;
        return false;
    }
    // Less-than, threshold 3: emissions 1 and 2 fire, then the count rests at 3 and nothing more
    // fires.
    if (_compare == CO_LESS_THAN) {
        if (_count < _threshold) {
            ++_count;
            return true;
        }
        return false;
    }
    // Equals fires only for the emission whose number equals the threshold. A threshold of 0 never
    // matches because counting starts at 1.
    const bool equal = _count == _threshold;
    ++_count;
    return equal;
}

void PSOnCountObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* kind = dynamic_cast<PSOnCountObserver*>(observer)) {
        kind->_count = _count;
        kind->_threshold = _threshold;
        kind->_compare = _compare;
    }
}

// OnPosition.

PSOnPositionObserver* PSOnPositionObserver::create() {
    return autoreleased(new (std::nothrow) PSOnPositionObserver());
}

void PSOnPositionObserver::setPositionXThreshold(float threshold) {
    // Setting a threshold also switches that axis on. Axes never set are ignored by observe().
    _positionThreshold.x = threshold;
    _positionXThresholdSet = true;
}

void PSOnPositionObserver::setPositionYThreshold(float threshold) {
    _positionThreshold.y = threshold;
    _positionYThresholdSet = true;
}

void PSOnPositionObserver::setPositionZThreshold(float threshold) {
    _positionThreshold.z = threshold;
    _positionZThresholdSet = true;
}

bool PSOnPositionObserver::observe(PSParticle3D* particle, float /*timeElapsed*/) {
    if (!particle) return false;
    // Equality is exact here, without compareValue's tolerance, and an unknown code matches
    // nothing.
    auto axisMatches = [](bool set, float position, float threshold, int32_t op) {
        if (!set) return false;
        if (op == CO_GREATER_THAN) return position > threshold;
        if (op == CO_EQUALS) return position == threshold;
        if (op == CO_LESS_THAN) return position < threshold;
        return false;
    };
    // Each threshold is scaled by the observer scale on its axis, and the first matching axis ends
    // the test. Example: X threshold 2, scale 3, greater-than: x 6.5 matches, x 6 does not.
    return axisMatches(_positionXThresholdSet, particle->position.x, _positionThreshold.x * _observerScale.x,
                       _comparePositionX) ||
           axisMatches(_positionYThresholdSet, particle->position.y, _positionThreshold.y * _observerScale.y,
                       _comparePositionY) ||
           axisMatches(_positionZThresholdSet, particle->position.z, _positionThreshold.z * _observerScale.z,
                       _comparePositionZ);
}

void PSOnPositionObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* kind = dynamic_cast<PSOnPositionObserver*>(observer)) {
        kind->_positionThreshold = _positionThreshold;
        kind->_positionXThresholdSet = _positionXThresholdSet;
        kind->_positionYThresholdSet = _positionYThresholdSet;
        kind->_positionZThresholdSet = _positionZThresholdSet;
        kind->_comparePositionX = _comparePositionX;
        kind->_comparePositionY = _comparePositionY;
        kind->_comparePositionZ = _comparePositionZ;
    }
}

// OnQuota.

PSOnQuotaObserver* PSOnQuotaObserver::create() { return autoreleased(new (std::nothrow) PSOnQuotaObserver()); }

void PSOnQuotaObserver::postUpdateObserver(float /*deltaTime*/) {
    // Reset first, so a technique without a particle system reads as not reached.
    _quotaReached = false;
    if (!_particleSystem) return;
    uint64_t quota = 0;
    if (_particleTypeToObserveSet) {
        // With a type filter, only that type's quota is used. Any other type leaves the quota at
        // 0.
        switch (_particleTypeToObserve) {
            case PSParticle3D::PT_VISUAL: quota = _particleSystem->getParticleQuota(); break;
            case PSParticle3D::PT_TECHNIQUE: quota = _particleSystem->getEmittedTechniqueQuota(); break;
            case PSParticle3D::PT_EMITTER: quota = _particleSystem->getEmittedEmitterQuota(); break;
            default: break;
        }
    } else {
        // Without a filter, the three quotas are widened to 64 bits before they are summed.
        quota = static_cast<uint64_t>(_particleSystem->getParticleQuota()) +
                _particleSystem->getEmittedEmitterQuota() + _particleSystem->getEmittedTechniqueQuota();
    }
    // Runs after the per-particle updates, so observe() sees this result during the next frame.
    _quotaReached = _particleSystem->getAliveParticleCount() >= quota;
}

bool PSOnQuotaObserver::observe(PSParticle3D* /*particle*/, float /*timeElapsed*/) { return _quotaReached; }

// OnRandom.

PSOnRandomObserver* PSOnRandomObserver::create() { return autoreleased(new (std::nothrow) PSOnRandomObserver()); }

void PSOnRandomObserver::preUpdateObserver(float deltaTime) {
    PSObserver::preUpdateObserver(deltaTime);
    // The base interval gating runs first, then one test per frame with a null particle. The
    // emptied updateObserver keeps the test from repeating per particle.
    handleObserve(nullptr, deltaTime);
}

void PSOnRandomObserver::updateObserver(PSParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}

bool PSOnRandomObserver::observe(PSParticle3D* /*particle*/, float /*timeElapsed*/) {
    // Scales the raw value by 2^-31: a raw 2^30 gives 0.5. With the default threshold 0.5, the
    // observer fires only when u exceeds 0.5.
    const float u = static_cast<float>(systemRandom()) * (1.0f / 2147483648.0f);
    return u > _threshold;
}

void PSOnRandomObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* kind = dynamic_cast<PSOnRandomObserver*>(observer)) kind->_threshold = _threshold;
}

// OnTime.

PSOnTimeObserver* PSOnTimeObserver::create() { return autoreleased(new (std::nothrow) PSOnTimeObserver()); }

void PSOnTimeObserver::preUpdateObserver(float deltaTime) {
    PSObserver::preUpdateObserver(deltaTime);
    // With no live particles there are no per-particle calls, so the test runs here once with a
    // null particle. Only since-start mode can match then.
    if (_particleSystem && _particleSystem->getAliveParticleCount() == 0) handleObserve(nullptr, deltaTime);
}

bool PSOnTimeObserver::observe(PSParticle3D* particle, float /*timeElapsed*/) {
    float value;
    if (_sinceStartSystem) {
        if (!_particleSystem) return false;
        value = _particleSystem->getTimeElapsedSinceStart();
    } else {
        if (!particle) return false;
        // Age is total lifetime minus remaining time: 5 total with 3.5 left gives 1.5. A null
        // particle never matches in this mode.
        value = particle->totalTimeToLive - particle->timeToLive;
    }
    return compareValue(value, _threshold, _compare);
}

void PSOnTimeObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* kind = dynamic_cast<PSOnTimeObserver*>(observer)) {
        kind->_threshold = _threshold;
        kind->_compare = _compare;
        kind->_sinceStartSystem = _sinceStartSystem;
    }
}

// OnVelocity.

PSOnVelocityObserver* PSOnVelocityObserver::create() {
    return autoreleased(new (std::nothrow) PSOnVelocityObserver());
}

bool PSOnVelocityObserver::observe(PSParticle3D* particle, float /*timeElapsed*/) {
    if (!particle) return false;
    // The threshold scales by the system's velocity scale, or 1 without a system. Example:
    // threshold 2 with scale 0.5 and less-than matches speeds below 1.
    const float scale = _particleSystem ? _particleSystem->getParticleSystemScaleVelocity() : 1.0f;
    return compareValue(particle->calculateVelocity(), _threshold * scale, _compare);
}

void PSOnVelocityObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* kind = dynamic_cast<PSOnVelocityObserver*>(observer)) {
        kind->_threshold = _threshold;
        kind->_compare = _compare;
    }
}

}  // namespace tessel
