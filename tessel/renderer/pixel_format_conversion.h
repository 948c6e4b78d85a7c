#pragma once

#include <cstddef>
#include <cstdint>

#include "tessel/renderer/texture2d.h"

namespace tessel {

// Converting uncompressed pixels from one layout to another in one pass. Only
// the grey, grey + alpha, RGB888 and RGBA8888 layouts are sources; targets are
// every uncompressed layout but BGRA8888. 16-bit targets are native 16-bit
// words in GL's packed layouts (the first-named channel in the high bits).
namespace PixelFormatConversion {

using PixelFormat = Texture2D::PixelFormat;

// Whether a conversion rule exists for the pair (a format to itself has none).
bool hasRule(PixelFormat source, PixelFormat target);

// Bytes per pixel of an uncompressed layout; 0 for compressed, AUTO or NONE.
size_t bytesPerPixel(PixelFormat format);

// Converts `pixelCount` pixels from `source` (pixelCount × bytesPerPixel(source)
// bytes) into `target` (pixelCount × bytesPerPixel(target) bytes). False, and
// nothing written, when the pair has no rule.
bool convert(const uint8_t* source, size_t pixelCount, PixelFormat sourceFormat, uint8_t* target,
             PixelFormat targetFormat);

}  // namespace PixelFormatConversion
}  // namespace tessel
