/*
 * Turns each particle's texture in its plane. At emission a particle gets a start angle sampled at
 * the technique's elapsed time and a speed sampled at its own time fraction. Each update adds
 * speed × deltaTime to the angle and takes one turn off once it passes 2π. copyAttributesTo
 * deep-copies both owned attributes.
 */
#include "tessel/particle3d/runtime/affectors/ps_texture_rotator.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {

// Null if allocation fails; the derived pointer converts to the base on return.
std::unique_ptr<PSDynamicAttribute> fixedValue(float value) {
    std::unique_ptr<PSDynamicAttributeFixed> attribute(new (std::nothrow) PSDynamicAttributeFixed());
    if (attribute) attribute->setValue(value);
    return attribute;
}

}  // namespace

// Defaults: start angle 0 and speed 10.
PSTextureRotator::PSTextureRotator() : _rotation(fixedValue(0.0f)), _rotationSpeed(fixedValue(10.0f)) {}

PSTextureRotator* PSTextureRotator::create() {
    auto* affector = new (std::nothrow) PSTextureRotator();
    if (affector) affector->autorelease();
    return affector;
}

void PSTextureRotator::initParticleForEmission(PSParticle3D* particle) {
    if (!particle) return;
    // Without a technique the start angle is sampled at time 0.
    const float elapsed = _technique ? _technique->getTimeElapsedSinceStart() : 0.0f;
    particle->zRotation = PSDynamicAttributeSampler::sample(_rotation.get(), elapsed);
    particle->zRotationSpeed = PSDynamicAttributeSampler::sample(_rotationSpeed.get(), particle->timeFraction);
}

void PSTextureRotator::affectParticle(PSParticle3D* particle, float deltaTime) {
    if (!particle) return;
    // Either the speed stored at emission or a fresh sample at the particle's current time
    // fraction.
    const float speed = _useOwnRotationSpeed
                            ? particle->zRotationSpeed
                            : PSDynamicAttributeSampler::sample(_rotationSpeed.get(), particle->timeFraction);
    _scaledRotationSpeed = speed * deltaTime;
    particle->zRotation += _scaledRotationSpeed;
    // One subtraction per frame: an angle of 6.4 becomes about 0.117.
    if (particle->zRotation > _twoPiRad) particle->zRotation -= _twoPiRad;
}

void PSTextureRotator::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* rotator = static_cast<PSTextureRotator*>(affector);
    // Copying onto itself stops after the base copy, so its attributes are not replaced by clones
    // of themselves.
    if (rotator == this) return;
    rotator->_rotation.reset(_rotation ? _rotation->clone() : nullptr);
    rotator->_rotationSpeed.reset(_rotationSpeed ? _rotationSpeed->clone() : nullptr);
    rotator->_useOwnRotationSpeed = _useOwnRotationSpeed;
}

}  // namespace tessel
