#include "tessel/math/color.h"

#include <cmath>

namespace tessel {
namespace {

// float x 255 truncated toward zero. Values whose integer part does not fit
// (and NaN) would make the conversion undefined; they give 0 instead.
int64_t scaledTruncated(float f) {
    float v = f * 255.0f;
    if (!(std::fabs(v) < 9.0e18f)) {
        return 0;
    }
    return static_cast<int64_t>(v);
}

uint8_t lowByte(int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xffu); }

// The comparison must not use the 0 stand-in above: a huge float or NaN is no
// byte value at all, so it never matches.
bool byteMatches(uint8_t byte, float f) {
    const float v = f * 255.0f;
    if (!(std::fabs(v) < 9.0e18f)) {
        return false;
    }
    return byte == static_cast<int64_t>(v);
}

}  // namespace

ColorRGB::ColorRGB(const ColorRGBA& c) : r(c.r), g(c.g), b(c.b) {}

ColorRGBA::ColorRGBA(const ColorRGBAFloat& c)
    : r(lowByte(scaledTruncated(c.r))),
      g(lowByte(scaledTruncated(c.g))),
      b(lowByte(scaledTruncated(c.b))),
      a(lowByte(scaledTruncated(c.a))) {}

bool ColorRGBA::equalsColorRGBAFloat(const ColorRGBAFloat& c) const {
    return byteMatches(r, c.r) && byteMatches(g, c.g) && byteMatches(b, c.b) && byteMatches(a, c.a);
}

ColorRGBAFloat::ColorRGBAFloat(const ColorRGB& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(1.0f) {}

}  // namespace tessel
