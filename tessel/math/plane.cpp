/*
 * Normalises a plane by its normal's length and classifies a point by the sign of normal · p -
 * dist, and a NaN falls through to ON.
 */
#include "tessel/math/plane.h"

namespace tessel {

void Plane::initPlane(const Vec3& planeNormal, float distance) {
    const float length = planeNormal.length();
    normal = planeNormal / length;
    dist = distance / length;
}

PlaneSide Plane::getSide(const Vec3& point) const {
    const float d = normal.dot(point) - dist;
    if (d > 0.0f) {
        return PlaneSide::FRONT;
    }
    if (d < 0.0f) {
        return PlaneSide::BEHIND;
    }
    return PlaneSide::ON;
}

}  // namespace tessel
