#pragma once

#include <cstdint>

#include "tessel/core/data.h"
#include "tessel/renderer/font_description.h"

namespace tessel {

// Draws a text in a system font into one RGBA bitmap: the device service a
// texture made from text needs. The platform layer owns the fonts, so it
// installs the rasterizer at start-up; without one no text becomes a
// texture. `alignment` is the vertical code (top 1, bottom 2, centre 3)
// times 16 plus the horizontal one (left 1, right 2, centre 3). On success
// the bitmap's size and whether its alpha is premultiplied are set.
using TextRasterizer = Data (*)(const char* text, const FontDescription& description, uint8_t alignment,
                                int& width, int& height, bool& hasPremultipliedAlpha);

void setTextRasterizer(TextRasterizer rasterizer);
TextRasterizer getTextRasterizer();

}  // namespace tessel
