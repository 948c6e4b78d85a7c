/*
 * Unit tests that pin down the axis-aligned box, plane and view-frustum types used for culling.
 * The box starts as an inverted sentinel, grows from point lists or merges, and can be re-bounded
 * after a matrix transform. The plane normalises its input and classifies points against itself.
 * The frustum builds six planes from a view-projection matrix and rejects boxes lying wholly
 * outside one of them, so a change to the box or plane conventions also shows up in the frustum
 * cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessel/math/aabb.h"
#include "tessel/math/frustum.h"
#include "tessel/math/plane.h"

namespace tessel {
namespace {

// An empty box has its min above its max by these sentinel values, so the first point added
// replaces both corners; later tests compare against them directly.
const Vec3 kEmptyMin(99999, 99999, 99999);
const Vec3 kEmptyMax(-99999, -99999, -99999);

TEST(AABBTest, DefaultIsEmptyAndFirstPointSetsBothCorners) {
    AABB box;
    EXPECT_EQ(box.min, kEmptyMin);
    EXPECT_EQ(box.max, kEmptyMax);
    const Vec3 p(1, 2, 3);
    // Count is 1, so only p is read; because the sentinels are inverted, p wins both comparisons
    // and becomes min and max.
    box.updateMinMax(&p, 1);
    EXPECT_EQ(box.min, p);
    EXPECT_EQ(box.max, p);

    const Vec3 more[] = {Vec3(-1, 5, 3), Vec3(0, 0, 9)};
    // Per axis: x takes min(1, -1, 0) = -1, y takes min(2, 5, 0) = 0, z takes min(3, 3, 9) = 3,
    // and the maxima give (1, 5, 9).
    box.updateMinMax(more, 2);
    EXPECT_EQ(box.min, Vec3(-1, 0, 3));
    EXPECT_EQ(box.max, Vec3(1, 5, 9));

    // A zero or negative count must read no points and leave the box as it was.
    box.updateMinMax(more, 0);
    box.updateMinMax(more, -3);
    EXPECT_EQ(box.min, Vec3(-1, 0, 3));
    EXPECT_EQ(box.max, Vec3(1, 5, 9));

    box.reset();
    EXPECT_EQ(box.min, kEmptyMin);
    EXPECT_EQ(box.max, kEmptyMax);
    box.set(Vec3(1, 1, 1), Vec3(2, 2, 2));
    EXPECT_EQ(box.min, Vec3(1, 1, 1));
    EXPECT_EQ(box.max, Vec3(2, 2, 2));
}

TEST(AABBTest, CornersMaxZFaceFirst) {
    const AABB box(Vec3(1, 2, 3), Vec3(4, 5, 6));
    Vec3 c[8];
    box.getCorners(c);
    // The z = max face comes first, walking (min x, max y), (min x, min y), (max x, min y), (max
    // x, max y); the z = min face follows in the reverse xy order.
    const Vec3 expected[8] = {{1, 5, 6}, {1, 2, 6}, {4, 2, 6}, {4, 5, 6},
                              {4, 5, 3}, {4, 2, 3}, {1, 2, 3}, {1, 5, 3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c[i], expected[i]) << i;
    }
}

TEST(AABBTest, IntersectsTable) {
    const AABB unit(Vec3(0, 0, 0), Vec3(1, 1, 1));
    struct Case {
        const char* name;
        AABB other;
        bool hit;
    } const cases[] = {
        {"same", unit, true},
        {"touching face", AABB(Vec3(1, 0, 0), Vec3(2, 1, 1)), true},
        {"touching corner", AABB(Vec3(1, 1, 1), Vec3(2, 2, 2)), true},
        {"overlapping", AABB(Vec3(0.5f, 0.5f, 0.5f), Vec3(3, 3, 3)), true},
        {"contained", AABB(Vec3(0.25f, 0.25f, 0.25f), Vec3(0.5f, 0.5f, 0.5f)), true},
        {"containing", AABB(Vec3(-5, -5, -5), Vec3(5, 5, 5)), true},
        {"apart in x", AABB(Vec3(1.01f, 0, 0), Vec3(2, 1, 1)), false},
        {"apart in y", AABB(Vec3(0, -2, 0), Vec3(1, -0.01f, 1)), false},
        {"apart in z", AABB(Vec3(0, 0, 3), Vec3(1, 1, 4)), false},
    };
    // Every case is checked in both directions, so intersects must be symmetric; the touching
    // cases require a shared face or corner to count as a hit.
    for (const auto& c : cases) {
        EXPECT_EQ(unit.intersects(c.other), c.hit) << c.name;
        EXPECT_EQ(c.other.intersects(unit), c.hit) << c.name;
    }
}

TEST(AABBTest, ContainPointInclusive) {
    const AABB box(Vec3(0, 0, 0), Vec3(1, 2, 3));
    struct Case {
        Vec3 p;
        bool inside;
    } const cases[] = {
        {{0, 0, 0}, true}, {{1, 2, 3}, true}, {{0.5f, 2, 1}, true},
        {{1.001f, 1, 1}, false}, {{0.5f, -0.001f, 1}, false}, {{0.5f, 1, 3.001f}, false},
    };
    // Points on the faces or corners count as inside, while one thousandth past any face does not.
    for (const auto& c : cases) {
        EXPECT_EQ(box.containPoint(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

TEST(AABBTest, MergeTakesOuterLimits) {
    AABB a(Vec3(0, 5, -1), Vec3(1, 6, 0));
    // merge keeps the smaller min and larger max per axis: x from -2 and 1, y from 5 and 7, z from
    // -3 and 0.
    a.merge(AABB(Vec3(-2, 6, -3), Vec3(0, 7, -2)));
    EXPECT_EQ(a.min, Vec3(-2, 5, -3));
    EXPECT_EQ(a.max, Vec3(1, 7, 0));
    AABB empty;
    // Merging into a default box yields the other box exactly, because the sentinels lose every
    // comparison.
    empty.merge(AABB(Vec3(1, 1, 1), Vec3(2, 2, 2)));
    EXPECT_EQ(empty.min, Vec3(1, 1, 1));
    EXPECT_EQ(empty.max, Vec3(2, 2, 2));
}

TEST(AABBTest, TransformBoundsTheMovedCorners) {
    AABB box(Vec3(0, 0, 0), Vec3(1, 2, 3));
    // Quarter turn about z, then 10 along x: (x, y, z) -> (10 - y, x, z).
    float values[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    // With x in [0, 1] and y in [0, 2], the mapped x = 10 - y spans [8, 10] and the mapped y = x
    // spans [0, 1]; z is unchanged.
    box.transform(Mat4(values));
    EXPECT_EQ(box.min, Vec3(8, 0, 0));
    EXPECT_EQ(box.max, Vec3(10, 1, 3));
}

TEST(AABBTest, TransformOfEmptyBoxIsTheLargestBox) {
    AABB box;
    // Re-bounding the corners of the inverted sentinel box gives min -99999 and max 99999, so a
    // transformed empty box encloses everything between the sentinels instead of staying empty.
    box.transform(Mat4());
    EXPECT_EQ(box.min, kEmptyMax);
    EXPECT_EQ(box.max, kEmptyMin);
}

TEST(PlaneTest, DefaultAndInit) {
    Plane p;
    EXPECT_EQ(p.normal, Vec3(0, 0, 1));
    EXPECT_EQ(p.dist, 0.0f);
    // The normal is normalised and the distance divided by the same length: (0, 0, 2) has length
    // 2, so 4 becomes 2.
    p.initPlane(Vec3(0, 0, 2), 4);
    EXPECT_EQ(p.normal, Vec3(0, 0, 1));
    EXPECT_EQ(p.dist, 2.0f);
    // Length 5: the normal becomes (0.6, 0, 0.8) and the distance 10 / 5 = 2.
    p.initPlane(Vec3(3, 0, 4), 10);
    EXPECT_FLOAT_EQ(p.normal.x, 0.6f);
    EXPECT_FLOAT_EQ(p.normal.z, 0.8f);
    EXPECT_FLOAT_EQ(p.dist, 2.0f);
}

TEST(PlaneTest, SideTable) {
    Plane p;
    p.initPlane(Vec3(0, 1, 0), 2);  // y = 2, front is y > 2
    struct Case {
        Vec3 point;
        PlaneSide side;
    } const cases[] = {
        {{0, 3, 0}, PlaneSide::FRONT},
        {{5, 2, -7}, PlaneSide::ON},
        {{0, 1.5f, 0}, PlaneSide::BEHIND},
        {{0, -100, 0}, PlaneSide::BEHIND},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.getSide(c.point), c.side) << c.point.y;
    }
    // The numeric values of the side enum are fixed here, so code that stores or indexes by them
    // keeps working.
    EXPECT_EQ(static_cast<int>(PlaneSide::ON), 0);
    EXPECT_EQ(static_cast<int>(PlaneSide::FRONT), 1);
    EXPECT_EQ(static_cast<int>(PlaneSide::BEHIND), 2);
}

TEST(PlaneTest, NullNormalGivesOnForEveryPoint) {
    Plane p;
    p.initPlane(Vec3(0, 0, 0), 1);
    // With a zero-length normal every point must classify as ON, whatever its position.
    EXPECT_EQ(p.getSide(Vec3(1, 2, 3)), PlaneSide::ON);
}

TEST(FrustumTest, IdentityPlanesAreTheUnitCube) {
    Frustum f;
    EXPECT_TRUE(f.initFrustum(Mat4()));
    EXPECT_TRUE(f.initialized);
    // The six planes come out in the order -x, +x, -y, +y, -z, +z, each at distance 1, bounding
    // the cube from -1 to 1 on every axis.
    const Vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(f.planes[i].normal.equals(normals[i])) << i;
        EXPECT_EQ(f.planes[i].dist, 1.0f) << i;
    }
}

TEST(FrustumTest, CullingWithIdentityViewProjection) {
    Frustum f;
    const AABB inside(Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f));
    const AABB outside(Vec3(2, 2, 2), Vec3(3, 3, 3));
    const AABB straddling(Vec3(0.5f, 0.5f, 0.5f), Vec3(3, 3, 3));

    // Never initialised: nothing is culled.
    EXPECT_FALSE(f.isOutOfFrustum(outside));
    // clipZ is already true before any initialisation.
    EXPECT_TRUE(f.clipZ);

    f.initFrustum(Mat4());
    EXPECT_FALSE(f.isOutOfFrustum(inside));
    EXPECT_TRUE(f.isOutOfFrustum(outside));
    // A box is culled only when wholly outside some plane; this one crosses the +x, +y and +z
    // planes at 1 and is kept.
    EXPECT_FALSE(f.isOutOfFrustum(straddling));
}

TEST(FrustumTest, PerspectiveCameraCullsAndNearFarFollowClipZ) {
    Mat4 projection, view;
    // Field of view 60 degrees, aspect 1, near 1, far 100; with the eye at z = 10 looking at the
    // origin, the near plane sits at z = 9 and the far plane at z = -90.
    Mat4::createPerspective(60, 1, 1, 100, &projection);
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    Frustum f;
    f.initFrustum(projection * view);

    struct Case {
        const char* name;
        AABB box;
        bool outWithClipZ;
        bool outWithoutClipZ;
    } const cases[] = {
        {"at the target", AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)), false, false},
        {"far to the right", AABB(Vec3(100, -1, -1), Vec3(101, 1, 1)), true, true},
        {"above", AABB(Vec3(-1, 50, -1), Vec3(1, 51, 1)), true, true},
        {"beyond the far plane", AABB(Vec3(-1, -1, -105), Vec3(1, 1, -95)), true, false},
        {"between eye and near plane", AABB(Vec3(-0.1f, -0.1f, 9.5f), Vec3(0.1f, 0.1f, 9.8f)), true, false},
    };
    // At depth 10 the half-width of the view is 10 x tan 30 degrees, about 5.8, so boxes at x =
    // 100 or y = 50 are out whatever clipZ says; with clipZ false the near and far planes no
    // longer cull, so only the two depth cases change.
    for (const auto& c : cases) {
        f.clipZ = true;
        EXPECT_EQ(f.isOutOfFrustum(c.box), c.outWithClipZ) << c.name;
        f.clipZ = false;
        EXPECT_EQ(f.isOutOfFrustum(c.box), c.outWithoutClipZ) << c.name;
    }
}

}  // namespace
}  // namespace tessel
