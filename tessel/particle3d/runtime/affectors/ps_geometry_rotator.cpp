/*
 * Spins particle orientations. At emission, a particle without a shared axis gets a random
 * orientation and axis, and it may keep a speed sampled then. Each update turns its orientation by
 * speed times frame time, about the shared axis if one was set and otherwise about its own.
 */
#include "tessel/particle3d/runtime/affectors/ps_geometry_rotator.h"

#include <cstdlib>
#include <new>

#include "tessel/math/quaternion.h"
#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

namespace {

// One draw of the C library generator scaled by 2^-31.
float unitRand() { return static_cast<float>(std::rand()) * (1.0f / 2147483648.0f); }

}  // namespace

PSGeometryRotator::PSGeometryRotator() {
    auto* attribute = new (std::nothrow) PSDynamicAttributeFixed();
    // Starts as a fixed 10 radians per second.
    if (attribute) attribute->setValue(10.0f);
    _rotationSpeed.reset(attribute);
}

PSGeometryRotator* PSGeometryRotator::create() {
    auto* affector = new (std::nothrow) PSGeometryRotator();
    if (affector) affector->autorelease();
    return affector;
}

void PSGeometryRotator::setRotationAxis(const Vec3& axis) {
    _rotationAxis = axis;
    // Nothing in the class clears the flag, so once an axis is set it is used from then on.
    _rotationAxisSet = true;
}

void PSGeometryRotator::initParticleForEmission(PSParticle3D* particle) {
    if (!particle) return;
    if (!_rotationAxisSet) {
        Quaternion& orientation = particle->orientation;
        orientation.x = unitRand() * 2.0f - 1.0f;
        orientation.y = unitRand() * 2.0f - 1.0f;
        orientation.z = unitRand() * 2.0f - 1.0f;
        orientation.w = unitRand() * 2.0f - 1.0f;
        orientation.normalize();
        // Axis components come straight from unitRand, so none is negative and random axes lie in
        // the positive octant.
        particle->rotationAxis.x = unitRand();
        particle->rotationAxis.y = unitRand();
        particle->rotationAxis.z = unitRand();
        particle->rotationAxis.normalize();
    }
    if (_useOwnRotationSpeed) {
        particle->rotationSpeed = PSDynamicAttributeSampler::sample(_rotationSpeed.get(), particle->timeFraction);
    }
}

void PSGeometryRotator::affectParticle(PSParticle3D* particle, float deltaTime) {
    if (!particle) return;
    const float speed = _useOwnRotationSpeed
                            ? particle->rotationSpeed
                            : PSDynamicAttributeSampler::sample(_rotationSpeed.get(), particle->timeFraction);
    // E.g. a speed of 10 over a 0.016 s frame turns 0.16 radians this frame.
    _scaledRotationSpeed = speed * deltaTime;
    Quaternion turn;
    Quaternion::createFromAxisAngle(_rotationAxisSet ? _rotationAxis : particle->rotationAxis, _scaledRotationSpeed,
                                    &turn);
    // The turn multiplies from the left and the product replaces the orientation, so turns add up
    // frame by frame.
    Quaternion::multiply(turn, particle->orientation, &particle->orientation);
}

void PSGeometryRotator::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* rotator = static_cast<PSGeometryRotator*>(affector);
    // Copying onto itself stops here, so its own attribute is not swapped for a clone of itself.
    if (rotator == this) return;
    // The target gets its own clone, so each affector owns a separate attribute.
    rotator->_rotationSpeed.reset(_rotationSpeed ? _rotationSpeed->clone() : nullptr);
    rotator->_useOwnRotationSpeed = _useOwnRotationSpeed;
    rotator->_rotationAxis = _rotationAxis;
    rotator->_rotationAxisSet = _rotationAxisSet;
}

}  // namespace tessel
