#pragma once

#include <cmath>

#include "tessel/math/math_base.h"
#include "tessel/math/size.h"
#include "tessel/math/vec2.h"

namespace tessel {

// The origin is the minimum corner while the size is positive; negative
// sizes are kept as given, and such a rectangle contains no point.
struct Rect {
    Vec2 origin;
    Size size;

    static const Rect ZERO;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    void setRect(float x, float y, float width, float height) {
        origin.x = x;
        origin.y = y;
        size.width = width;
        size.height = height;
    }

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges and corners count as inside.
    bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }

    bool equals(const Rect& r) const {
        return origin.equals(r.origin) && std::fabs(size.width - r.size.width) < kFloatEpsilon &&
               std::fabs(size.height - r.size.height) < kFloatEpsilon;
    }
    bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator!=(const Rect& r) const { return !(*this == r); }
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace tessel
