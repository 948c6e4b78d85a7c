/*
 * Box operations that keep a min and a max per axis. reset gives the crossed-limit empty box,
 * which merge and updateMinMax grow by per-axis comparison; transform reuses both by resetting and
 * then growing around the eight transformed corners.
 */
#include "tessel/math/aabb.h"

namespace tessel {
namespace {

constexpr float kEmptyLimit = 99999.0f;

}  // namespace

AABB::AABB() { reset(); }

AABB::AABB(const Vec3& minCorner, const Vec3& maxCorner) : min(minCorner), max(maxCorner) {}

void AABB::set(const Vec3& minCorner, const Vec3& maxCorner) {
    min = minCorner;
    max = maxCorner;
}

void AABB::reset() {
    min.set(kEmptyLimit, kEmptyLimit, kEmptyLimit);
    max.set(-kEmptyLimit, -kEmptyLimit, -kEmptyLimit);
}

// dst must have room for eight entries.
void AABB::getCorners(Vec3* dst) const {
    dst[0].set(min.x, max.y, max.z);
    dst[1].set(min.x, min.y, max.z);
    dst[2].set(max.x, min.y, max.z);
    dst[3].set(max.x, max.y, max.z);
    dst[4].set(max.x, max.y, min.z);
    dst[5].set(max.x, min.y, min.z);
    dst[6].set(min.x, min.y, min.z);
    dst[7].set(min.x, max.y, min.z);
}

namespace {

// Inclusive at both ends, so touching intervals overlap: [0,1] and [1,2] pass because minB 1 lies
// in [0,1].
bool overlapsOnAxis(float minA, float maxA, float minB, float maxB) {
    return (minA >= minB && minA <= maxB) || (minB >= minA && minB <= maxA);
}

}  // namespace

bool AABB::intersects(const AABB& other) const {
    return overlapsOnAxis(min.x, max.x, other.min.x, other.max.x) &&
           overlapsOnAxis(min.y, max.y, other.min.y, other.max.y) &&
           overlapsOnAxis(min.z, max.z, other.min.z, other.max.z);
}

bool AABB::containPoint(const Vec3& point) const {
    return point.x >= min.x && point.y >= min.y && point.z >= min.z && point.x <= max.x && point.y <= max.y &&
           point.z <= max.z;
}

// Takes the per-axis minimum of the mins and maximum of the maxes, so the result covers both
// boxes.
void AABB::merge(const AABB& other) {
    min.x = other.min.x < min.x ? other.min.x : min.x;
    min.y = other.min.y < min.y ? other.min.y : min.y;
    min.z = other.min.z < min.z ? other.min.z : min.z;
    max.x = other.max.x > max.x ? other.max.x : max.x;
    max.y = other.max.y > max.y ? other.max.y : max.y;
    max.z = other.max.z > max.z ? other.max.z : max.z;
}

// Only ever widens the box; call reset first for a box around just these points.
void AABB::updateMinMax(const Vec3* points, int count) {
    for (int i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        if (p.x < min.x) {
            min.x = p.x;
        }
        if (p.y < min.y) {
            min.y = p.y;
        }
        if (p.z < min.z) {
            min.z = p.z;
        }
        if (p.x > max.x) {
            max.x = p.x;
        }
        if (p.y > max.y) {
            max.y = p.y;
        }
        if (p.z > max.z) {
            max.z = p.z;
        }
    }
}

void AABB::transform(const Mat4& m) {
    Vec3 corners[8];
    // Corners are taken before reset, which would otherwise overwrite the min and max they are
    // built from.
    getCorners(corners);
    for (Vec3& c : corners) {
        // w = 1 makes the translation part apply.
        m.transformVector(c.x, c.y, c.z, 1.0f, &c);
    }
    reset();
    updateMinMax(corners, 8);
}

}  // namespace tessel
