#include "tessel/math/frustum.h"

namespace tessel {
namespace {

enum PlaneIndex { kLeft = 0, kRight, kBottom, kTop, kNear, kFar };

}  // namespace

bool Frustum::initFrustum(const Mat4& viewProjection) {
    initialized = true;
    createPlane(viewProjection);
    return true;
}

void Frustum::createPlane(const Mat4& viewProjection) {
    const float* m = viewProjection.m;
    // Row r of the matrix is (m[r], m[r + 4], m[r + 8], m[r + 12]); each plane
    // is row 3 plus or minus row 0, 1 or 2, turned to face outwards.
    planes[kLeft].initPlane(Vec3(-(m[3] + m[0]), -(m[7] + m[4]), -(m[11] + m[8])), m[15] + m[12]);
    planes[kRight].initPlane(Vec3(-(m[3] - m[0]), -(m[7] - m[4]), -(m[11] - m[8])), m[15] - m[12]);
    planes[kBottom].initPlane(Vec3(-(m[3] + m[1]), -(m[7] + m[5]), -(m[11] + m[9])), m[15] + m[13]);
    planes[kTop].initPlane(Vec3(-(m[3] - m[1]), -(m[7] - m[5]), -(m[11] - m[9])), m[15] - m[13]);
    planes[kNear].initPlane(Vec3(-(m[3] + m[2]), -(m[7] + m[6]), -(m[11] + m[10])), m[15] + m[14]);
    planes[kFar].initPlane(Vec3(-(m[3] - m[2]), -(m[7] - m[6]), -(m[11] - m[10])), m[15] - m[14]);
}

bool Frustum::isOutOfFrustum(const AABB& box) const {
    if (!initialized) {
        return false;
    }
    const int planeCount = clipZ ? 6 : 4;
    for (int i = 0; i < planeCount; ++i) {
        const Vec3& n = planes[i].normal;
        // The corner furthest behind the plane: if even that one is in
        // front, the whole box is.
        const Vec3 corner(n.x < 0.0f ? box.max.x : box.min.x, n.y < 0.0f ? box.max.y : box.min.y,
                          n.z < 0.0f ? box.max.z : box.min.z);
        if (planes[i].getSide(corner) == PlaneSide::FRONT) {
            return true;
        }
    }
    return false;
}

}  // namespace tessel
