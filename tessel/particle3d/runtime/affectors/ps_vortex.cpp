/*
 * Spins particles about an axis through the affector. preUpdateAffector runs once per frame: it
 * turns the rotation vector by the technique's orientation, samples the speed at the elapsed time
 * and builds one quaternion of angle speed × deltaTime, also refreshing the derived position.
 * affectParticle then applies that same quaternion and position to every unfrozen particle, so
 * preUpdateAffector must run first in each frame.
 */
#include "tessel/particle3d/runtime/affectors/ps_vortex.h"

#include <new>

#include "tessel/math/mat4.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

PSVortexAffector::PSVortexAffector() {
    // Default speed is a fixed 1; if allocation fails the speed stays null.
    auto* speed = new (std::nothrow) PSDynamicAttributeFixed();
    if (speed) speed->setValue(1.0f);
    _rotationSpeed.reset(speed);
}

PSVortexAffector* PSVortexAffector::create() {
    auto* affector = new (std::nothrow) PSVortexAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSVortexAffector::setRotationSpeedAttribute(PSDynamicAttribute* rotationSpeed) {
    if (rotationSpeed) _rotationSpeed.reset(rotationSpeed);
}

void PSVortexAffector::preUpdateAffector(float deltaTime) {
    Vec3 axis = _rotationVector;
    // Without a technique there is no orientation to follow and no elapsed
    // time: the speed is sampled at time 0.
    float elapsed = 0.0f;
    if (_technique) {
        Mat4 rotation;
        Mat4::createRotation(_technique->getDerivedOrientation(), &rotation);
        rotation.transformVector(_rotationVector, &axis);
        elapsed = _technique->getTimeElapsedSinceStart();
    }
    const float speed = PSDynamicAttributeSampler::sample(_rotationSpeed.get(), elapsed, 0.0f);
    // Speed 2 over a 0.016 s frame gives a turn of 0.032 about the axis.
    Quaternion::createFromAxisAngle(axis, speed * deltaTime, &_rotation);
    // Called for its side effect: it stores _derivedPosition, the pivot that affectParticle reads.
    getDerivedPosition();
}

void PSVortexAffector::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    // The particle must not be null; it is not checked.
    if (particle->frozen) return;
    Mat4 rotation;
    Mat4::createRotation(_rotation, &rotation);
    // Rotates the offset from the pivot, so the particle circles the affector instead of the
    // origin.
    Vec3 offset = particle->position - _derivedPosition;
    rotation.transformVector(offset, &offset);
    particle->position = _derivedPosition + offset;
    rotation.transformVector(particle->direction, &particle->direction);
    // Turns the particle's own orientation by the same step, keeping it in line with its path.
    Quaternion::multiply(_rotation, particle->orientation, &particle->orientation);
}

void PSVortexAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* vortex = static_cast<PSVortexAffector*>(affector);
    // The target also gets this frame's rotation, so it can affect particles before its own first
    // preUpdateAffector.
    vortex->_rotation = _rotation;
    vortex->_rotationVector = _rotationVector;
    // A null speed leaves the target's own attribute in place.
    if (vortex != this && _rotationSpeed) vortex->setRotationSpeedAttribute(_rotationSpeed->clone());
}

}  // namespace tessel
