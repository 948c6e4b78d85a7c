#pragma once

#include <array>

#include "tessel/math/aabb.h"
#include "tessel/math/mat4.h"
#include "tessel/math/plane.h"

namespace tessel {

// Six planes facing out of a view volume: left, right, bottom, top, near,
// far. Until initialised it culls nothing.
struct Frustum {
    std::array<Plane, 6> planes{};
    // Whether the near and far planes take part in the test.
    bool clipZ = true;
    bool initialized = false;

    // Marks the frustum initialised and takes its planes from a camera's
    // projection x view matrix.
    bool initFrustum(const Mat4& viewProjection);
    void createPlane(const Mat4& viewProjection);

    // True when the box lies wholly in front of one tested plane.
    bool isOutOfFrustum(const AABB& box) const;
};

}  // namespace tessel
