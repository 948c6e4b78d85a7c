/*
 * Tests for the 4x4 matrix type: perspective, orthographic, look-at, translation, scale and
 * rotation builders, products, determinant, inverse, transpose and decomposition into scale,
 * rotation and translation. Elements are stored column-major in m, with translation in m[12] to
 * m[14], and A x B applies B to a vector first. Helpers that write through a destination pointer
 * are checked against a prefill of 7s, proving every element is written or, for degenerate input,
 * none is. The multiply tests also fix the exact summation order and allow the destination to
 * alias an operand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tessel/math/mat4.h"
#include "tessel/math/quaternion.h"

namespace tessel {
namespace {

// Every element set to v, giving a recognisable prefill for destination matrices.
Mat4 filledWith(float v) {
    float values[16];
    for (float& f : values) {
        f = v;
    }
    return Mat4(values);
}

// Fills elements in storage order, so each group of four in a literal is one column; entries not
// given stay 0.
Mat4 fromValues(std::initializer_list<float> list) {
    float values[16] = {};
    int i = 0;
    for (float f : list) {
        values[i++] = f;
    }
    return Mat4(values);
}

// A tolerance of 0 demands exact equality for every element.
void expectNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

TEST(Mat4Test, DefaultIsIdentityWithTranslationInColumnThree) {
    Mat4 m;
    EXPECT_EQ(m, Mat4::IDENTITY);
    Mat4::createTranslation(1, 2, 3, &m);
    EXPECT_EQ(m.m[12], 1);
    EXPECT_EQ(m.m[13], 2);
    EXPECT_EQ(m.m[14], 3);
    Vec3 p;
    // w = 1 treats the input as a point, so the translation is added: (10, 20, 30) + (1, 2, 3).
    m.transformVector(10, 20, 30, 1, &p);
    EXPECT_EQ(p, Vec3(11, 22, 33));
    m.transformVector(Vec3(10, 20, 30), &p);  // a direction ignores translation
    EXPECT_EQ(p, Vec3(10, 20, 30));
}

TEST(Mat4Test, PerspectiveValues) {
    Mat4 m = filledWith(7);
    // f = 1 / tan 30 degrees = 1.7320508 on the diagonal; m[10] = (far + near) / (near - far) =
    // 110 / -90 and m[14] = 2 x far x near / (near - far) = 2000 / -90.
    Mat4::createPerspective(60, 1, 10, 100, &m);
    EXPECT_FLOAT_EQ(m.m[0], 1.7320508f);
    EXPECT_FLOAT_EQ(m.m[5], 1.7320508f);
    EXPECT_FLOAT_EQ(m.m[10], -1.2222222f);
    EXPECT_FLOAT_EQ(m.m[14], -22.222222f);
    EXPECT_EQ(m.m[11], -1.0f);
    EXPECT_EQ(m.m[15], 0.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) {
        EXPECT_EQ(m.m[i], 0.0f) << i;
    }
    // Aspect 2 halves the x scale only.
    Mat4::createPerspective(60, 2, 10, 100, &m);
    // 1.7320508 / 2: only the x scale depends on the aspect.
    EXPECT_FLOAT_EQ(m.m[0], 0.8660254f);

    // The near plane maps to z/w = -1, the far plane to +1.
    Mat4::createPerspective(60, 1, 10, 100, &m);
    Vec4 nearPoint(0, 0, -10, 1);
    // z' = -1.2222 x -10 - 22.222 = -10 and w' = 10, so z/w = -1; the far point gives 100 / 100 =
    // 1.
    m.transformVector(&nearPoint);
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, -1.0f);
    Vec4 farPoint;
    m.transformVector(Vec4(0, 0, -100, 1), &farPoint);
    EXPECT_FLOAT_EQ(farPoint.z / farPoint.w, 1.0f);
}

TEST(Mat4Test, DegeneratePerspectiveLeavesDestinationAlone) {
    // For each of these angles createPerspective must return without touching the destination,
    // leaving all 16 sevens.
    for (float fov : {0.0f, 180.0f, 360.0f, -180.0f}) {
        Mat4 m = filledWith(7);
        Mat4::createPerspective(fov, 1, 10, 100, &m);
        EXPECT_EQ(m, filledWith(7)) << fov;
    }
}

TEST(Mat4Test, OrthographicOffCenter) {
    Mat4 m = filledWith(7);
    Mat4::createOrthographicOffCenter(0, 100, 0, 50, -1, 1, &m);
    // 2 / (100 - 0) = 0.02, 2 / (50 - 0) = 0.04, -2 / (1 - -1) = -1; the offsets -(right + left) /
    // (right - left) and the y equivalent are -1, and the z offset is 0.
    expectNear(m, fromValues({0.02f, 0, 0, 0, 0, 0.04f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}), 0);
}

TEST(Mat4Test, LookAtTable) {
    struct Case {
        Vec3 eye, target, up;
        Mat4 expected;
    } const cases[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, fromValues({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1})},
        // Looking down -x from +x: the view's x axis is world -z.
        {{10, 0, 0}, {0, 0, 0}, {0, 5, 0}, fromValues({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -10, 1})},
        {{1, 2, 3}, {1, 2, 0}, {0, 1, 0}, fromValues({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1})},
    };
    // Row 2 of each view matrix is the direction from target to eye and the translation column
    // holds minus the eye in view axes; an up of (0, 5, 0) behaves like (0, 1, 0), so its length
    // does not matter.
    for (const auto& c : cases) {
        Mat4 m;
        Mat4::createLookAt(c.eye, c.target, c.up, &m);
        expectNear(m, c.expected, 1e-6f);
        Mat4 m9;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y,
                           c.up.z, &m9);
        // The nine-float overload must give exactly the same matrix as the vector one.
        EXPECT_EQ(m9, m);
    }
}

TEST(Mat4Test, MultiplyAppliesRightOperandFirstAndAllowsAliasing) {
    Mat4 t;
    Mat4::createTranslation(1, 0, 0, &t);
    Mat4 s;
    Mat4::createScale(2, 2, 2, &s);
    const Mat4 ts = fromValues({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1});
    const Mat4 st = fromValues({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1});

    Mat4 dst;
    // t x s scales first and then translates, so the offset stays 1; s x t translates first and
    // the scale doubles the offset to 2.
    Mat4::multiply(t, s, &dst);
    EXPECT_EQ(dst, ts);
    EXPECT_EQ(t * s, ts);
    EXPECT_EQ(s * t, st);

    // Writing into either operand must still give t x s, so the output may not overwrite an
    // operand before it is fully read.
    Mat4 a = t;
    Mat4::multiply(a, s, &a);
    EXPECT_EQ(a, ts);
    Mat4 b = s;
    Mat4::multiply(t, b, &b);
    EXPECT_EQ(b, ts);

    // Member scale, translate and multiply all post-multiply: c becomes t x s and d becomes s x t.
    Mat4 c = t;
    c.scale(2, 2, 2);
    EXPECT_EQ(c, ts);
    Mat4 d = s;
    d.translate(1, 0, 0);
    EXPECT_EQ(d, st);
    Mat4 e = t;
    e.multiply(s);
    EXPECT_EQ(e, ts);
    Mat4 f = t;
    f.scale(Vec3(2, 2, 2));
    EXPECT_EQ(f, ts);
}

// Products are summed term by term from the left, whatever instructions
// compute them: results must not depend on the build. Random values with
// signed zeros, infinities and values that round differently in another
// order; compared bit for bit.
TEST(Mat4Test, MultiplySumsEachElementLeftToRightBitForBit) {
    // Fixed seed, so every run draws the same sequence; next returns the top 24 bits of a 32-bit
    // linear congruential step.
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e30f, -1e-30f, INFINITY, 3.0f, 1e-7f, 16777217.0f};
    auto value = [&]() {
        const uint32_t r = next();
        // One draw in four picks a special value indexed by other bits of the same draw; the rest
        // are multiples of 1/137 within about 730 of zero.
        if (r % 4 == 0) return specials[(r >> 4) % (sizeof(specials) / sizeof(specials[0]))];
        return (static_cast<float>(r % 200001) - 100000.0f) / 137.0f;
    };
    for (int round = 0; round < 2000; ++round) {
        float a[16];
        float b[16];
        for (int i = 0; i < 16; ++i) {
            a[i] = value();
            b[i] = value();
        }
        float expected[16];
        // expected[c * 4 + r] is row r of a dotted with column c of b, the column-major product a
        // x b, summed for k = 0 to 3 with each partial rounded to float.
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                float sum = a[r] * b[c * 4];
                sum = sum + a[4 + r] * b[c * 4 + 1];
                sum = sum + a[8 + r] * b[c * 4 + 2];
                expected[c * 4 + r] = sum + a[12 + r] * b[c * 4 + 3];
            }
        }
        Mat4 product;
        Mat4::multiply(Mat4(a), Mat4(b), &product);
        // memcmp compares raw bits, so -0 against +0 or differing NaN bits also fail; ASSERT stops
        // at the first bad round and prints its index.
        ASSERT_EQ(std::memcmp(product.m, expected, sizeof(expected)), 0) << "round " << round;
    }
}

TEST(Mat4Test, RotateTurnsCounterClockwise) {
    Mat4 m;
    // (0, 0, sqrt 0.5, sqrt 0.5) is a quarter turn about z, taking (1, 0, 0) to (0, 1, 0).
    m.rotate(Quaternion(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    Vec3 p;
    m.transformVector(1, 0, 0, 1, &p);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    EXPECT_NEAR(p.z, 0, 1e-6f);
}

TEST(Mat4Test, RotationFromQuaternionTable) {
    const float h = std::sqrt(0.5f);
    struct Case {
        Quaternion q;
        Mat4 expected;
    } const cases[] = {
        {{0, 0, 0, 2}, Mat4()},  // not normalised: a pure w still gives the identity
        {{1, 0, 0, 0}, fromValues({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1})},
        {{0, 0, h, h}, fromValues({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {{0, h, 0, h}, fromValues({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
    };
    for (const auto& c : cases) {
        Mat4 m = filledWith(7);
        // The half turn (1, 0, 0, 0) keeps x and negates y and z; the z and y quarter turns appear
        // as their 3x3 blocks in column order.
        Mat4::createRotation(c.q, &m);
        expectNear(m, c.expected, 1e-6f);
    }
}

TEST(Mat4Test, RotationFromAxisAngleTable) {
    const float halfPi = 1.5707964f;
    const float c = std::cos(halfPi);  // -4.371139e-8, not 0
    struct Case {
        Vec3 axis;
        float angle;
        Mat4 expected;
    } const cases[] = {
        {{0, 0, 2}, halfPi, fromValues({c, 1, 0, 0, -1, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {{0, 0, 1}, halfPi, fromValues({c, 1, 0, 0, -1, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {{3, 0, 0}, halfPi, fromValues({1, 0, 0, 0, 0, c, 1, 0, 0, -1, c, 0, 0, 0, 0, 1})},
        // A null axis is used as it is: only the cosine on the diagonal stays.
        {{0, 0, 0}, halfPi, fromValues({c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1})},
    };
    for (const auto& k : cases) {
        Mat4 m = filledWith(7);
        // Axes (0, 0, 2) and (3, 0, 0) give the same matrices as the unit axes, so a non-zero axis
        // is normalised first.
        Mat4::createRotation(k.axis, k.angle, &m);
        expectNear(m, k.expected, 1e-7f);
    }
}

TEST(Mat4Test, DeterminantTable) {
    struct Case {
        Mat4 m;
        float det;
    } const cases[] = {
        {Mat4(), 1},
        {fromValues({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}), 24},
        {fromValues({1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), -2},
        {fromValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0},
        {fromValues({2, 1, 0, 0, 1, 2, 1, 0, 0, 1, 2, 1, 0, 0, 1, 2}), 5},
    };
    for (const auto& c : cases) {
        // Translation in the last column leaves the determinant alone, giving 2 x 3 x 4 = 24; the
        // 2x2 block gives 1 x 4 - 2 x 3 = -2; the 1 to 16 matrix has dependent columns, so 0.
        EXPECT_FLOAT_EQ(c.m.determinant(), c.det);
    }
}

TEST(Mat4Test, InverseOfTranslatedScale) {
    Mat4 m = fromValues({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
    // Inverse scales are 1/2, 1/4, 1/8 and the translation is -t / s: -1/2, -2/4, -3/8, compared
    // with tolerance 0.
    ASSERT_TRUE(m.inverse());
    expectNear(m, fromValues({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}), 0);

    // A general matrix: M x M^-1 is the identity.
    const Mat4 g = fromValues({2, 1, 0, 0, 1, 2, 1, 0, 0, 1, 2, 1, 0, 0, 1, 2});
    const Mat4 inv = g.getInversed();
    // Inverse of the tridiagonal (2,1) matrix, det 5: first column (4, -3, 2, -1) / 5.
    EXPECT_FLOAT_EQ(inv.m[0], 0.8f);
    EXPECT_FLOAT_EQ(inv.m[1], -0.6f);
    EXPECT_FLOAT_EQ(inv.m[2], 0.4f);
    EXPECT_FLOAT_EQ(inv.m[3], -0.2f);
    expectNear(g * inv, Mat4(), 1e-6f);

    // A symmetric matrix cannot tell the adjugate from its transpose; this one can.
    const Mat4 n = fromValues({1, 2, 0, 1, 0, 1, 3, 0, 4, 0, 1, 2, 1, 1, 0, 1});
    const Mat4 nInv = n.getInversed();
    expectNear(n * nInv, Mat4(), 1e-6f);
    // Both orders are checked, so the inverse must hold on either side.
    expectNear(nInv * n, Mat4(), 1e-6f);
}

TEST(Mat4Test, InverseFailsAtTinyDeterminant) {
    struct Case {
        float scale;
        bool invertible;
    } const cases[] = {
        {1e-38f, false},
        {2e-37f, false},  // the bound itself counts as singular
        {0.0f, false},
        {-1e-38f, false},
        {1e-36f, true},
    };
    // With only m[0] changed from the identity, the determinant equals scale; 2e-37 and below in
    // magnitude, zero and the negative value are singular, while 1e-36 inverts.
    for (const auto& c : cases) {
        Mat4 m;
        m.m[0] = c.scale;
        const Mat4 before = m;
        // On failure getInversed returns the matrix unchanged, so equality with before marks
        // failure.
        EXPECT_EQ(m.getInversed() == before, !c.invertible) << c.scale;
        EXPECT_EQ(m.inverse(), c.invertible) << c.scale;
        if (!c.invertible) {
            // inverse must return false without modifying m.
            EXPECT_EQ(m, before);
        } else {
            // The inverted entry is 1 / scale, here 1e36.
            EXPECT_FLOAT_EQ(m.m[0], 1.0f / c.scale);
        }
    }
}

TEST(Mat4Test, Transpose) {
    Mat4 m = fromValues({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    m.transpose();
    // Element i of the result is element (i mod 4) x 4 + i / 4 of the input.
    EXPECT_EQ(m, fromValues({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
}

TEST(Mat4Test, DecomposeTranslationRotationScale) {
    const float h = std::sqrt(0.5f);
    // T(1, 2, 3) x Rz(90) x S(2, 3, 4), written out.
    const Mat4 m = fromValues({0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    Vec3 scale, translation;
    Quaternion rotation;
    // Scale comes from the column lengths 2, 3 and 4; dividing them out leaves x to y and y to -x,
    // a quarter turn about z, which is (0, 0, sqrt 0.5, sqrt 0.5).
    ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(translation, Vec3(1, 2, 3));
    EXPECT_EQ(scale, Vec3(2, 3, 4));
    EXPECT_NEAR(rotation.x, 0, 1e-6f);
    EXPECT_NEAR(rotation.y, 0, 1e-6f);
    EXPECT_NEAR(rotation.z, h, 1e-6f);
    EXPECT_NEAR(rotation.w, h, 1e-6f);

    Quaternion viaGet;
    ASSERT_TRUE(m.getRotation(&viaGet));
    // Both other routes to the rotation must match decompose bit for bit.
    EXPECT_EQ(viaGet, rotation);
    Quaternion viaCreate;
    Quaternion::createFromRotationMatrix(m, &viaCreate);
    EXPECT_EQ(viaCreate, rotation);
}

TEST(Mat4Test, DecomposeRotationBranches) {
    struct Case {
        const char* name;
        Mat4 m;
        Quaternion expected;
    } const cases[] = {
        {"identity", Mat4(), {0, 0, 0, 1}},
        {"180 about x", fromValues({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}), {1, 0, 0, 0}},
        {"180 about y", fromValues({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}), {0, 1, 0, 0}},
        {"180 about z", fromValues({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), {0, 0, 1, 0}},
        // Mirrored in z: the negative scale absorbs the mirror.
        {"mirror z", fromValues({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}), {0, 0, 0, 1}},
    };
    // The identity has trace 3, while each half turn has trace -1 with a different diagonal entry
    // largest; the mirror has determinant -1, and negating the z scale leaves the identity
    // rotation.
    for (const auto& c : cases) {
        // Prefilled with 9s so a missed write shows; null scale and translation pointers are
        // allowed.
        Quaternion q(9, 9, 9, 9);
        ASSERT_TRUE(c.m.decompose(nullptr, &q, nullptr)) << c.name;
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f) << c.name;
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f) << c.name;
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f) << c.name;
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f) << c.name;
    }
}

TEST(Mat4Test, DecomposeNegativeDeterminantNegatesZScale) {
    const Mat4 m = fromValues({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1});
    Vec3 scale;
    // Determinant 2 x 3 x -4 = -24 is negative, so the z scale is reported negative.
    ASSERT_TRUE(m.decompose(&scale, nullptr, nullptr));
    EXPECT_EQ(scale, Vec3(2, 3, -4));
    // Mirrored in x: still reported as a negative z scale.
    const Mat4 mx = fromValues({-2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    ASSERT_TRUE(mx.decompose(&scale, nullptr, nullptr));
    // A mirror in x gives the same determinant sign and column lengths, so the result cannot tell
    // it from a z mirror.
    EXPECT_EQ(scale, Vec3(2, 3, -4));
}

TEST(Mat4Test, DecomposeZeroColumnFailsForRotationOnly) {
    const Mat4 m = fromValues({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    Vec3 scale, translation;
    Quaternion rotation(9, 9, 9, 9);
    // Column 1 is zero, so scale y is 0 and no rotation can be normalised out; scale and
    // translation are still written before the failure, but rotation keeps its 9s.
    EXPECT_FALSE(m.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(scale, Vec3(1, 0, 1));
    EXPECT_EQ(translation, Vec3(5, 6, 7));
    EXPECT_EQ(rotation, Quaternion(9, 9, 9, 9));
    // Without a rotation pointer the same matrix succeeds.
    EXPECT_TRUE(m.decompose(&scale, nullptr, nullptr));
    EXPECT_TRUE(m.decompose(nullptr, nullptr, &translation));
}

}  // namespace
}  // namespace tessel
