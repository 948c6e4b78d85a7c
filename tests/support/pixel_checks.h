#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessel/renderer/image.h"

namespace tessel {
namespace test {

using Rgba = std::array<uint8_t, 4>;

// One RGBA pixel of an 8-bit RGBA image, row 0 first.
inline Rgba imagePixel(const Image* image, int x, int y) {
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Each channel within `tolerance`: rasterisers round blends differently.
inline void expectPixel(const Rgba& actual, const Rgba& expected, const std::string& what, int tolerance = 2) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
}

}  // namespace test
}  // namespace tessel
