/*
 * A three-component float vector for positions and directions. It offers value operators and also
 * static out-parameter forms (add, subtract, cross) that write into a Vec3 the caller supplies.
 * getNormalized copies the vector and runs normalize on the copy, so both share one path. ==
 * compares exactly, while equals accepts a difference below kFloatEpsilon per component.
 */
#pragma once

#include <cmath>

#include "tessel/math/math_base.h"

namespace tessel {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static const Vec3 ZERO;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Works from the component differences without building a temporary Vec3, and gives the same
    // value as (other - *this).length().
    float distance(const Vec3& other) const {
        float dx = other.x - x;
        float dy = other.y - y;
        float dz = other.z - z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    float dot(const Vec3& other) const { return x * other.x + y * other.y + z * other.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // dst may be a or b: the inputs are read before dst is written.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst) {
        // Example: a=(1,0,0) and b=(0,1,0) give (0,0,1). Order matters, since b×a gives (0,0,-1).
        float cx = a.y * b.z - a.z * b.y;
        float cy = a.z * b.x - a.x * b.z;
        float cz = a.x * b.y - a.y * b.x;
        dst->x = cx;
        dst->y = cy;
        dst->z = cz;
    }
    // Replaces this with this × other, which relies on cross reading its inputs before it writes
    // dst.
    void cross(const Vec3& other) { cross(*this, other, this); }

    // Each component is read and written in one statement, so dst may also be a or b.
    static void add(const Vec3& a, const Vec3& b, Vec3* dst) {
        dst->x = a.x + b.x;
        dst->y = a.y + b.y;
        dst->z = a.z + b.z;
    }
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
        dst->x = a.x - b.x;
        dst->y = a.y - b.y;
        dst->z = a.z - b.z;
    }

    // A unit vector is left exactly as it is, and a (near) null vector stays
    // null instead of being divided by zero.
    void normalize() {
        // Example: (3,4,0) gives 25, square root 5 and factor 0.2, so the result is (0.6,0.8,0).
        // The exact 1.0 test skips the square root for a vector already of unit length.
        float n = x * x + y * y + z * z;
        if (n == 1.0f) {
            return;
        }
        n = std::sqrt(n);
        // This check comes after the square root, so kMathTolerance bounds the length and not its
        // square.
        if (n < kMathTolerance) {
            return;
        }
        n = 1.0f / n;
        x *= n;
        y *= n;
        z *= n;
    }
    Vec3 getNormalized() const {
        Vec3 v(*this);
        v.normalize();
        return v;
    }

    // A difference of exactly kFloatEpsilon in any component counts as unequal.
    bool equals(const Vec3& o) const {
        return std::fabs(x - o.x) < kFloatEpsilon && std::fabs(y - o.y) < kFloatEpsilon &&
               std::fabs(z - o.z) < kFloatEpsilon;
    }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Exact float rules apply: -0.0f equals 0.0f, and a NaN component never equals anything,
    // itself included.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};

}  // namespace tessel
