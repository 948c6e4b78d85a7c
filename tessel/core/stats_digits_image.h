#pragma once

#include <cstddef>

namespace tessel {

// The glyph image of the frame statistics, a PNG of 999 x 54 pixels: one row
// of 12 x 32 cells, cell n showing the character with code 46 + n.
extern const unsigned char kStatsDigitsPng[];
extern const std::size_t kStatsDigitsPngSize;

}  // namespace tessel
