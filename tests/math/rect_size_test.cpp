/*
 * Tests for the 2D rectangle and size types: inclusive point containment, bounds derived from
 * origin plus size, arithmetic, and approximate equality with a per-component tolerance that
 * accepts 1e-7 but rejects 2e-7.
 */
#include <gtest/gtest.h>

#include "tessel/math/rect.h"
#include "tessel/math/size.h"

namespace tessel {
namespace {

TEST(RectTest, ContainsPointIncludesEdgesAndCorners) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Vec2 p;
        bool inside;
    } const cases[] = {
        {{0, 0}, true},      {{10, 10}, true},  {{10, 0}, true},   {{0, 10}, true},
        {{5, 10}, true},     {{5, 5}, true},    {{10.001f, 5}, false}, {{5, -0.001f}, false},
        {{-0.001f, 5}, false}, {{5, 10.001f}, false},
    };
    for (const auto& c : cases) {
        // All four edges and corners count as inside; 0.001 beyond any edge is outside.
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(RectTest, NegativeSizeContainsNothing) {
    const Rect negW(10, 0, -10, 10);
    const Rect negH(0, 10, 10, -10);
    // Points in the span a negative width or height would reach are still rejected, so containment
    // never treats the size as absolute.
    for (const Vec2& p : {Vec2(5, 5), Vec2(10, 0), Vec2(0, 10), Vec2(10, 10)}) {
        EXPECT_FALSE(negW.containsPoint(p));
        EXPECT_FALSE(negH.containsPoint(p));
    }
}

TEST(RectTest, BoundsAndSetters) {
    Rect r;
    EXPECT_EQ(r, Rect::ZERO);
    // Arguments are x, y, width, height, so max x = 1 + 3 = 4 and max y = 2 + 4 = 6.
    r.setRect(1, 2, 3, 4);
    EXPECT_FLOAT_EQ(r.getMinX(), 1);
    EXPECT_FLOAT_EQ(r.getMaxX(), 4);
    EXPECT_FLOAT_EQ(r.getMinY(), 2);
    EXPECT_FLOAT_EQ(r.getMaxY(), 6);
}

TEST(RectTest, EqualsWithinEpsilonPerComponent) {
    const Rect base(0, 2, 3, 4);
    struct Case {
        Rect other;
        bool equal;
    } const cases[] = {
        {{0, 2, 3, 4}, true},
        {{1e-7f, 2, 3, 4}, true},
        {{2e-7f, 2, 3, 4}, false},
        {{0, 2, 3 + 5e-7f, 4}, false},
        {{0, 2, 3, 4 - 5e-7f}, false},
        {{0, 2.5f, 3, 4}, false},
    };
    for (const auto& c : cases) {
        // A difference of 1e-7 is equal and 2e-7 is not, on position and size alike.
        EXPECT_EQ(base.equals(c.other), c.equal);
    }
}

TEST(SizeTest, ArithmeticAndEquals) {
    Size s(3, 4);
    EXPECT_EQ(s + Size(1, 1), Size(4, 5));
    EXPECT_EQ(s - Size(1, 1), Size(2, 3));
    EXPECT_EQ(s * 2.0f, Size(6, 8));
    s.setSize(7, 8);
    EXPECT_EQ(s, Size(7, 8));
    // Size uses the same tolerance as Rect.
    EXPECT_TRUE(Size(0, 0).equals(Size(1e-7f, 0)));
    EXPECT_FALSE(Size(0, 0).equals(Size(0, 2e-7f)));
    EXPECT_EQ(Size(), Size::ZERO);
}

}  // namespace
}  // namespace tessel
