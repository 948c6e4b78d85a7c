#pragma once

#include "tessel/math/vec3.h"

namespace tessel {

enum class PlaneSide {
    ON = 0,  // also when the side test is not a number
    FRONT = 1,
    BEHIND = 2,
};

// A point p is in front when normal . p - dist > 0.
struct Plane {
    Vec3 normal{0.0f, 0.0f, 1.0f};
    float dist = 0.0f;

    // Scales normal and distance by 1 / |normal|; a null normal yields
    // non-finite values, which getSide reports as ON.
    void initPlane(const Vec3& planeNormal, float distance);
    PlaneSide getSide(const Vec3& point) const;
};

}  // namespace tessel
