#pragma once

#include <cstdint>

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

// The particle system's own draws: 31-bit values (0 to 2^31 - 1) from one
// process-wide generator, which nothing seeds.
uint32_t systemRandom();
// systemRandom() / 2^31: a value in [0, 1).
float systemRandomFraction();
// One 32-bit draw of the engine's generator times 2^-32: a value in [0, 1].
float engineRandomFraction();

}  // namespace tessel
