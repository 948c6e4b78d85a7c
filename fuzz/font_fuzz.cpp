// Font files come from resources (and from the system's fonts). FreeType
// reads them through the text renderer: laying out and drawing filled and
// stroked glyphs must survive any bytes. Seeds: two small subsets of DejaVu
// Sans (fonts-dejavu-core), with and without hinting instructions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tessel/core/data.h"
#include "tessel/platform/linux/text_renderer.h"

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    Data data;
    data.copy(bytes, static_cast<ssize_t>(size));
    // The length picks the pixel size, so that scaling is fuzzed too.
    const int pixelSize = 4 + static_cast<int>(size % 61);
    std::unique_ptr<TextFont> font = TextFont::fromData(data, pixelSize);
    if (!font) return 0;
    const std::u32string text = U"Ag \u00C9\u6F22 wrap\ttext\nTx";
    const TextLayout layout = font->layout(text, 48.0);
    // A small canvas: drawing clips to it whatever the glyphs' extent.
    const int width = 64;
    const int height = 64;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    RgbaCanvas canvas{pixels.data(), width, height};
    TextBox box;
    box.width = width;
    box.alignment = TextLineAlignment::CENTER;
    font->draw(canvas, text, layout, box, TextPaint{200, 10, 10, 255});
    font->draw(canvas, text, layout, box, TextPaint{}, 1.5f);
    return 0;
}
