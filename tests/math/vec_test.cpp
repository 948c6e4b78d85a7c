/*
 * Table-driven checks of the vector types: normalisation with its tolerance for tiny vectors,
 * strict epsilon equality, the arithmetic operators, cross and dot products including aliased
 * destinations, clamping, and the in-place mutators. Each row is run through the method and
 * compared component by component, with the input streamed into the failure message so a failing
 * row can be found.
 */
#include <gtest/gtest.h>

#include "tessel/math/vec2.h"
#include "tessel/math/vec3.h"
#include "tessel/math/vec4.h"

namespace tessel {
namespace {

struct Normalize2Case {
    Vec2 in;
    Vec2 expected;
};

TEST(Vec2Test, NormalizeTable) {
    const Normalize2Case cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f}},            // null stays null
        {{1e-38f, 0.0f}, {1e-38f, 0.0f}},        // below the tolerance: untouched
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{0.0f, -2.0f}, {0.0f, -1.0f}},
        {{0.6f, 0.8f}, {0.6f, 0.8f}},
    };
    for (const auto& c : cases) {
        Vec2 v = c.in;
        v.normalize();
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.in.x << "," << c.in.y;
        // getNormalized() must return exactly what the in-place call left, including for the rows
        // it leaves untouched.
        Vec2 copy = c.in.getNormalized();
        EXPECT_EQ(copy, v);
    }
}

TEST(Vec2Test, UnitLengthIsLeftBitExact) {
    // x*x + y*y rounds to exactly 1 here, so no rescaling may happen even
    // though 1/sqrt(1) would be harmless: the rule is "unchanged".
    Vec2 v(1.0f, 0.0f);
    v.normalize();
    EXPECT_EQ(v, Vec2(1.0f, 0.0f));
    Vec3 w(0.0f, 0.0f, -1.0f);
    w.normalize();
    EXPECT_EQ(w, Vec3(0.0f, 0.0f, -1.0f));
}

// The rows bracket the bound: 1e-7 away counts as equal and 2e-7 does not, and a negative offset
// is judged by its size.
TEST(Vec2Test, EqualsIsStrictlyWithinEpsilon) {
    struct Case {
        Vec2 a, b;
        bool equal;
    } const cases[] = {
        {{0, 0}, {1e-7f, 0}, true},
        {{0, 0}, {2e-7f, 0}, false},
        {{0, 0}, {0, -1e-7f}, true},
        {{0, 0}, {0, 1.1920929e-7f}, false},  // exactly epsilon apart: not equal
        {{5, 5}, {5, 5}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.x << "," << c.b.y;
    }
}

// A 3-4-5 triangle gives sqrt(9 + 16) = 5; the operators work per component and the scalar product
// scales each one.
TEST(Vec2Test, LengthAndArithmetic) {
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 5), Vec2(4, 7));
    EXPECT_EQ(Vec2(1, 2) - Vec2(3, 5), Vec2(-2, -3));
    EXPECT_EQ(-Vec2(1, -2), Vec2(-1, 2));
    EXPECT_EQ(Vec2(1, 2) * 3.0f, Vec2(3, 6));
}

// (2, 3, 6) has length 7 because 4 + 9 + 36 = 49, so it normalises to sevenths; the 1e-38 row is
// below the tolerance and must come back unchanged.
TEST(Vec3Test, NormalizeTable) {
    struct Case {
        Vec3 in, expected;
    } const cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-38f, 1e-38f, 0}, {1e-38f, 1e-38f, 0}},
        {{2, 3, 6}, {2.0f / 7, 3.0f / 7, 6.0f / 7}},
        {{0, -5, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        Vec3 v = c.in;
        v.normalize();
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.z, c.expected.z);
    }
}

TEST(Vec3Test, CrossDotDistance) {
    Vec3 dst;
    Vec3::cross(Vec3(1, 0, 0), Vec3(0, 1, 0), &dst);
    EXPECT_EQ(dst, Vec3(0, 0, 1));  // right-handed
    // (1,2,3) × (4,5,6) = (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3).
    Vec3::cross(Vec3(1, 2, 3), Vec3(4, 5, 6), &dst);
    EXPECT_EQ(dst, Vec3(-3, 6, -3));

    // The destination may be one of the inputs.
    Vec3 a(1, 2, 3);
    // With the destination aliasing an input, cross has to read all components before writing any,
    // or the later components would use an overwritten value.
    Vec3::cross(a, Vec3(4, 5, 6), &a);
    EXPECT_EQ(a, Vec3(-3, 6, -3));
    Vec3 b(4, 5, 6);
    Vec3::cross(Vec3(1, 2, 3), b, &b);
    EXPECT_EQ(b, Vec3(-3, 6, -3));

    // 1·4 + 2·(−5) + 3·6 = 12; the distance from (1,2,3) to (3,5,9) is the length of (2,3,6),
    // which is 7.
    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12.0f);
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).dot(Vec3(4, -5, 6)), 12.0f);
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).distance(Vec3(3, 5, 9)), 7.0f);

    Vec3 diff;
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &diff);
    EXPECT_EQ(diff, Vec3(4, 3, 2));
}

// In row one 5 is lowered to 1, −5 raised to 0, 0 kept and 2 lowered to 1.
TEST(Vec4Test, ClampTable) {
    struct Case {
        Vec4 in, min, max, expected;
    } const cases[] = {
        {{5, -5, 0, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}},
        {{0.5f, 0.25f, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0.5f, 0.25f, 1, 0}},
        // min above max: raised to min, then lowered to max.
        {{0, 5, 3, -1}, {2, 2, 2, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        Vec4 v = c.in;
        v.clamp(c.min, c.max);
        EXPECT_EQ(v, c.expected);
    }
}

// Each call mutates v in place, so every expectation builds on the result of the step before.
TEST(Vec4Test, InPlaceArithmetic) {
    Vec4 v(1, 2, 3, 4);
    v.add(Vec4(1, 1, 1, 1));
    EXPECT_EQ(v, Vec4(2, 3, 4, 5));
    v.subtract(Vec4(2, 2, 2, 2));
    EXPECT_EQ(v, Vec4(0, 1, 2, 3));
    v.scale(-2);
    EXPECT_EQ(v, Vec4(0, -2, -4, -6));
    v.set(9, 8, 7, 6);
    EXPECT_EQ(v, Vec4(9, 8, 7, 6));
    EXPECT_EQ(Vec4(), Vec4(0, 0, 0, 0));
}

}  // namespace
}  // namespace tessel
