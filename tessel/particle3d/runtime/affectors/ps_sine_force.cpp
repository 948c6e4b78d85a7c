/*
 * Applies a force whose strength follows the sine of an angle advanced by the frequency each
 * frame. preUpdateAffector computes one scaled force for the frame and affectParticle applies it
 * to every particle, so preUpdateAffector must run first.
 */
#include "tessel/particle3d/runtime/affectors/ps_sine_force.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "tessel/core/string_utils.h"
#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSSineForceAffector* PSSineForceAffector::create() {
    auto* affector = new (std::nothrow) PSSineForceAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSSineForceAffector::setFrequencyMin(float frequencyMin) {
    _frequencyMin = frequencyMin;
    // The current frequency moves only when the new minimum exceeds the maximum.
    if (frequencyMin > _frequencyMax) _frequency = frequencyMin;
}

void PSSineForceAffector::setFrequencyMax(float frequencyMax) {
    _frequencyMax = frequencyMax;
    // The current frequency always takes the new maximum.
    _frequency = frequencyMax;
}

void PSSineForceAffector::preUpdateAffector(float deltaTime) {
    _angle += _frequency * deltaTime;
    const float sine = static_cast<float>(std::sin(static_cast<double>(_angle)));
    // Computed before the wrap check, so a frame that overshoots a full turn still uses that
    // angle's sine.
    _scaledVector = _forceVector * deltaTime * sine;
    if (static_cast<double>(_angle) > 6.283185307179586) {
        // Reset to 0 rather than reduced by a turn, so the overshoot is dropped.
        _angle = 0.0f;
        if (_frequencyMin != _frequencyMax) {
            // A 32-bit draw scaled by 2^-32 to a fraction of one, placing the frequency between
            // minimum and maximum.
            const float u = static_cast<float>(static_cast<uint32_t>(getRandomEngine()())) * (1.0f / 4294967296.0f);
            _frequency = _frequencyMin + (_frequencyMax - _frequencyMin) * u;
        }
    }
}

void PSSineForceAffector::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    if (_forceApplication == FA_ADD) {
        particle->direction += _scaledVector;
    } else {
        // Other modes average the direction with the raw force vector; the sine and the frame time
        // play no part there.
        particle->direction = (particle->direction + _forceVector) * 0.5f;
    }
}

void PSSineForceAffector::copyAttributesTo(PSAffector* affector) {
    PSBaseForceAffector::copyAttributesTo(affector);
    auto* sine = static_cast<PSSineForceAffector*>(affector);
    // The angle is copied too, so the copy runs in phase.
    sine->_angle = _angle;
    sine->_frequencyMin = _frequencyMin;
    sine->_frequencyMax = _frequencyMax;
    sine->_frequency = _frequency;
}

}  // namespace tessel
