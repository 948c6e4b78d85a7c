/*
 * Jitters particles around their original positions, sideways to _end. preUpdateAffector decides
 * whether this frame is an update, firstParticleUpdate marks the start of a pass, and
 * affectParticle moves some particles. postUpdateAffector then clears the update flag, so the
 * jitter happens at most once per frame.
 */
#include "tessel/particle3d/runtime/affectors/ps_line_affector.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {

// One draw of the C library generator, in [0, 1) (the largest draws would
// round up to 1 in single precision).
float unitRand() { return std::min(static_cast<float>(std::rand()) * (1.0f / 2147483648.0f), 0x1.fffffep-1f); }

}  // namespace

PSLineAffector* PSLineAffector::create() {
    auto* affector = new (std::nothrow) PSLineAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSLineAffector::setMaxDeviation(float deviation) {
    _maxDeviation = deviation;
    // The deviation follows the length of the affector scale: 2 with scale (1, 1, 1) becomes about
    // 3.46.
    _scaledMaxDeviation = deviation * _affectorScale.length();
}

void PSLineAffector::setDrift(float drift) {
    _drift = drift;
    _oneMinusDrift = 1.0f - drift;
}

// The scale itself is not kept: only the deviation follows it.
void PSLineAffector::notifyRescaled(const Vec3& scale) { _scaledMaxDeviation = _maxDeviation * scale.length(); }

void PSLineAffector::preUpdateAffector(float deltaTime) {
    // Time only runs while the technique has live particles.
    if (_technique && _technique->getAliveParticleCount() > 0) {
        _timeSinceLastUpdate += deltaTime;
        if (!(_timeStep > 0.0f)) {
            // A step of zero (or less) can never be used up: every frame updates.
            _timeSinceLastUpdate = 0.0f;
            _update = true;
        } else if (_timeSinceLastUpdate > _timeStep) {
            while (_timeSinceLastUpdate > _timeStep) _timeSinceLastUpdate -= _timeStep;
            _update = true;
        }
    }
    if (_technique) _technique->applyRotationOffset(_end);
}

void PSLineAffector::firstParticleUpdate(PSParticle3D* /*particle*/, float /*deltaTime*/) { _first = true; }

void PSLineAffector::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    if (!particle) return;
    if (_technique) _technique->applyRotationOffset(particle->originalPosition);
    // Once the update is on, each particle after the first has about an even chance to move.
    if (_update && unitRand() > 0.5f && !_first) {
        const float rx = 2.0f * unitRand() - 1.0f;
        const float ry = 2.0f * unitRand() - 1.0f;
        const float rz = 2.0f * unitRand() - 1.0f;
        Vec3 beside;
        // The cross product with _end gives a direction perpendicular to it, so the offset lies
        // beside the line.
        Vec3::cross(_end, Vec3(rx, ry, rz), &beside);
        beside.normalize();
        const Vec3 target = particle->originalPosition + beside * (_scaledMaxDeviation * unitRand());
        // Drift 0 leaves the position unchanged, drift 1 jumps to the target, and 0.25 moves a
        // quarter of the way.
        particle->position = target * _drift + particle->position * _oneMinusDrift;
        if (_technique) _technique->applyRotationOffset(particle->position);
    }
    _first = false;
}

void PSLineAffector::postUpdateAffector(float /*deltaTime*/) { _update = false; }

void PSLineAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* line = static_cast<PSLineAffector*>(affector);
    line->_maxDeviation = _maxDeviation;
    // Recomputed with the target's own scale rather than copied.
    line->_scaledMaxDeviation = _maxDeviation * line->_affectorScale.length();
    line->_end = _end;
    line->_timeStep = _timeStep;
    line->_drift = _drift;
    line->_oneMinusDrift = _oneMinusDrift;
}

}  // namespace tessel
