#pragma once

#include "tessel/math/vec3.h"

namespace tessel {

class Mat4;

// A rotation {x, y, z, w}; the default is the identity (0, 0, 0, 1).
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    Quaternion(const Vec3& axis, float angleRadians);

    static const Quaternion& identity();

    void set(float xx, float yy, float zz, float ww);
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    static void createFromAxisAngle(const Vec3& axis, float angleRadians, Quaternion* dst);
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    // dst = q1 x q2 (Hamilton product).
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);
    // this = this x q
    void multiply(const Quaternion& q);

    // False, unchanged, when the squared norm is below 1e-6.
    bool inverse();
    void normalize();

    // Not normalised.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // A polynomial approximation of spherical interpolation that takes the
    // short way round and corrects the result's length.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

}  // namespace tessel
