/*
 * Tests how font atlases are made from a TrueType font through the atlas cache. The cache keys
 * each atlas by file, glyph set, distance-field flag and size; every lookup adds a reference and
 * releaseFontAtlas gives one back until the entry goes. The font bytes are counted per user. Other
 * tests cover letter placement within and across pages, refusal of letters too large for a page,
 * outline growth under a content scale, and kerning arrays. The rest cover glyph-set preloading,
 * distance-field images, and FreeType shutdown deferred until no face is open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "label_test_support.h"
#include "support/content_scale_override.h"
#include "tessel/content/font_atlas.h"
#include "tessel/content/font_atlas_cache.h"
#include "tessel/content/font_free_type.h"
#include "tessel/core/director.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {
namespace {

using test::cjkFont;
using test::latinFont;

class FontAtlasTest : public test::LabelTest {};

// Each lookup of a cached configuration returns the same atlas with one more reference. Each
// release through the cache returns true and takes one back, and the cache entry and font-data use
// go away with the last one.
TEST_F(FontAtlasTest, OneAtlasPerConfigurationUntilTheLastHolderGivesItBack) {
    const TrueTypeConfig config(latinFont(), 20);
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(first, nullptr);
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(config);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 1u);

    // Another size is another atlas, on the same font bytes.
    FontAtlas* other = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 30));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    // Two atlases on one file make two users of its bytes.
    EXPECT_EQ(FontFreeType::getFontDataUseCount(latinFont()), 2);

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(other));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
    EXPECT_EQ(FontFreeType::getFontDataUseCount(latinFont()), 0);

    // Not cached: left alone.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    FontAtlas* third = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, nullptr);
    // The earlier entry was fully removed, so this lookup builds a new atlas with a single
    // reference.
    EXPECT_EQ(third->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(third));
    FontFreeType* font = FontFreeType::create(latinFont(), 20, GlyphSet::DYNAMIC, nullptr, false, 0);
    ASSERT_NE(font, nullptr);
    // Made from the font directly, this atlas never enters the cache.
    FontAtlas* uncached = font->createFontAtlas();
    ASSERT_NE(uncached, nullptr);
    // The cache refuses the atlas and leaves its count alone, so the caller releases it.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(uncached));
    EXPECT_EQ(uncached->getReferenceCount(), 1u);
    uncached->release();
}

TEST_F(FontAtlasTest, KeysNameFileGlyphSetDistanceFieldAndSize) {
    // The format is file, glyph set and size joined by underscores, with "df" in front of the size
    // for distance fields.
    EXPECT_EQ(FontAtlasCache::makeAtlasKey("a.ttf", 12, GlyphSet::DYNAMIC, false), "a.ttf_DYNAMIC_12");
    EXPECT_EQ(FontAtlasCache::makeAtlasKey("a.ttf", 50, GlyphSet::NEHE, true), "a.ttf_NEHE_df50");
    EXPECT_EQ(FontAtlasCache::makeAtlasKey("b", 7, GlyphSet::ASCII, false), "b_ASCII_7");
    EXPECT_EQ(FontAtlasCache::makeAtlasKey("b", 7, GlyphSet::CUSTOM, false), "b_CUSTOM_7");
}

TEST_F(FontAtlasTest, DistanceFieldsRenderAtOneSizeAndOutlinesWinOverThem) {
    FontAtlas* small = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 10, GlyphSet::DYNAMIC, nullptr, true));
    FontAtlas* large = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 80, GlyphSet::DYNAMIC, nullptr, true));
    ASSERT_NE(small, nullptr);
    // Distance-field requests of different sizes share one atlas.
    EXPECT_EQ(small, large);
    auto* font = dynamic_cast<FontFreeType*>(small->getFont());
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isDistanceFieldEnabled());

    // With an outline the request is a plain one at its own size.
    FontAtlas* outlined =
        FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 10, GlyphSet::DYNAMIC, nullptr, true, 1));
    ASSERT_NE(outlined, nullptr);
    EXPECT_NE(outlined, small);
    auto* outlineFont = dynamic_cast<FontFreeType*>(outlined->getFont());
    EXPECT_FALSE(outlineFont->isDistanceFieldEnabled());
    // Outlined pages use two-channel LA88 while the distance-field page stays single-channel A8.
    EXPECT_EQ(outlined->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::LA88);
    EXPECT_EQ(small->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::A8);

    FontAtlasCache::releaseFontAtlas(small);
    FontAtlasCache::releaseFontAtlas(large);
    FontAtlasCache::releaseFontAtlas(outlined);
}

TEST_F(FontAtlasTest, MissingOrUnreadableFontsGiveNoAtlas) {
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TrueTypeConfig("no/such/font.ttf", 12)), nullptr);
    // An existing file that is not a font also gives no atlas.
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(test::sourcePath("res/allPng.plist"), 12)), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 0)), nullptr);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
    // Failed requests leave no cached atlas and no user of the font bytes.
    EXPECT_EQ(FontFreeType::getFontDataUseCount(latinFont()), 0);
}

TEST_F(FontAtlasTest, LettersGetPlacesInThePageAndSpacesOnlyAnAdvance) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 20));
    ASSERT_NE(atlas, nullptr);
    // An empty string succeeds and prepares nothing.
    EXPECT_TRUE(atlas->prepareLetters(u""));
    EXPECT_EQ(atlas->getLetterCount(), 0u);
    ASSERT_TRUE(atlas->prepareLetters(u"A B"));

    LetterDefinition a;
    LetterDefinition space;
    LetterDefinition b;
    ASSERT_TRUE(atlas->getLetterDefinition(u'A', a));
    ASSERT_TRUE(atlas->getLetterDefinition(u' ', space));
    ASSERT_TRUE(atlas->getLetterDefinition(u'B', b));
    EXPECT_TRUE(a.valid);
    EXPECT_GT(a.width, 0.0f);
    EXPECT_EQ(a.u, 0.0f);
    EXPECT_EQ(a.v, 0.0f);
    EXPECT_TRUE(space.valid);
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_GT(space.xAdvance, 0);
    // One pixel gap after A, one pixel for the space.
    EXPECT_EQ(b.u, a.width + 2.0f);
    // Both letters stand on the baseline: their tops are below the line top.
    EXPECT_GT(a.offsetY, 0.0f);

    LetterDefinition missing;
    missing.valid = true;
    // A letter that was never prepared gives false, and the definition is cleared to invalid
    // rather than left as it was.
    EXPECT_FALSE(atlas->getLetterDefinition(u'Z', missing));
    EXPECT_FALSE(missing.valid);
    FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasTest, AFullPageStartsTheNextOne) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 100));
    ASSERT_NE(atlas, nullptr);
    std::u16string letters;
    for (char16_t c = u'A'; c <= u'Z'; ++c) letters += c;
    for (char16_t c = u'a'; c <= u'z'; ++c) letters += c;
    ASSERT_TRUE(atlas->prepareLetters(letters));
    // At size 100, the 52 letters cannot fit on one page.
    ASSERT_GE(atlas->getPageCount(), 2);
    LetterDefinition first;
    LetterDefinition last;
    atlas->getLetterDefinition(u'A', first);
    atlas->getLetterDefinition(u'z', last);
    EXPECT_EQ(first.textureId, 0);
    // Letters fill pages in order, so z lands on the newest page.
    EXPECT_EQ(last.textureId, atlas->getPageCount() - 1);
    // Every letter lies inside its page.
    for (char16_t c : letters) {
        LetterDefinition d;
        ASSERT_TRUE(atlas->getLetterDefinition(c, d));
        EXPECT_LE(d.u + d.width, FontAtlas::kPageSize);
        EXPECT_LE(d.v + d.height, FontAtlas::kPageSize);
    }
    // Uploads the prepared pages before the atlas goes back.
    atlas->updateTextures();
    FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasTest, ALetterLargerThanAPageIsRefusedWithALogLine) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 700));
    ASSERT_NE(atlas, nullptr);
    // The string as a whole still succeeds; only the oversized letter is marked.
    ASSERT_TRUE(atlas->prepareLetters(u"W."));
    LetterDefinition w;
    ASSERT_TRUE(atlas->getLetterDefinition(u'W', w));
    // W keeps an entry but it is marked invalid, so layout can tell it from a letter that was
    // never prepared.
    EXPECT_FALSE(w.valid);
    EXPECT_TRUE(logged("larger than an atlas page"));
    LetterDefinition dot;
    ASSERT_TRUE(atlas->getLetterDefinition(u'.', dot));
    EXPECT_TRUE(dot.valid);
    FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasTest, OutlinesGrowAdvancesAndLineHeightByTwiceTheirSize) {
    // At content scale 2, an outline of 1 becomes 2 pixels.
    test::ContentScaleOverride scale(2.0f);
    FontAtlas* plain = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 10));
    FontAtlas* outlined =
        FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 10, GlyphSet::DYNAMIC, nullptr, false, 1));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    auto* font = dynamic_cast<FontFreeType*>(outlined->getFont());
    EXPECT_EQ(font->getOutlineSize(), 2.0f);
    // Twice the scaled outline: 2 * 2 = 4 more pixels of line height and advance.
    EXPECT_EQ(outlined->getLineHeight(), plain->getLineHeight() + 4.0f);
    plain->prepareLetters(u"H");
    outlined->prepareLetters(u"H");
    LetterDefinition p;
    LetterDefinition o;
    plain->getLetterDefinition(u'H', p);
    outlined->getLetterDefinition(u'H', o);
    EXPECT_EQ(o.xAdvance, p.xAdvance + 4);
    EXPECT_GT(o.width, p.width);
    EXPECT_GT(o.height, p.height);
    FontAtlasCache::releaseFontAtlas(plain);
    FontAtlasCache::releaseFontAtlas(outlined);
}

TEST_F(FontAtlasTest, KerningArraysHaveOneAmountPerUnit) {
    FontFreeType* font = FontFreeType::create(latinFont(), 40, GlyphSet::DYNAMIC, nullptr, false, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->getKerningsForText(u"").empty());
    const std::vector<int> kernings = font->getKerningsForText(u"AVAV");
    // One amount per character unit: the first is 0, and each pair's kerning is stored at the
    // index of its second letter.
    ASSERT_EQ(kernings.size(), 4u);
    EXPECT_EQ(kernings[0], 0);
    EXPECT_EQ(kernings[1], font->getKerningForPair(u'A', u'V'));
    EXPECT_LE(kernings[1], 0);
    // A pair with a control character has no kerning.
    EXPECT_EQ(font->getKerningForPair(u'A', u'\x1'), 0);
    font->release();
}

TEST_F(FontAtlasTest, GlyphSetsPrepareTheirLettersWhenTheAtlasIsMade) {
    FontFreeType* font = FontFreeType::create(latinFont(), 12, GlyphSet::NEHE, nullptr, false, 0);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // A preset glyph set fills the atlas as soon as it is made.
    EXPECT_EQ(atlas->getLetterCount(), 95u);
    EXPECT_TRUE(atlas->hasLetter(u'~'));
    atlas->release();

    font = FontFreeType::create(latinFont(), 12, GlyphSet::CUSTOM, "xy\xC3\xA9", false, 0);
    atlas = font->createFontAtlas();
    // The custom text is UTF-8: x, y and the two bytes of é make three letters.
    EXPECT_EQ(atlas->getLetterCount(), 3u);
    EXPECT_TRUE(atlas->hasLetter(u'\u00E9'));
    atlas->release();

    font = FontFreeType::create(latinFont(), 12, GlyphSet::ASCII, nullptr, false, 0);
    EXPECT_EQ(std::string(font->getGlyphSetText()).substr(0, 3), "\"!#");
    atlas = font->createFontAtlas();
    EXPECT_EQ(atlas->getLetterCount(), 189u);
    atlas->release();
}

TEST_F(FontAtlasTest, DistanceFieldsGrowBySixAndKeepTheLetterInTheTopRows) {
    // A solid 10 x 12 block.
    const std::vector<unsigned char> block(10 * 12, 255);
    const std::vector<unsigned char> field = makeDistanceField(block.data(), 10, 12);
    // Each side grows by 6: 10 + 6 = 16 columns and 12 + 6 = 18 rows.
    ASSERT_EQ(field.size(), 16u * 18u);
    auto at = [&](int column, int row) { return field[static_cast<size_t>(row * 16 + column)]; };
    // Inside the block the field is above the outline's 128, outside below.
    EXPECT_GT(at(8, 5), 128);
    // The checks place the block at columns 3 to 12 and rows 0 to 11: three columns of padding on
    // each side and six rows below.
    EXPECT_GT(at(3, 0), 128);
    EXPECT_GT(at(12, 11), 128);
    EXPECT_LT(at(1, 5), 128);
    EXPECT_LT(at(14, 5), 128);
    EXPECT_LT(at(8, 15), 128);
    // Distance falls off with distance.
    EXPECT_LT(at(0, 5), at(1, 5));
    EXPECT_GT(at(8, 5), at(4, 5));
}

TEST_F(FontAtlasTest, TheResetShutsFreeTypeDownOnceNoFaceIsLeft) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 12));
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(FontFreeType::isFreeTypeStarted());
    // A face still open keeps the library until it goes.
    FontFreeType::shutdownFreeType();
    EXPECT_TRUE(FontFreeType::isFreeTypeStarted());
    EXPECT_TRUE(atlas->prepareLetters(u"abc"));
    FontAtlasCache::releaseFontAtlas(atlas);
    // Releasing the last atlas closes the last face, and the pending shutdown completes.
    EXPECT_FALSE(FontFreeType::isFreeTypeStarted());

    atlas = FontAtlasCache::getFontAtlasTTF(TrueTypeConfig(latinFont(), 12));
    ASSERT_NE(atlas, nullptr);
    FontAtlasCache::releaseFontAtlas(atlas);
    // Ending the director also leaves FreeType stopped once no face is open.
    endDirector();
    EXPECT_FALSE(FontFreeType::isFreeTypeStarted());
}

}  // namespace
}  // namespace tessel
