#pragma once

#include <cstdint>

namespace tessel {

// A pair of GL blend factors. {ONE, ZERO} means "blending off" to the GL
// state cache rather than a blend function to set.
struct BlendFunc {
    uint32_t src;
    uint32_t dst;

    static const BlendFunc NO_BLEND;
    static const BlendFunc PREMULTIPLIED_ALPHA;
    static const BlendFunc STRAIGHT_ALPHA;
    static const BlendFunc ADDITIVE_ALPHA;

    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
};

// GL enum values: ZERO 0, ONE 1, SRC_ALPHA 0x302, ONE_MINUS_SRC_ALPHA 0x303
// (checked against the GL headers where they are compiled in).
inline constexpr BlendFunc BlendFunc::NO_BLEND{1u, 0u};
inline constexpr BlendFunc BlendFunc::PREMULTIPLIED_ALPHA{1u, 0x303u};
inline constexpr BlendFunc BlendFunc::STRAIGHT_ALPHA{0x302u, 0x303u};
inline constexpr BlendFunc BlendFunc::ADDITIVE_ALPHA{0x302u, 1u};

}  // namespace tessel
