/*
 * Checks that isBoxInWindow agrees with a step-by-step reference over a grid of positions, sizes,
 * rotations and mirrorings, stopping at the first combination where they differ. The reference
 * moves the box's centre by the transform and measures the turned box's half extents along each
 * axis. It counts the box as visible only when it overlaps the window strictly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tessel/renderer/box_culling.h"

namespace tessel {
namespace test {
namespace {

// The window test written out step by step: the box's centre against the
// window's centre, farther than both half extents together means culled.
bool referenceInWindow(const Mat4& t, const Size& size, const Size& window) {
    const float* m = t.m;
    const float halfW = window.width * 0.5f;
    const float halfH = window.height * 0.5f;
    const float hw = size.width * 0.5f;
    const float hh = size.height * 0.5f;
    float vx = m[0] * hw;
    vx = vx + m[4] * hh;
    vx = vx + m[12];
    vx = vx - halfW;
    float vy = m[1] * hw;
    vy = vy + m[5] * hh;
    vy = vy + m[13];
    vy = vy - halfH;
    // max(|a+b|, |a-b|) equals |a| + |b|, the half size along x of the rectangle bounding the
    // turned box; ey is the same along y.
    const float ex = std::max(std::fabs(hw * m[0] + hh * m[4]), std::fabs(hw * m[0] - hh * m[4]));
    const float ey = std::max(std::fabs(hw * m[1] + hh * m[5]), std::fabs(hw * m[1] - hh * m[5]));
    // With angle 0, no mirroring, size 16x8 and x = -16: vx = 8 - 16 - 32 = -40 and ex = 8, so
    // |vx| - ex = 32, which is not below halfW 32, and the box is culled; at x = -15.999 the value
    // is 31.999 and the box is visible. A NaN makes both comparisons false, so it culls.
    return halfW > std::fabs(vx) - ex && halfH > std::fabs(vy) - ey;
}

// Boxes exactly touching each window edge, a hair inside and outside,
// turned, mirrored, degenerate and with non-finite or tiny values.
TEST(BoxCullingTest, WindowTestDecidesAsTheStepByStepOne) {
    const Size window(64, 48);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float xs[] = {-16.0f, -15.999f, -16.001f, 64.0f, 63.999f, 64.001f, 0.0f, -0.0f, 1e-40f, 3e38f, INFINITY,
                        nan};
    const float ys[] = {-8.0f, -7.999f, 48.0f, 47.999f, 48.001f, 20.0f, -0.0f, -INFINITY};
    const Size sizes[] = {Size(16, 8), Size(0, 0), Size(-16, 8), Size(1e-40f, 1e38f)};
    const float angles[] = {0.0f, 0.5f, 3.14159265f};
    int visible = 0;
    int culled = 0;
    for (float x : xs) {
        for (float y : ys) {
            for (const Size& size : sizes) {
                for (float angle : angles) {
                    for (int mirrored = 0; mirrored < 2; ++mirrored) {
                        Mat4 t;
                        Mat4::createRotation(Vec3(0, 0, 1), angle, &t);
                        if (mirrored) {
                            // Negating the first column flips the box along its own x axis.
                            t.m[0] = -t.m[0];
                            t.m[1] = -t.m[1];
                        }
                        t.m[12] = x;
                        t.m[13] = y;
                        const bool expected = referenceInWindow(t, size, window);
                        ASSERT_EQ(isBoxInWindow(t, size, window), expected)
                            << x << "," << y << " size " << size.width << "x" << size.height << " angle " << angle;
                        ++*(expected ? &visible : &culled);
                    }
                }
            }
        }
    }
    // Both counts must exceed 100 so the grid exercises each outcome, not only one.
    EXPECT_GT(visible, 100);
    EXPECT_GT(culled, 100);
}

}  // namespace
}  // namespace test
}  // namespace tessel
