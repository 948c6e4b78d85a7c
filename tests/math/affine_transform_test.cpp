/*
 * Checks the 2D affine helpers and their 4×4 matrix counterparts against hand-computed values. A
 * point maps to (a·x + c·y + tx, b·x + d·y + ty). For example, (1, 1) under {1, 2, 3, 4, 5, 6}
 * gives (1+3+5, 2+4+6) = (9, 12).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessel/math/affine_transform.h"
#include "tessel/math/mat4.h"

namespace tessel {
namespace {

// Compares the six fields one by one. A tolerance of 0 demands exact equality.
void expectNear(const AffineTransform& a, const AffineTransform& b, float tolerance) {
    EXPECT_NEAR(a.a, b.a, tolerance);
    EXPECT_NEAR(a.b, b.b, tolerance);
    EXPECT_NEAR(a.c, b.c, tolerance);
    EXPECT_NEAR(a.d, b.d, tolerance);
    EXPECT_NEAR(a.tx, b.tx, tolerance);
    EXPECT_NEAR(a.ty, b.ty, tolerance);
}

TEST(AffineTransformTest, PointApplyTable) {
    struct Case {
        Vec2 p;
        AffineTransform t;
        Vec2 expected;
    } const cases[] = {
        {{1, 2}, {2, 0, 0, 2, 10, 20}, {12, 24}},
        {{1, 2}, {0, 1, -1, 0, 0, 0}, {-2, 1}},  // quarter turn
        {{3, 4}, AffineTransform::IDENTITY, {3, 4}},
        {{1, 1}, {1, 2, 3, 4, 5, 6}, {9, 12}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PointApplyAffineTransform(c.p, c.t), c.expected);
    }
}

TEST(AffineTransformTest, PointApplySumsInDoublePrecision) {
    // tx + (a*x + c*y) = -1e8 + (1e8 + 1): single precision would lose the 1.
    const AffineTransform t(1e8f, 0, 1, 1, -1e8f, 0);
    EXPECT_EQ(PointApplyAffineTransform(Vec2(1, 1), t).x, 1.0f);
}

TEST(AffineTransformTest, TranslateRotateConcatInvert) {
    // Translating by (1, 1) adds (a + c, b + d) = (2, 3) to (1, 1), giving (3, 4).
    expectNear(AffineTransformTranslate(AffineTransform(2, 0, 0, 3, 1, 1), 1, 1), {2, 0, 0, 3, 3, 4}, 0);

    // Rotating the identity by a quarter turn maps (1, 0) to (0, 1).
    const AffineTransform r = AffineTransformRotate(AffineTransform::IDENTITY, 1.5707964f);
    expectNear(r, {0, 1, -1, 0, 0, 0}, 1e-7f);
    const Vec2 p = PointApplyAffineTransform(Vec2(1, 0), r);
    EXPECT_NEAR(p.x, 0, 1e-7f);
    EXPECT_NEAR(p.y, 1, 1e-7f);

    const AffineTransform scale2(2, 0, 0, 2, 0, 0);
    const AffineTransform move(1, 0, 0, 1, 5, 6);
    // Concat applies its first argument first. Scaling before the move leaves the translation at
    // (5, 6); moving first doubles it to (10, 12).
    expectNear(AffineTransformConcat(scale2, move), {2, 0, 0, 2, 5, 6}, 0);   // scale, then move
    expectNear(AffineTransformConcat(move, scale2), {2, 0, 0, 2, 10, 12}, 0);  // move, then scale
    // The entries are a = 1·7 + 2·9 = 25, b = 28, c = 3·7 + 4·9 = 57 and d = 64. The translation
    // is tx = 5·7 + 6·9 + 11 = 100 and ty = 5·8 + 6·10 + 12 = 112.
    expectNear(AffineTransformConcat({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}), {25, 28, 57, 64, 100, 112}, 0);

    // Inverting gives 1/2 and 1/4, with tx = −10/2 and ty = −20/4. Mapping (30, 100) back gives
    // (15 − 5, 25 − 5) = (10, 20).
    const AffineTransform inv = AffineTransformInvert(AffineTransform(2, 0, 0, 4, 10, 20));
    expectNear(inv, {0.5f, 0, 0, 0.25f, -5, -5}, 0);
    const Vec2 back = PointApplyAffineTransform(Vec2(30, 100), inv);
    EXPECT_EQ(back, Vec2(10, 20));
}

TEST(AffineTransformTest, SingularInvertGivesNonFinite) {
    // The determinant is 1·4 − 2·2 = 0, so the inverse divides by zero; only `a` is checked.
    const AffineTransform inv = AffineTransformInvert(AffineTransform(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(inv.a));
}

TEST(AffineTransformTest, RectApplyBoundsTheCorners) {
    // The quarter turn sends the corners of the 10×20 rect to x in [−20, 0] and y in [0, 10]. The
    // mirror sends x in [1, 4] to [−4, −1].
    EXPECT_EQ(RectApplyAffineTransform(Rect(0, 0, 10, 20), AffineTransform(0, 1, -1, 0, 0, 0)), Rect(-20, 0, 20, 10));
    EXPECT_EQ(RectApplyAffineTransform(Rect(1, 2, 3, 4), AffineTransform(-1, 0, 0, 1, 0, 0)), Rect(-4, 2, 3, 4));

    Mat4 m;
    Mat4::createTranslation(5, 6, 7, &m);
    m.scale(2, 2, 1);
    // The scale acts before the translation: (1, 1) becomes (2, 2) + (5, 6) = (7, 8), and a 2×3
    // size becomes 4×6.
    EXPECT_EQ(RectApplyTransform(Rect(1, 1, 2, 3), m), Rect(7, 8, 4, 6));
    EXPECT_EQ(PointApplyTransform(Vec2(1, 1), m), Vec2(7, 8));
}

TEST(AffineTransformTest, FromMat4DropsZ) {
    float values[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = static_cast<float>(i);
    }
    // With values 0 to 15, the result holds entries 0, 1, 4, 5, 12 and 13, so every z entry is
    // dropped.
    const AffineTransform t = affineFromMat4(Mat4(values));
    expectNear(t, {0, 1, 4, 5, 12, 13}, 0);
}

TEST(AffineTransformTest, TransformConcatAppliesSecondFirst) {
    Mat4 t, s;
    Mat4::createTranslation(1, 0, 0, &t);
    Mat4::createScale(2, 2, 2, &s);
    // With (s, t) the translation acts first: 1 + 1 = 2, then scaled to 4.
    EXPECT_EQ(PointApplyTransform(Vec2(1, 0), TransformConcat(t, s)), Vec2(3, 0));
    EXPECT_EQ(PointApplyTransform(Vec2(1, 0), TransformConcat(s, t)), Vec2(4, 0));
}

}  // namespace
}  // namespace tessel
