/*
 * Tests for the quaternion type stored as (x, y, z, w) with w the scalar part. They cover
 * construction from an axis and angle, the Hamilton product, inversion and normalisation with
 * their small-norm cutoffs, and linear and spherical interpolation. Static forms write through a
 * destination pointer and member forms update the object, and the tests require the two to agree
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessel/math/quaternion.h"

namespace tessel {
namespace {

// Checks each component against the same tolerance.
void expectNear(const Quaternion& a, const Quaternion& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

TEST(QuaternionTest, DefaultsAndIdentity) {
    // The default is the identity rotation, not all zeros.
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::identity(), Quaternion(0, 0, 0, 1));
    EXPECT_TRUE(Quaternion(0, 0, 0, 0).isZero());
    EXPECT_FALSE(Quaternion().isZero());
    Quaternion q;
    q.set(1, 2, 3, 4);
    EXPECT_EQ(q, Quaternion(1, 2, 3, 4));
}

TEST(QuaternionTest, FromAxisAngleTable) {
    const float h = std::sqrt(0.5f);
    struct Case {
        Vec3 axis;
        float angle;
        Quaternion expected;
    } const cases[] = {
        {{0, 0, 1}, 1.5707964f, {0, 0, h, h}},
        {{0, 0, 5}, 1.5707964f, {0, 0, h, h}},  // the axis is normalised
        {{0, 0, 0}, 1.5707964f, {0, 0, 0, h}},  // null axis: only w remains
        {{1, 0, 0}, 3.1415927f, {1, 0, 0, 0}},
        {{0, 1, 0}, 0.0f, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        Quaternion q;
        // An angle of pi/2 gives sin and cos of pi/4, both sqrt 0.5; for pi, w = cos(pi/2), about
        // -4e-8, inside the tolerance.
        Quaternion::createFromAxisAngle(c.axis, c.angle, &q);
        expectNear(q, c.expected, 1e-7f);
        expectNear(Quaternion(c.axis, c.angle), c.expected, 1e-7f);
    }
}

TEST(QuaternionTest, HamiltonProduct) {
    struct Case {
        Quaternion a, b, expected;
    } const cases[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},   // i j = k
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},  // j i = -k
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},   // j k = i
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
        {{1, 2, 3, 4}, {0, 0, 0, 1}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        Quaternion dst;
        // For (1,2,3,4)(5,6,7,8): x = 4x5 + 1x8 + 2x7 - 3x6 = 24, y = 4x6 - 1x7 + 2x8 + 3x5 = 48,
        // z = 4x7 + 1x6 - 2x5 + 3x8 = 48, w = 4x8 - 1x5 - 2x6 - 3x7 = -6.
        Quaternion::multiply(c.a, c.b, &dst);
        EXPECT_EQ(dst, c.expected);
        Quaternion member = c.a;
        // The member form replaces the object with itself times b.
        member.multiply(c.b);
        EXPECT_EQ(member, c.expected);
    }
}

TEST(QuaternionTest, InverseTable) {
    struct Case {
        Quaternion in;
        bool ok;
        Quaternion expected;
    } const cases[] = {
        {{0, 0, 0, 0.0001f}, false, {0, 0, 0, 0.0001f}},  // squared norm 1e-8
        {{0, 0, 0, 0}, false, {0, 0, 0, 0}},
        {{0, 0, 0, 2}, true, {0, 0, 0, 0.5f}},
        {{1, 0, 0, 0}, true, {-1, 0, 0, 0}},              // unit: the conjugate
        {{1, 1, 1, 1}, true, {-0.25f, -0.25f, -0.25f, 0.25f}},
        {{0, 3, 0, 4}, true, {0, -0.12f, 0, 0.16f}},      // divided by 25
    };
    for (const auto& c : cases) {
        Quaternion q = c.in;
        // Inverse is the conjugate divided by the squared norm, so (1, 1, 1, 1) with squared norm
        // 4 gives components of 0.25; a squared norm of 1e-8 or 0 fails and leaves the value
        // unchanged.
        EXPECT_EQ(q.inverse(), c.ok);
        EXPECT_FLOAT_EQ(q.x, c.expected.x);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
        EXPECT_FLOAT_EQ(q.z, c.expected.z);
        EXPECT_FLOAT_EQ(q.w, c.expected.w);
    }
}

TEST(QuaternionTest, NormalizeTable) {
    struct Case {
        Quaternion in, expected;
    } const cases[] = {
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0, 0, 0, 1e-7f}, {0, 0, 0, 1e-7f}},  // norm below 1e-6: unchanged
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
    };
    for (const auto& c : cases) {
        Quaternion q = c.in;
        // (1, 1, 1, 1) has norm 2 and (0, 3, 0, 4) has norm 5.
        q.normalize();
        EXPECT_FLOAT_EQ(q.x, c.expected.x);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
        EXPECT_FLOAT_EQ(q.z, c.expected.z);
        EXPECT_FLOAT_EQ(q.w, c.expected.w);
    }
}

TEST(QuaternionTest, LerpIsComponentWiseAndUnnormalised) {
    const Quaternion a(0, 0, 0, 1);
    const Quaternion b(1, 0, 0, 0);
    Quaternion dst;
    // Each component is a + t(b - a): x = 0.25, w = 0.75; the result has squared length 0.625, so
    // no renormalisation happens.
    Quaternion::lerp(a, b, 0.25f, &dst);
    EXPECT_EQ(dst, Quaternion(0.25f, 0, 0, 0.75f));
    Quaternion::lerp(a, b, 0, &dst);
    EXPECT_EQ(dst, a);
    Quaternion::lerp(a, b, 1, &dst);
    EXPECT_EQ(dst, b);
}

TEST(QuaternionTest, SlerpTable) {
    const float h = 0.7071068f;
    struct Case {
        const char* name;
        Quaternion a, b;
        float t;
        Quaternion expected;
        float tolerance;
    } const cases[] = {
        {"half of 90 about z", {0, 0, 0, 1}, {0, 0, h, h}, 0.5f, {0, 0, 0.3826834f, 0.9238795f}, 1e-4f},
        {"quarter of 90 about z", {0, 0, 0, 1}, {0, 0, h, h}, 0.25f, {0, 0, 0.19509032f, 0.98078528f}, 1e-4f},
        {"three quarters", {0, 0, 0, 1}, {0, 0, h, h}, 0.75f, {0, 0, 0.55557023f, 0.83146961f}, 1e-4f},
        // Against the negated target the short way is taken: the result is
        // the same 45 degree rotation, expressed with negative w.
        {"short way", {0, 0, 0, 1}, {0, 0, -h, -h}, 0.5f, {0, 0, -0.3826834f, -0.9238795f}, 1e-4f},
        {"t = 0", {0, 0, 0, 1}, {0, 0, h, h}, 0.0f, {0, 0, 0, 1}, 0.0f},
        {"t = 1", {0, 0, 0, 1}, {0, 0, h, h}, 1.0f, {0, 0, h, h}, 0.0f},
        {"equal ends", {1, 2, 3, 4}, {1, 2, 3, 4}, 0.3f, {1, 2, 3, 4}, 0.0f},
    };
    for (const auto& c : cases) {
        Quaternion q(9, 9, 9, 9);
        // Starting from 9s shows every component is written; a 90 degree turn at t has half-angle
        // 45t degrees, so t = 0.5 gives sin and cos of 22.5 degrees in z and w, while the end
        // points and equal inputs must come back exactly.
        Quaternion::slerp(c.a, c.b, c.t, &q);
        EXPECT_NEAR(q.x, c.expected.x, c.tolerance) << c.name;
        EXPECT_NEAR(q.y, c.expected.y, c.tolerance) << c.name;
        EXPECT_NEAR(q.z, c.expected.z, c.tolerance) << c.name;
        EXPECT_NEAR(q.w, c.expected.w, c.tolerance) << c.name;
    }
}

TEST(QuaternionTest, SlerpResultIsUnitLength) {
    Quaternion q;
    Quaternion::slerp(Quaternion(0, 0, 0, 1), Quaternion(0, 0.7071068f, 0, 0.7071068f), 0.5f, &q);
    // Interpolating between two unit quaternions must stay unit length within 1e-5.
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace tessel
