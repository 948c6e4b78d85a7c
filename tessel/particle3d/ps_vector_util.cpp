/*
 * Provides random fractions from two generators and direction helpers used when emitting
 * particles. perpendicular finds a unit normal to a vector, and randomDeviant tilts a vector by a
 * fixed angle in a random direction around it.
 */
#include "tessel/particle3d/ps_vector_util.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tessel/math/mat4.h"
#include "tessel/core/string_utils.h"
#include "tessel/math/quaternion.h"

namespace tessel {

float systemRandomFraction() { return static_cast<float>(std::rand()) / 2147483648.0f; }

float engineRandomFraction() {
    // The largest draw converts to a float that rounds up to 2^32, so the result can be exactly 1.
    return static_cast<float>(static_cast<uint32_t>(getRandomEngine()())) * (1.0f / 4294967296.0f);
}

Vec3 PSVectorUtil::perpendicular(const Vec3& v) {
    Vec3 p;
    Vec3::cross(v, Vec3(1.0f, 0.0f, 0.0f), &p);
    // Example: v=(2,0,0) crosses to zero with the x axis, so the y axis is used instead, giving
    // (0,0,2) and then (0,0,1). A zero v stays zero.
    if (p.lengthSquared() < 1e-12f) Vec3::cross(v, Vec3(0.0f, 1.0f, 0.0f), &p);
    p.normalize();
    return p;
}

Vec3 PSVectorUtil::randomDeviant(const Vec3& v, float angle, const Vec3& up) {
    Vec3 axis = up == Vec3::ZERO ? perpendicular(v) : up;
    // Draws from the C library generator, so srand decides this sequence.
    const auto spin = static_cast<float>(static_cast<double>(systemRandomFraction()) * M_PI * 2.0);
    Quaternion q;
    Quaternion::createFromAxisAngle(v, spin, &q);
    Mat4 rotation;
    Mat4::createRotation(q, &rotation);
    rotation.transformVector(axis, &axis);
    Quaternion::createFromAxisAngle(axis, angle, &q);
    Mat4::createRotation(q, &rotation);
    Vec3 result;
    rotation.transformVector(v, &result);
    return result;
}

}  // namespace tessel
