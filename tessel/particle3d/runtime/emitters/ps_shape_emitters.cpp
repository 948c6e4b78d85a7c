// The box, circle and sphere-surface emitters.
#include <cmath>
#include <new>

#include "tessel/core/string_utils.h"
#include "tessel/math/mat4.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"

namespace tessel {

namespace {

// A uniform double in [0, 1) from two draws of the engine's generator.
double engineRandomDouble() {
    // Each draw is truncated to 32 bits; the second is shifted up by 2^32 and the sum is scaled by
    // 2^-64, so the two draws act as the low and high halves of one 64-bit fraction.
    const double first = static_cast<double>(static_cast<uint32_t>(getRandomEngine()()));
    const double second = static_cast<double>(static_cast<uint32_t>(getRandomEngine()()));
    return (first + second * 4294967296.0) * (1.0 / 18446744073709551616.0);
}

// Maps the fraction onto the signed unit range, for example 0.25 to -0.5 and 0.75 to 0.5.
float signedRandom() { return 2.0f * systemRandomFraction() - 1.0f; }

}  // namespace

// Box.

PSBoxEmitter* PSBoxEmitter::create() {
    // The nothrow allocation yields null when memory runs out, and create then returns null rather
    // than throwing.
    auto* emitter = new (std::nothrow) PSBoxEmitter();
    if (emitter) emitter->autorelease();
    return emitter;
}

PSEmitter* PSBoxEmitter::clone() {
    // The copy comes from create, so it is autoreleased too; a failed allocation returns null
    // without copying.
    PSBoxEmitter* emitter = create();
    if (emitter) copyAttributesTo(emitter);
    return emitter;
}

void PSBoxEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    // The cast assumes the target really is a box emitter; clone guarantees that for its own
    // calls.
    auto* box = static_cast<PSBoxEmitter*>(emitter);
    box->_height = _height;
    box->_width = _width;
    box->_depth = _depth;
    box->_xRange = _xRange;
    box->_yRange = _yRange;
    box->_zRange = _zRange;
}

void PSBoxEmitter::setWidth(float width) {
    // Each range is kept as a half extent so a signed draw spans the whole size around the centre:
    // a width of 4 gives a range of 2 and offsets in [-2, 2].
    _width = width;
    _xRange = 0.5f * width;
}

void PSBoxEmitter::setHeight(float height) {
    _height = height;
    _yRange = 0.5f * height;
}

void PSBoxEmitter::setDepth(float depth) {
    _depth = depth;
    _zRange = 0.5f * depth;
}

void PSBoxEmitter::initParticlePosition(PSParticle3D* particle) {
    Vec3 offset;
    offset.x = signedRandom() * _xRange * _emitterScale.x;
    offset.y = signedRandom() * _yRange * _emitterScale.y;
    offset.z = signedRandom() * _zRange * _emitterScale.z;
    // The offset is turned by the technique's rotation before being added, so the box follows the
    // technique's orientation.
    techniqueRotation().transformVector(offset, &offset);
    particle->position = getDerivedPosition() + offset;
    // The spawn point is also kept as the original position.
    particle->originalPosition = particle->position;
}

// Circle.

PSCircleEmitter* PSCircleEmitter::create() {
    auto* emitter = new (std::nothrow) PSCircleEmitter();
    if (emitter) emitter->autorelease();
    return emitter;
}

PSEmitter* PSCircleEmitter::clone() {
    PSCircleEmitter* emitter = create();
    if (emitter) copyAttributesTo(emitter);
    return emitter;
}

void PSCircleEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* circle = static_cast<PSCircleEmitter*>(emitter);
    circle->_radius = _radius;
    circle->_circleAngle = _circleAngle;
    circle->_originalCircleAngle = _originalCircleAngle;
    circle->_step = _step;
    circle->_random = _random;
    circle->_normal = _normal;
    circle->_orientation = _orientation;
}

void PSCircleEmitter::notifyStart() {
    // Restoring the configured angle makes stepped emission begin at the same place on every
    // start.
    PSEmitter::notifyStart();
    _circleAngle = _originalCircleAngle;
}

void PSCircleEmitter::setCircleAngle(float angle) {
    // Both values are set so that notifyStart rewinds to the angle set here.
    _circleAngle = angle;
    _originalCircleAngle = angle;
}

void PSCircleEmitter::setNormal(const Vec3& normal) {
    _normal = normal;
    // Builds the shortest rotation taking +Y onto the normal; the circle is laid out in the XZ
    // plane, so its axis ends up along the normal.
    Vec3 from(0.0f, 1.0f, 0.0f);
    Vec3 to = normal;
    to.normalize();
    const float c = Vec3::dot(from, to);
    // A normal already along +Y needs no rotation.
    if (c >= 1.0f) {
        _orientation = Quaternion();
    } else if (c < -0.999999f) {
        // For a normal opposite +Y any perpendicular axis works; half a turn about X flips +Y to
        // -Y.
        Quaternion::createFromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), static_cast<float>(M_PI), &_orientation);
    } else {
        // Half-angle form: s is twice the cosine of half the angle. For a normal of (1,0,0), c is
        // 0, s is √2, the cross product is (0,0,-1), and the result is a quarter turn about -Z
        // that takes +Y to +X.
        const float s = std::sqrt(2.0f * (1.0f + c));
        Vec3 axis;
        Vec3::cross(from, to, &axis);
        _orientation = Quaternion(axis.x / s, axis.y / s, axis.z / s, s * 0.5f);
        // Renormalised to absorb float error near the limits of the formula.
        _orientation.normalize();
    }
}

void PSCircleEmitter::initParticlePosition(PSParticle3D* particle) {
    float angle;
    if (_random) {
        angle = static_cast<float>(engineRandomDouble() * M_PI * 2.0);
    } else {
        // Stepped mode advances before use and wraps by one turn: an angle of 6.2 with a step of
        // 0.2 becomes 6.4, which wraps to about 0.117.
        _circleAngle += _step;
        if (_circleAngle > static_cast<float>(M_PI * 2.0)) _circleAngle -= static_cast<float>(M_PI * 2.0);
        angle = _circleAngle;
    }
    // _x and _z are kept for initParticleDirection, which must run after this on the same particle
    // to point outward from where it spawned.
    _x = std::cos(angle);
    _z = std::sin(angle);
    Quaternion turn;
    // The technique's derived orientation is applied on top of the normal's orientation, and
    // identity is used when there is no technique.
    Quaternion::multiply(_technique ? _technique->getDerivedOrientation() : Quaternion(), _orientation, &turn);
    Mat4 rotation;
    Mat4::createRotation(turn, &rotation);
    // The y offset is zero, so the emitter's y scale never affects circle positions.
    Vec3 offset(_x * _radius * _emitterScale.x, 0.0f, _z * _radius * _emitterScale.z);
    rotation.transformVector(offset, &offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
}

void PSCircleEmitter::initParticleDirection(PSParticle3D* particle) {
    if (!_isAutoDirection) {
        PSEmitter::initParticleDirection(particle);
        return;
    }
    Mat4 rotation;
    // Only the normal's orientation turns the outward vector here; the technique orientation used
    // for the position is not applied.
    Mat4::createRotation(_orientation, &rotation);
    Vec3 outward;
    rotation.transformVector(Vec3(_x, 0.0f, _z), &outward);
    const float angle = generateAngle();
    // A zero angle keeps the exact outward vector; otherwise the direction deviates by up to that
    // angle.
    particle->direction = angle != 0.0f ? PSVectorUtil::randomDeviant(outward, angle, _upVector) : outward;
    particle->originalDirection = particle->direction;
}

// Sphere surface.

PSSphereSurfaceEmitter* PSSphereSurfaceEmitter::create() {
    auto* emitter = new (std::nothrow) PSSphereSurfaceEmitter();
    if (emitter) emitter->autorelease();
    return emitter;
}

PSEmitter* PSSphereSurfaceEmitter::clone() {
    PSSphereSurfaceEmitter* emitter = create();
    if (emitter) copyAttributesTo(emitter);
    return emitter;
}

void PSSphereSurfaceEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    // Only the radius is copied; _randomVector is rewritten for each particle.
    static_cast<PSSphereSurfaceEmitter*>(emitter)->_radius = _radius;
}

void PSSphereSurfaceEmitter::initParticlePosition(PSParticle3D* particle) {
    // Three signed draws are normalised onto the unit sphere, and the unit vector is kept for the
    // direction step.
    _randomVector.x = signedRandom();
    _randomVector.y = signedRandom();
    _randomVector.z = signedRandom();
    _randomVector.normalize();
    // The per-axis scale is applied before the radius, so an uneven scale stretches the sphere
    // into an ellipsoid.
    Vec3 offset(_emitterScale.x * _randomVector.x, _emitterScale.y * _randomVector.y,
                _emitterScale.z * _randomVector.z);
    offset *= _radius;
    techniqueRotation().transformVector(offset, &offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
}

void PSSphereSurfaceEmitter::initParticleDirection(PSParticle3D* particle) {
    if (!_isAutoDirection) {
        PSEmitter::initParticleDirection(particle);
        return;
    }
    const float angle = generateAngle();
    // The direction is the unscaled unit vector from the last position call, so a particle's
    // position must be set before its direction.
    particle->direction = angle != 0.0f ? PSVectorUtil::randomDeviant(_randomVector, angle, _upVector) : _randomVector;
    particle->originalDirection = particle->direction;
}

}  // namespace tessel
