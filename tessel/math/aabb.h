#pragma once

#include "tessel/math/mat4.h"
#include "tessel/math/vec3.h"

namespace tessel {

// An axis-aligned bounding box. The empty box has its limits crossed
// (min 99999, max -99999) so that the first point added sets both.
struct AABB {
    Vec3 min;
    Vec3 max;

    AABB();  // empty
    AABB(const Vec3& minCorner, const Vec3& maxCorner);

    void set(const Vec3& minCorner, const Vec3& maxCorner);
    void reset();

    // The four corners of the max-z face, then the four of the min-z face.
    void getCorners(Vec3* dst) const;

    // Touching boxes intersect.
    bool intersects(const AABB& other) const;
    // Inclusive on every face.
    bool containPoint(const Vec3& point) const;
    void merge(const AABB& other);
    // A count of 0 or less changes nothing.
    void updateMinMax(const Vec3* points, int count);
    // Transforms the eight corners as points (no perspective division) and
    // becomes the box around them.
    void transform(const Mat4& m);
};

}  // namespace tessel
