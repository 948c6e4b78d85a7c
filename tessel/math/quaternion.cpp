/*
 * Implements quaternion rotations: building them from an axis and angle or, through
 * Mat4::getRotation, from a matrix, plus Hamilton products, inversion, normalisation and linear or
 * approximate spherical interpolation. multiply and slerp compute every component before writing,
 * so dst may alias an input.
 */
#include "tessel/math/quaternion.h"

#include <cmath>

#include "tessel/math/mat4.h"

namespace tessel {

Quaternion::Quaternion(const Vec3& axis, float angleRadians) { createFromAxisAngle(axis, angleRadians, this); }

const Quaternion& Quaternion::identity() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

void Quaternion::set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
}

// The axis is normalised on a copy. Example: axis (0, 0, 3) and angle π give (0, 0, 1, cos(π/2)),
// with w about zero.
void Quaternion::createFromAxisAngle(const Vec3& axis, float angleRadians, Quaternion* dst) {
    const float halfAngle = angleRadians * 0.5f;
    const float sinHalf = std::sin(halfAngle);
    Vec3 n(axis);
    n.normalize();
    dst->x = n.x * sinHalf;
    dst->y = n.y * sinHalf;
    dst->z = n.z * sinHalf;
    dst->w = std::cos(halfAngle);
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) { m.getRotation(dst); }

// multiply(q) passes this as dst, which works because set runs after all four sums.
void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
    const float rx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float ry = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float rz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float rw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->set(rx, ry, rz, rw);
}

void Quaternion::multiply(const Quaternion& q) { multiply(*this, q, this); }

// Divides the conjugate by the squared norm, and a squared norm of exactly 1 only negates x, y and
// z. Example: (0, 0, 0, 2) has n = 4 and becomes (0, 0, 0, 0.5).
bool Quaternion::inverse() {
    const float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        x = -x;
        y = -y;
        z = -z;
        return true;
    }
    if (n < 1e-6f) {
        return false;
    }
    x = -x / n;
    y = -y / n;
    z = -z / n;
    w = w / n;
    return true;
}

// A length below 1e-6 is left alone rather than divided by.
void Quaternion::normalize() {
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    if (n < 1e-6f) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

// A t of exactly 0 or 1 copies an endpoint, and any other t, including one outside [0, 1], blends
// linearly.
void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    const float t1 = 1.0f - t;
    dst->x = t1 * q1.x + t * q2.x;
    dst->y = t1 * q1.y + t * q2.y;
    dst->z = t1 * q1.z + t * q2.z;
    dst->w = t1 * q1.w + t * q2.w;
}

namespace {

// One of the two correction series of the fast slerp, for sq = f1^2 or u^2.
float slerpSeries(float sq, float versHalfTheta) {
    float r = 4.40917102e-05f * versHalfTheta;
    r = -0.00158730161f + (sq - 16.0f) * r;
    r = 0.0333333351f + r * (sq - 9.0f) * versHalfTheta;
    r = -0.333333343f + r * (sq - 4.0f) * versHalfTheta;
    r = 1.0f + r * (sq - 1.0f) * versHalfTheta;
    return r;
}

}  // namespace

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    if (q1 == q2) {
        *dst = q1;
        return;
    }

    const float cosTheta = q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
    // Take the short way round: a negative cosine flips q1's contribution.
    float alpha = cosTheta >= 0.0f ? 1.0f : -1.0f;
    const float halfY = 1.0f + alpha * cosTheta;

    // Splits t around one half. t = 0.25 gives f2a = 0.5, f2b = 0, u = 0.5 and f1 = 0.5, while for
    // t above 0.5 f2a is 0 and f2b carries the weight.
    float f2b = t - 0.5f;
    float u = std::fabs(f2b);
    float f2a = u - f2b;
    f2b = f2b + u;
    u = u + u;
    float f1 = 1.0f - u;

    float halfSecHalfTheta = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    halfSecHalfTheta = halfSecHalfTheta * (1.5f - halfY * (halfSecHalfTheta * halfSecHalfTheta));
    const float versHalfTheta = 1.0f - halfY * halfSecHalfTheta;

    const float sqNotU = f1 * f1;
    const float sqU = u * u;
    const float r1 = slerpSeries(sqNotU, versHalfTheta);
    const float r2 = slerpSeries(sqU, versHalfTheta);

    f1 = f1 * r1 * halfSecHalfTheta;
    f2a = f2a * r2;
    f2b = f2b * r2;
    // alpha weights q1 and keeps the sign chosen above, and beta weights q2.
    alpha = alpha * (f1 + f2a);
    const float beta = f1 + f2b;

    const float w = alpha * q1.w + beta * q2.w;
    const float x = alpha * q1.x + beta * q2.x;
    const float y = alpha * q1.y + beta * q2.y;
    const float z = alpha * q1.z + beta * q2.z;

    // One Newton step towards unit length.
    const float k = 1.5f - 0.5f * (w * w + x * x + y * y + z * z);
    dst->w = k * w;
    dst->x = k * x;
    dst->y = k * y;
    dst->z = k * z;
}

}  // namespace tessel
