/*
 * Changes particle speed without turning it: each frame a rate is sampled from _velocityScale at
 * the life fraction or at the technique's elapsed time, multiplied by the frame time, and added to
 * the length of the direction vector. With _stopAtFlip the change is dropped whenever it would
 * reverse a direction component.
 */
#include "tessel/particle3d/runtime/affectors/ps_scale_velocity_affector.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {

// Only a strict change of sign counts; a component that is or becomes zero does not.
bool flips(float before, float after) { return (before < 0.0f && after > 0.0f) || (before > 0.0f && after < 0.0f); }

}  // namespace

PSScaleVelocityAffector::PSScaleVelocityAffector() {
    // Default rate is a fixed 1; if allocation fails the attribute stays empty.
    auto* attribute = new (std::nothrow) PSDynamicAttributeFixed();
    if (attribute) attribute->setValue(1.0f);
    _velocityScale.reset(attribute);
}

PSScaleVelocityAffector* PSScaleVelocityAffector::create() {
    auto* affector = new (std::nothrow) PSScaleVelocityAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSScaleVelocityAffector::affectParticle(PSParticle3D* particle, float deltaTime) {
    if (!particle) return;
    const float at = _sinceStartSystem ? (_technique ? _technique->getTimeElapsedSinceStart() : 0.0f)
                                       : particle->timeFraction;
    const float step = PSDynamicAttributeSampler::sample(_velocityScale.get(), at) * deltaTime;
    const Vec3& direction = particle->direction;
    const float length = direction.length();
    // A particle at rest has no heading to speed up along.
    if (!(length > 0.0f)) return;
    // Adds the step along the unit direction, e.g. (3,4,0) of length 5 with step 1 becomes
    // (3.6,4.8,0) of length 6, while step -6 gives (-0.6,-0.8,0), a flip.
    const Vec3 changed(direction.x + step * direction.x / length, direction.y + step * direction.y / length,
                       direction.z + step * direction.z / length);
    if (_stopAtFlip &&
        (flips(direction.x, changed.x) || flips(direction.y, changed.y) || flips(direction.z, changed.z))) {
        return;
    }
    particle->direction = changed;
}

void PSScaleVelocityAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* scale = static_cast<PSScaleVelocityAffector*>(affector);
    if (scale == this) return;
    // Cloned so each affector owns its own attribute.
    scale->_velocityScale.reset(_velocityScale ? _velocityScale->clone() : nullptr);
    scale->_sinceStartSystem = _sinceStartSystem;
    scale->_stopAtFlip = _stopAtFlip;
}

}  // namespace tessel
