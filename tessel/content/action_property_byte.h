#pragma once

#include <cstdint>

namespace tessel {
namespace detail {

// from + (to - from) * t in single precision, truncated toward zero; the low
// 8 bits are kept, so easings that overshoot wrap modulo 256. A value no int
// can hold (only a broken curve gives one) counts as 0.
inline uint8_t interpolateByte(uint8_t from, uint8_t to, float t) {
    const float start = static_cast<float>(from);
    const float value = start + (static_cast<float>(to) - start) * t;
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<uint8_t>(static_cast<int>(value));
}

}  // namespace detail
}  // namespace tessel
