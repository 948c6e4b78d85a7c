#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "content/label_test_support.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/content/font_atlas_cache.h"
#include "tessel/content/font_fnt.h"
#include "ui_fixture.h"

namespace tessel {
namespace test {

// A scene for text widgets, with the shipped fonts, the monospace character
// map and a two-letter bitmap font: A a red 8 x 8 cell, B a green one, each
// advancing 8 points on a 10-point line.
class TextWidgetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::vector<uint8_t> pixels(16 * 8 * 4, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = &pixels[static_cast<size_t>((y * 16 + x) * 4)];
                p[x < 8 ? 0 : 1] = 255;
                p[3] = 255;
            }
        }
        ASSERT_TRUE(tessel::testing::writePng(dir.path("page.png"), 16, 8, 4, pixels));
        // The monospace character map of the codes 32..127 as a file: 8 x 8
        // cells, each but the space's a white 6 x 6 square one pixel in from
        // its top-left corner.
        std::vector<uint8_t> map(128 * 48 * 4, 0);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 128; ++x) {
                const int code = 32 + (y / 8) * 16 + x / 8;
                const int cx = x % 8;
                const int cy = y % 8;
                if (code == 32 || cx < 1 || cx > 6 || cy < 1 || cy > 6) continue;
                std::fill_n(&map[static_cast<size_t>((y * 128 + x) * 4)], 4, uint8_t{255});
            }
        }
        charMapFile = dir.path("monospace.png");
        ASSERT_TRUE(tessel::testing::writePng(charMapFile, 128, 48, 4, map));
        fntFile = dir.write("two.fnt",
                            "info face=\"two\" size=8\n"
                            "common lineHeight=8 base=8 scaleW=16 scaleH=8 pages=1\n"
                            "page id=0 file=\"page.png\"\n"
                            "chars count=2\n"
                            "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8\n"
                            "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8\n");
    }
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        UiTest::TearDown();
        FontFNT::purgeCachedData();
    }

    static bool red(const Rgba& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
    static bool green(const Rgba& p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; }
    static bool lit(const Rgba& p) { return p[0] > 100 || p[1] > 100 || p[2] > 100; }

    // Whether any pixel of the rectangle [x0, x1) x [y0, y1) matches.
    template <typename Predicate>
    bool anyPixel(int x0, int y0, int x1, int y1, Predicate predicate) const {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (predicate(readPixel(x, y))) return true;
            }
        }
        return false;
    }

    tessel::testing::ScratchDir dir;
    std::string fntFile;
    std::string charMapFile;
};

}  // namespace test
}  // namespace tessel
