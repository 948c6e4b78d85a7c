#pragma once

#include <cstdint>

namespace tessel {

// Bounds on what a decoder allocates for one image, whatever its header
// claims: no GPU samples larger textures, and a lying header must not cost
// gigabytes before the data turn out short.
constexpr int kMaxImageDimension = 16384;
constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;

inline bool imageSizeWithinLimits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension &&
           width * height <= kMaxImagePixels;
}

}  // namespace tessel
