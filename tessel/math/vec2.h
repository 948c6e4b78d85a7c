#pragma once

#include <cmath>

#include "tessel/math/math_base.h"

namespace tessel {

// A 2D point, offset or anchor (0 to 1 per axis).
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    static const Vec2 ZERO;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }

    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Vec2& other) const { return (other - *this).length(); }
    float dot(const Vec2& other) const { return x * other.x + y * other.y; }

    // A unit vector is left exactly as it is, and a (near) null vector stays
    // null instead of being divided by zero.
    void normalize() {
        float n = x * x + y * y;
        if (n == 1.0f) {
            return;
        }
        n = std::sqrt(n);
        if (n < kMathTolerance) {
            return;
        }
        n = 1.0f / n;
        x *= n;
        y *= n;
    }
    Vec2 getNormalized() const {
        Vec2 v(*this);
        v.normalize();
        return v;
    }

    // Component-wise within FLT_EPSILON (strict).
    bool equals(const Vec2& other) const {
        return std::fabs(x - other.x) < kFloatEpsilon && std::fabs(y - other.y) < kFloatEpsilon;
    }

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison; use equals for the tolerant one.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }
};

inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};

}  // namespace tessel
