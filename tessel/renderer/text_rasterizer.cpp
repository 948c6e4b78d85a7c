/*
 * Keeps the installed text rasterizer in one global pointer; set replaces it and get reads it.
 */
#include "tessel/renderer/text_rasterizer.h"

namespace tessel {

namespace {
// Null until setTextRasterizer runs.
TextRasterizer g_textRasterizer = nullptr;
}

void setTextRasterizer(TextRasterizer rasterizer) { g_textRasterizer = rasterizer; }

TextRasterizer getTextRasterizer() { return g_textRasterizer; }

}  // namespace tessel
