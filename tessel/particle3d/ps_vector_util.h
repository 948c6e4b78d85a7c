#pragma once

#include "tessel/math/vec3.h"

namespace tessel {

// Direction helpers of the emitters.
class PSVectorUtil {
public:
    // A unit vector perpendicular to v.
    static Vec3 perpendicular(const Vec3& v);
    // v turned by `angle` radians away from itself, about an axis that is
    // `up` (or a perpendicular of v when up is zero) spun randomly about v.
    static Vec3 randomDeviant(const Vec3& v, float angle, const Vec3& up = Vec3::ZERO);
};

// rand() / 2^31 from the C library's generator: a value in [0, 1).
float systemRandomFraction();
// One 32-bit draw of the engine's generator times 2^-32: a value in [0, 1].
float engineRandomFraction();

}  // namespace tessel
