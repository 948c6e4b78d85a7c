/*
 * A width and height pair with component-wise arithmetic and two kinds of comparison: exact
 * operator== and the tolerant equals. Scalar * and / apply to both components, and dividing by
 * zero follows float rules, giving infinities or NaN.
 */
#pragma once

#include <cmath>

#include "tessel/math/math_base.h"

namespace tessel {

// A width and height, in points or in pixels as the caller knows.
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    static const Size ZERO;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }

    // Both components within FLT_EPSILON (strict).
    bool equals(const Size& s) const {
        return std::fabs(width - s.width) < kFloatEpsilon && std::fabs(height - s.height) < kFloatEpsilon;
    }
    // Exact float comparison, so sizes that differ only by rounding compare unequal here but can
    // pass equals.
    bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    bool operator!=(const Size& s) const { return !(*this == s); }
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

}  // namespace tessel
