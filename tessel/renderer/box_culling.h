#pragma once

#include <algorithm>
#include <cmath>

#include "tessel/math/mat4.h"
#include "tessel/math/size.h"

namespace tessel {

// Whether a box of `size` at the origin, placed by the x-y part of
// `transform`, reaches into a window of `winSize` points: the box's centre
// and half extents against the window's. Inline, so that a loop over many
// boxes reads the window once and calls nothing.
inline bool isBoxInWindow(const Mat4& transform, const Size& size, const Size& winSize) {
    const float halfScreenWidth = winSize.width * 0.5f;
    const float halfScreenHeight = winSize.height * 0.5f;
    const float hw = size.width * 0.5f;
    const float hh = size.height * 0.5f;
    const float* m = transform.m;
    // The box centre in window coordinates, relative to the window centre.
    const float vx = m[0] * hw + m[4] * hh + m[12] - halfScreenWidth;
    const float vy = m[1] * hw + m[5] * hh + m[13] - halfScreenHeight;
    // Half extents of the transformed box along x and y.
    const float ex = std::max(std::fabs(hw * m[0] + hh * m[4]), std::fabs(hw * m[0] - hh * m[4]));
    const float ey = std::max(std::fabs(hw * m[1] + hh * m[5]), std::fabs(hw * m[1] - hh * m[5]));
    return halfScreenWidth > std::fabs(vx) - ex && halfScreenHeight > std::fabs(vy) - ey;
}

}  // namespace tessel
