/*
 * Places particles along a vector from the emitter's derived position, either at random points or
 * by marching outward in random steps, optionally pushed sideways by a random deviation. Every
 * setter, each copy and each rescale refresh the scaled copies of the settings, which placement
 * reads. notifyStart resets the march. For each particle, initParticlePosition must run before
 * initParticleDirection, since it picks the perpendicular that an automatic direction uses.
 */
#include <cmath>
#include <new>

#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"

namespace tessel {

PSLineEmitter* PSLineEmitter::create() {
    auto* emitter = new (std::nothrow) PSLineEmitter();
    if (emitter) emitter->autorelease();
    return emitter;
}

PSEmitter* PSLineEmitter::clone() {
    PSLineEmitter* emitter = create();
    if (emitter) copyAttributesTo(emitter);
    return emitter;
}

void PSLineEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    // The cast assumes the target is a line emitter; rescale then derives the target's scaled
    // values from the copied settings and the target's own scale.
    auto* line = static_cast<PSLineEmitter*>(emitter);
    line->_end = _end;
    line->_perpendicular = _perpendicular;
    line->_maxDeviation = _maxDeviation;
    line->_minIncrement = _minIncrement;
    line->_maxIncrement = _maxIncrement;
    line->_increment = _increment;
    line->_incrementsLeft = _incrementsLeft;
    line->_first = _first;
    line->rescale();
}

void PSLineEmitter::rescale() {
    _scaledEnd = Vec3(_end.x * _emitterScale.x, _end.y * _emitterScale.y, _end.z * _emitterScale.z);
    _scaledLength = _scaledEnd.length();
    // The factor of a uniform scale: unit scale leaves the settings as given.
    const float factor = _emitterScale.length() / std::sqrt(3.0f);
    // Example: scale (2, 2, 2) has length 2·√3, so the factor is 2 and every distance setting
    // doubles.
    _scaledMaxDeviation = factor * _maxDeviation;
    _scaledMinIncrement = factor * _minIncrement;
    _scaledIncrementSpan = factor * (_maxIncrement - _minIncrement);
}

void PSLineEmitter::notifyRescaled(const Vec3& scale) {
    PSEmitter::notifyRescaled(scale);
    rescale();
}

void PSLineEmitter::setEnd(const Vec3& end) {
    _end = end;
    rescale();
}

void PSLineEmitter::setMinIncrement(float minIncrement) {
    _minIncrement = minIncrement;
    rescale();
}

void PSLineEmitter::setMaxIncrement(float maxIncrement) {
    _maxIncrement = maxIncrement;
    rescale();
}

void PSLineEmitter::setMaxDeviation(float maxDeviation) {
    _maxDeviation = maxDeviation;
    rescale();
}

void PSLineEmitter::notifyStart() {
    PSEmitter::notifyStart();
    _increment = 0.0f;
    _incrementsLeft = true;
    _first = true;
}

uint32_t PSLineEmitter::calculateRequestedParticles(float timeElapsed) {
    const uint32_t count = PSEmitter::calculateRequestedParticles(timeElapsed);
    // While marching, once the steps have reached the line's end, nothing more is requested until
    // notifyStart resets the march.
    if (_scaledIncrementSpan > 0.0f && !_incrementsLeft) return 0;
    return count;
}

void PSLineEmitter::initParticlePosition(PSParticle3D* particle) {
    // Each particle gets a fresh random perpendicular to the end vector when directions come from
    // it or when deviation applies; the first particle needs none.
    if (_isAutoDirection || (_scaledMaxDeviation > 0.0f && !_first)) {
        Vec3 random(2.0f * systemRandomFraction() - 1.0f, 2.0f * systemRandomFraction() - 1.0f,
                    2.0f * systemRandomFraction() - 1.0f);
        Vec3::cross(_end, random, &_perpendicular);
        _perpendicular.normalize();
    }
    float fraction;
    if (_scaledIncrementSpan > 0.0f) {
        if (_first) {
            fraction = 0.0f;
        } else {
            // Example: length 10, scaled minimum 1, span 2 and a random 0.5 advance the march by
            // 2, giving fraction 0.2 on the first step.
            _increment += _scaledMinIncrement + systemRandomFraction() * _scaledIncrementSpan;
            if (_increment >= _scaledLength) _incrementsLeft = false;
            // A line of no length has nowhere to march.
            fraction = _scaledLength > 0.0f ? _increment / _scaledLength : 0.0f;
        }
    } else {
        fraction = systemRandomFraction();
    }
    const Vec3 derived = getDerivedPosition();
    if (_scaledMaxDeviation > 0.0f && _incrementsLeft) {
        // The first particle after a start sits on the emitter itself. Later ones are pushed along
        // the perpendicular by up to the maximum deviation, while originalPosition keeps the
        // undeviated point on the line.
        if (_first) {
            particle->position = derived;
            particle->originalPosition = derived;
        } else {
            const Vec3 onLine = derived + _scaledEnd * fraction;
            particle->position = onLine + _perpendicular * (systemRandomFraction() * _scaledMaxDeviation);
            particle->originalPosition = onLine;
        }
    } else {
        particle->position = derived + _scaledEnd * fraction;
        particle->originalPosition = particle->position;
    }
    // Cleared here, so only the first placement after notifyStart is treated as the first.
    _first = false;
}

void PSLineEmitter::initParticleDirection(PSParticle3D* particle) {
    if (!_isAutoDirection) {
        PSEmitter::initParticleDirection(particle);
        return;
    }
    // Uses the perpendicular picked for this particle in initParticlePosition, spread by the
    // generated angle when that angle is non-zero.
    const float angle = generateAngle();
    particle->direction =
        angle != 0.0f ? PSVectorUtil::randomDeviant(_perpendicular, angle, _upVector) : _perpendicular;
    particle->originalDirection = particle->direction;
}

}  // namespace tessel
