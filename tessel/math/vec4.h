/*
 * A four-component float vector with in-place add, subtract, scale and per-component clamp, plus
 * value operators and exact equality. It has no length or tolerant comparison. clamp passes each
 * component to the private clampOne.
 */
#pragma once

namespace tessel {

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static const Vec4 ZERO;

    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }

    void add(const Vec4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
    }
    void subtract(const Vec4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
    }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
    }

    // Raised to min first, then lowered to max: with min > max a component
    // ends at max.
    void clamp(const Vec4& min, const Vec4& max) {
        // Example: x=5 with min.x=0 and max.x=3 ends at 3. With min.x=4 and max.x=2 it is raised
        // to 4, then lowered to 2.
        x = clampOne(x, min.x, max.x);
        y = clampOne(y, min.y, max.y);
        z = clampOne(z, min.z, max.z);
        w = clampOne(w, min.w, max.w);
    }

    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }

private:
    static float clampOne(float v, float lo, float hi) {
        // A NaN v fails both comparisons and is returned unchanged.
        if (v < lo) {
            v = lo;
        }
        if (v > hi) {
            v = hi;
        }
        return v;
    }
};

inline constexpr Vec4 Vec4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace tessel
