/*
 * Tests bitmap-font loading from text and binary description files, and from character maps. A
 * fixture writes a 32 x 8 PNG page with coloured cells, and helpers assemble binary descriptions
 * as typed blocks of little-endian fields. The tests check the parsed heights, definitions,
 * kernings and atlas path, and that each file is parsed only once and cached until the director
 * resets. They also check that truncated or empty input gives no font, that a label lays out and
 * draws letters from the page, and that character maps cut a texture into equal cells.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "label_test_support.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/content/bm_font_configuration.h"
#include "tessel/content/font_atlas.h"
#include "tessel/content/font_char_map.h"
#include "tessel/content/font_fnt.h"

namespace tessel {
namespace {

using Bytes = std::vector<unsigned char>;
using Rgba = std::array<uint8_t, 4>;

// Little-endian: 0x1234 is written as 0x34 and then 0x12.
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
// Low half first, so a 32-bit value also ends up little-endian.
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
// A block is one type byte, a 32-bit data length, and then the data.
void block(Bytes& b, unsigned char type, const Bytes& data) {
    b.push_back(type);
    put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}
// The id takes 4 bytes, the seven 16-bit fields take 14, and page and channel take 1 each: 20
// bytes per record. Signed offsets are stored as their 16-bit two's-complement bit patterns.
Bytes charRecord(uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h, int16_t xo, int16_t yo, int16_t adv) {
    Bytes r;
    put32(r, id);
    for (uint16_t v : {x, y, w, h, static_cast<uint16_t>(xo), static_cast<uint16_t>(yo), static_cast<uint16_t>(adv)}) {
        put16(r, v);
    }
    r.push_back(0);   // page
    r.push_back(15);  // channel
    return r;
}
// 10 bytes per record: two 32-bit ids and a 16-bit amount.
Bytes kerningRecord(uint32_t first, uint32_t second, int16_t amount) {
    Bytes r;
    put32(r, first);
    put32(r, second);
    put16(r, static_cast<uint16_t>(amount));
    return r;
}

// A 32 x 8 page: A is a red 8 x 8 cell at x 0, B a green one at x 8.
const char* const kTextFont =
    "info face=\"test\" size=8 bold=0\n"
    "common lineHeight=10 base=8 scaleW=32 scaleH=8 pages=1 packed=0\n"
    "page id=0 file=\"page.png\"\n"
    "chars count=3\n"
    "char id=65   x=0     y=0     width=8     height=8     xoffset=0     yoffset=1     xadvance=9\n"
    "char id=66   x=8     y=0     width=8     height=8     xoffset=1     yoffset=1     xadvance=9\n"
    "char id=70000 x=16   y=0     width=8     height=8     xoffset=0     yoffset=0     xadvance=8\n"
    "kerning first=65  second=66  amount=-2\n"
    "kerning first=66  second=65  amount=3";

class BitmapFontTest : public test::LabelTest {
protected:
    // Columns 0 to 7 are opaque red, 8 to 15 green and 16 to 23 blue, and 24 to 31 stay all zero.
    // The label test reads back the red and green cells.
    void SetUp() override {
        LabelTest::SetUp();
        std::vector<uint8_t> pixels(32 * 8 * 4, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 24; ++x) {
                // Four bytes per pixel, row-major, 32 pixels a row: x 8 in row 1 starts at (32 +
                // 8) * 4 = 160.
                uint8_t* p = &pixels[static_cast<size_t>((y * 32 + x) * 4)];
                p[0] = x < 8 ? 255 : 0;
                p[1] = x >= 8 && x < 16 ? 255 : 0;
                p[2] = x >= 16 ? 255 : 0;
                p[3] = 255;
            }
        }
        ASSERT_TRUE(tessel::testing::writePng(dir.path("page.png"), 32, 8, 4, pixels));
    }
    void TearDown() override {
        LabelTest::TearDown();
        // Drops the parsed descriptions so that the cache count in the next test starts from zero.
        FontFNT::purgeCachedData();
    }
    std::string write(const std::string& name, const Bytes& bytes) const {
        return dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Writes the same A and B definitions as the text font, with line height 12 in the block named
    // common and the given bytes as the kerning block.
    Bytes binaryFont(const Bytes& kerning) const {
        Bytes b = {'B', 'M', 'F', 3};
        block(b, 1, Bytes(14, 0));
        Bytes common;
        put16(common, 12);
        put16(common, 8);
        block(b, 2, common);
        const std::string page = "page.png";
        block(b, 3, Bytes(page.begin(), page.end() + 1));
        Bytes chars = charRecord(65, 0, 0, 8, 8, 0, 1, 9);
        const Bytes second = charRecord(66, 8, 0, 8, 8, 1, 1, 9);
        chars.insert(chars.end(), second.begin(), second.end());
        block(b, 4, chars);
        block(b, 5, kerning);
        return b;
    }

    tessel::testing::ScratchDir dir;
};

TEST_F(BitmapFontTest, TextDescriptionsReadCharactersKerningAndThePage) {
    const std::string file = dir.write("font.fnt", kTextFont);
    BMFontConfiguration* config = loadBitmapFontConfiguration(file);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 10);
    EXPECT_EQ(config->getAtlasName(), dir.path("page.png"));
    ASSERT_EQ(config->getDefinitions().size(), 3u);
    const BMFontDef* b = config->getDefinition(66);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rect, Rect(8, 0, 8, 8));
    EXPECT_EQ(b->xOffset, 1);
    EXPECT_EQ(b->xAdvance, 9);
    // Ids above 65535 are kept whole.
    EXPECT_NE(config->getDefinition(70000), nullptr);
    // A has a kerning of -2 when followed by B.
    EXPECT_EQ(config->getKernings().at(BMFontConfiguration::kerningKey(65, 66)), -2);
    // The last line has no newline: it is not read.
    EXPECT_EQ(config->getKernings().count(BMFontConfiguration::kerningKey(66, 65)), 0u);
    // One parse per file.
    EXPECT_EQ(loadBitmapFontConfiguration(file), config);
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 1u);
}

TEST_F(BitmapFontTest, BinaryDescriptionsReadTheSameRecords) {
    const Bytes kerning = [] {
        Bytes k = kerningRecord(65, 66, -2);
        // 0xFFFE cast to int16_t is -2, which is the amount checked below for the pair (66, 65).
        const Bytes more = kerningRecord(66, 65, static_cast<int16_t>(0xFFFE));
        const Bytes last = kerningRecord(65, 65, 7);
        k.insert(k.end(), more.begin(), more.end());
        k.insert(k.end(), last.begin(), last.end());
        return k;
    }();
    BMFontConfiguration* config = loadBitmapFontConfiguration(write("font.fnt", binaryFont(kerning)));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 12);
    EXPECT_EQ(config->getAtlasName(), dir.path("page.png"));
    EXPECT_EQ(config->getDefinitions().size(), 2u);
    // Unlike the text file, all three binary kerning records are read.
    EXPECT_EQ(config->getKernings().size(), 3u);
    EXPECT_EQ(config->getKernings().at(BMFontConfiguration::kerningKey(66, 65)), -2);
    EXPECT_EQ(config->getDefinition(66)->yOffset, 1);
}

TEST_F(BitmapFontTest, ABlockRunningPastTheDataFailsWithALogLine) {
    Bytes bytes = binaryFont(kerningRecord(65, 66, -2));
    // Cutting 4 bytes leaves the last block with less data than its declared length.
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(loadBitmapFontConfiguration(write("short.fnt", bytes)), nullptr);
    EXPECT_TRUE(logged("runs past the end"));
    // A header cut short.
    EXPECT_EQ(loadBitmapFontConfiguration(write("header.fnt", Bytes{'B', 'M', 'F', 3, 4, 20})), nullptr);
    // Empty files and files without characters give no font.
    EXPECT_EQ(loadBitmapFontConfiguration(write("empty.fnt", Bytes{})), nullptr);
    EXPECT_EQ(Label::createWithBMFont(dir.write("nochars.fnt", "common lineHeight=10\n"), "A"), nullptr);
    EXPECT_EQ(Label::createWithBMFont(dir.write("nopage.fnt", "char id=65 x=0\n"), "A"), nullptr);
    // None of the failed loads left an atlas in the cache.
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
}

TEST_F(BitmapFontTest, LabelsDrawLettersFromThePageWithTheirKerning) {
    Label* label = Label::createWithBMFont(dir.write("font.fnt", kTextFont), "AB");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::BITMAP_FONT);
    EXPECT_EQ(label->getLineHeight(), 10.0f);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(10, 10));
    show(label);
    saveFrame("label_bmfont.png");
    // The kerning of a pair moves its first letter: A by -2, B after A's
    // kerned advance (9 - 2) and its own offset 1.
    const auto& records = label->getLetterRecords();
    // A's x is its offset 0 plus the -2 kerning; B sits after A's kerned advance, 9 - 2 = 7, plus
    // its own offset 1, giving 8. Both y values are the line height 10 less the y offset 1.
    EXPECT_EQ(records[0].position, Vec2(-2, 9));
    EXPECT_EQ(records[1].position, Vec2(8, 9));
    EXPECT_EQ(label->getContentSize(), Size(16, 10));
    // The label sits at (10, 10), so these reads fall inside the red A cell and the green B cell.
    const Rgba red = readPixel(10, 12);
    EXPECT_TRUE(red[0] > 200 && red[1] < 30) << int(red[0]) << "," << int(red[1]);
    const Rgba green = readPixel(20, 12);
    EXPECT_TRUE(green[1] > 200 && green[0] < 30) << int(green[0]) << "," << int(green[1]);

    // Two labels of one file share the atlas.
    Label* other = Label::createWithBMFont(dir.path("font.fnt"), "BA", TextHAlignment::LEFT, 0, Vec2(3, 3));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getFontAtlas(), label->getFontAtlas());
}

TEST_F(BitmapFontTest, TheDirectorsResetDropsCachedDescriptions) {
    ASSERT_NE(loadBitmapFontConfiguration(dir.write("font.fnt", kTextFont)), nullptr);
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 1u);
    // Resetting the director clears the description cache.
    endDirector();
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 0u);
}

TEST_F(BitmapFontTest, CharacterMapsCutTheirImageRowByRow) {
    Texture2D* texture = test::makeSolidTexture("map160", 160, 64, {255, 255, 255, 255});
    // A 160 x 64 texture cut into 16 x 32 cells gives 10 columns by 2 rows, 20 letters, starting
    // from character 48.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, 16, 32, 48);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterCount(), 20u);
    LetterDefinition nine;
    LetterDefinition colon;
    ASSERT_TRUE(atlas->getLetterDefinition(u'9', nine));
    ASSERT_TRUE(atlas->getLetterDefinition(u':', colon));
    // '9' is cell 9: u = 9 * 16 = 144 in the first row. ':' is cell 10, which wraps to u 0 in the
    // second row at v 32. 'D' would be cell 20, which is past the last cell.
    EXPECT_EQ(nine.u, 144.0f);
    EXPECT_EQ(nine.v, 0.0f);
    EXPECT_EQ(colon.u, 0.0f);
    EXPECT_EQ(colon.v, 32.0f);
    EXPECT_EQ(colon.xAdvance, 16);
    EXPECT_FALSE(atlas->hasLetter(u'D'));
    FontAtlasCache::releaseFontAtlas(atlas);

    // Cells of no size cut nothing.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(texture, 0, 32, 48), nullptr);
    EXPECT_TRUE(logged("cannot cut a character map"));
}

TEST_F(BitmapFontTest, CharacterMapsComeFromPropertyLists) {
    std::vector<uint8_t> pixels(160 * 64 * 4, 255);
    ASSERT_TRUE(tessel::testing::writePng(dir.path("digits.png"), 160, 64, 4, pixels));
    const std::string plist = dir.write(
        "digits.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict>\n"
        "<key>textureFilename</key><string>digits.png</string>\n"
        "<key>itemWidth</key><integer>16</integer>\n"
        "<key>itemHeight</key><integer>32</integer>\n"
        "<key>firstChar</key><integer>48</integer>\n"
        "</dict></plist>\n");
    Label* label = Label::createWithCharMap(plist);
    ASSERT_NE(label, nullptr);
    label->setString("0123");
    // Four letters of 16 pixels each give 64 wide and one cell, 32, high.
    EXPECT_EQ(label->getContentSize(), Size(64, 32));

    const std::string zero = dir.write("zero.plist",
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<plist version=\"1.0\"><dict>\n"
                                       "<key>textureFilename</key><string>digits.png</string>\n"
                                       "<key>itemHeight</key><integer>32</integer>\n"
                                       "</dict></plist>\n");
    // Without itemWidth the cell width is zero, and no label is made.
    EXPECT_EQ(Label::createWithCharMap(zero), nullptr);
}

}  // namespace
}  // namespace tessel
