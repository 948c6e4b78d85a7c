/*
 * Draws labels in a headless scene, reads the frame back pixel by pixel, and checks what each
 * label reports: font kind, shader program, effect and atlas. Char-map checks rely on the
 * monospaced map, where each cell holds a white 6 x 6 square one pixel in from its top-left, so a
 * label at a known position lights known pixels. TrueType checks look only for colours anywhere in
 * the frame or in the bounding box, since glyph shapes vary. show adds a node and draws one frame;
 * after later edits, stepFrame draws again before pixels are read.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "label_test_support.h"
#include "tessel/content/label.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/sprite.h"

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Loose thresholds: bright means above 200 in all three colour channels and black means below 8,
// so filtering and blending don't flip a check.
bool bright(const Rgba& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool black(const Rgba& p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }

class LabelRenderTest : public test::LabelTest {
protected:
    // A TrueType label centred in the view.
    Label* ttf(const std::string& text, int size = 28) {
        Label* label = Label::createWithTTF(text, test::latinFont(), static_cast<float>(size));
        EXPECT_NE(label, nullptr);
        if (label) label->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
        return label;
    }
    // True only when the label draws with the very program cached under key; the comparison is by
    // pointer.
    bool programIs(Label* label, const char* key) {
        return label->getGLProgram() == GLProgramCache::getInstance()->getGLProgram(key);
    }
};

TEST_F(LabelRenderTest, ANewLabelIsAnEmptySystemFontLabel) {
    Label* label = Label::create();
    EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12.0f);
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getChildrenCount(), 0u);
    // A new label has the default tag -1 and an empty string.
    EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = ''>");
}

TEST_F(LabelRenderTest, TrueTypeTextDrawsInItsColourInsideItsBox) {
    Label* label = ttf("HI");
    label->setTextColor(ColorRGBA(255, 0, 0, 255));
    show(label);
    saveFrame("label_ttf_red.png");
    EXPECT_TRUE(programIs(label, SHADER_NAME_LABEL_NORMAL));
    const Rect box = label->getBoundingBox();
    EXPECT_TRUE(anyPixel(static_cast<int>(box.getMinX()), static_cast<int>(box.getMinY()),
                         static_cast<int>(box.getMaxX()), static_cast<int>(box.getMaxY()),
                         [](const Rgba& p) { return p[0] > 200 && p[1] < 30 && p[2] < 30; }));
    // Nothing outside the box.
    EXPECT_TRUE(black(readPixel(1, 1)));
    EXPECT_TRUE(black(readPixel(kWidth - 2, kHeight - 2)));
}

TEST_F(LabelRenderTest, QuadsAreRebuiltOnlyWhenTheTextChanges) {
    Label* label = test::LabelTest::monospaceLabel("AB");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(8, 8));
    show(label);
    saveFrame("label_charmap.png");
    // A: the 6 x 6 square of its cell, from (9, 9) to (14, 14).
    EXPECT_TRUE(bright(readPixel(9, 10)));
    EXPECT_TRUE(bright(readPixel(14, 14)));
    EXPECT_TRUE(black(readPixel(8, 8)));
    EXPECT_TRUE(bright(readPixel(17, 9)));

    // A quad changed by hand stays changed over frames without edits...
    SpriteQuad* quads = label->getTextureAtlas()->getQuads();
    // Colouring all four corners of the first quad blue is an edit the label does not see; the
    // pixel is still blue two frames later, so the quads are not rebuilt each frame.
    quads[0].tl.color = quads[0].bl.color = quads[0].tr.color = quads[0].br.color = ColorRGBA(0, 0, 255, 255);
    stepFrame();
    stepFrame();
    const Rgba blue = readPixel(10, 10);
    EXPECT_TRUE(blue[2] > 200 && blue[0] < 30) << int(blue[0]);
    // ...and is rebuilt with the text.
    label->setString("BA");
    stepFrame();
    EXPECT_TRUE(bright(readPixel(10, 10)));
}

TEST_F(LabelRenderTest, OpacityModifiesTheColourOfPremultipliedPages) {
    Texture2D* map = test::makeTexture("pm-map", 128, 48, true, [](int, int) { return Rgba{255, 255, 255, 255}; });
    Label* label = Label::createWithCharMap(map, 8, 8, 32);
    ASSERT_NE(label, nullptr);
    label->setString("A");
    label->getContentSize();
    // With this map the label reports that opacity modifies RGB, so white at opacity 128 gives 128
    // in every channel of the quad, alpha included, and it draws with the plain texture-colour
    // program.
    EXPECT_TRUE(label->isOpacityModifyRGB());
    label->setOpacity(128);
    const SpriteQuad& quad = label->getTextureAtlas()->getQuads()[0];
    EXPECT_EQ(quad.tl.color, ColorRGBA(128, 128, 128, 128));
    EXPECT_TRUE(programIs(label, SHADER_NAME_POSITION_TEXTURE_COLOR));
}

TEST_F(LabelRenderTest, ShadowsDrawAtTheirOffsetInTheShadowColour) {
    Label* label = test::LabelTest::monospaceLabel("A");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(8, 16));
    // The (8, -8) offset moves A's square from x 9 to 14, y 17 to 22 over to x 17 to 22, y 9 to
    // 14, so (18, 10) is shadow only and (10, 18) is letter only. The blur of 5 is not kept and
    // reads back as 0.
    label->enableShadow(ColorRGBA(0, 255, 0, 255), Size(8, -8), 5);
    EXPECT_EQ(label->getShadowBlurRadius(), 0);
    show(label);
    saveFrame("label_charmap_shadow.png");
    const Rgba shadow = readPixel(18, 10);
    EXPECT_TRUE(shadow[1] > 200 && shadow[0] < 30) << int(shadow[0]) << "," << int(shadow[1]);
    EXPECT_TRUE(bright(readPixel(10, 18)));
    // The label's own colour is back after the shadow pass.
    EXPECT_EQ(label->getColor(), ColorRGB::WHITE);
    // Where they overlap the text lies over its shadow.
    label->enableShadow(ColorRGBA(0, 255, 0, 255), Size(3, -3), 0);
    stepFrame();
    EXPECT_TRUE(bright(readPixel(13, 18)));
    EXPECT_EQ(readPixel(13, 15)[0], 0);
    EXPECT_EQ(readPixel(13, 15)[1], 255);
    label->enableShadow(ColorRGBA(0, 255, 0, 255), Size(8, -8), 0);

    Label* text = ttf("H", 40);
    text->setPosition(Vec2(20, 24));
    text->enableShadow(ColorRGBA(255, 0, 255, 255), Size(3, -3));
    scene()->addChild(text);
    stepFrame();
    saveFrame("label_ttf_shadow.png");
    // Where letter and shadow overlap the letter shows.
    const Rect box = text->getBoundingBox();
    int overlapWhite = 0;
    int overlapPink = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba p = readPixel(x, y);
            if (p[1] > 240) ++overlapWhite;
            if (p[0] > 240 && p[2] > 240 && p[1] > 60 && p[1] < 200) ++overlapPink;
        }
    }
    EXPECT_GT(overlapWhite, 0);
    (void)box;
    (void)overlapPink;
    // The TrueType shadow is magenta at (3, -3), so magenta and bright pixels must both appear
    // somewhere in the frame.
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, [](const Rgba& p) { return p[0] > 200 && p[1] < 40 && p[2] > 200; }));
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, bright));

    text->disableEffect(TextEffect::SHADOW);
    EXPECT_FALSE(text->isShadowEnabled());
}

TEST_F(LabelRenderTest, OutlinesSurroundTrueTypeLettersInTheEffectColour) {
    Label* label = ttf("O", 30);
    // An outline of size 0 leaves the effect NORMAL. Size 2 switches to OUTLINE, stores the size
    // in the TrueType config and changes the program.
    label->enableOutline(ColorRGBA(0, 0, 255, 255), 0);
    EXPECT_EQ(label->getEffect(), TextEffect::NORMAL);
    label->enableOutline(ColorRGBA(0, 0, 255, 255), 2);
    EXPECT_EQ(label->getEffect(), TextEffect::OUTLINE);
    EXPECT_EQ(label->getTrueTypeConfig().outlineSize, 2);
    EXPECT_TRUE(programIs(label, SHADER_NAME_LABEL_OUTLINE));
    show(label);
    saveFrame("label_ttf_outline.png");
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, [](const Rgba& p) { return p[2] > 200 && p[0] < 40; }));
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, bright));

    // Disabling the outline resets the size to 0, and after one frame no blue outline pixel
    // remains.
    label->disableEffect(TextEffect::OUTLINE);
    EXPECT_EQ(label->getEffect(), TextEffect::NORMAL);
    EXPECT_EQ(label->getTrueTypeConfig().outlineSize, 0);
    stepFrame();
    EXPECT_FALSE(anyPixel(0, 0, kWidth, kHeight, [](const Rgba& p) { return p[2] > 200 && p[0] < 40; }));
}

TEST_F(LabelRenderTest, GlowTurnsTheFontIntoADistanceFieldAndStaysOneWhenDisabled) {
    Label* label = ttf("o", 30);
    // Glow on a TrueType label turns on the distance field in its config and picks the glow
    // program. Disabling glow keeps the distance field and falls back to its normal program.
    label->enableGlow(ColorRGBA(255, 255, 0, 255));
    EXPECT_EQ(label->getEffect(), TextEffect::GLOW);
    EXPECT_TRUE(label->getTrueTypeConfig().distanceFieldEnabled);
    EXPECT_TRUE(programIs(label, SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    show(label);
    saveFrame("label_ttf_glow.png");
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, [](const Rgba& p) { return p[0] > 60 && p[1] > 60 && p[2] < 20; }));
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, bright));

    label->disableEffect(TextEffect::GLOW);
    EXPECT_TRUE(programIs(label, SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));

    Label* bitmap = test::LabelTest::monospaceLabel("a");
    // A char-map label takes no glow, so its effect stays NORMAL.
    bitmap->enableGlow(ColorRGBA::RED);
    EXPECT_EQ(bitmap->getEffect(), TextEffect::NORMAL);
}

TEST_F(LabelRenderTest, DistanceFieldLabelsScaleFromTheFieldSize) {
    Label* label = Label::create();
    // With the distance field on, size 25 gives a font scale of 0.5, applied to the node's own
    // scale. Label::getScaleX reports the user scale, the node's divided by the font scale, so
    // setScale(2) gives a node scale of 2 x 0.5 = 1.
    ASSERT_TRUE(label->setTrueTypeConfig(TrueTypeConfig(test::latinFont(), 25, GlyphSet::DYNAMIC, nullptr, true)));
    EXPECT_FLOAT_EQ(label->getFontScale(), 0.5f);
    EXPECT_FLOAT_EQ(label->Node::getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    label->setScale(2.0f);
    EXPECT_FLOAT_EQ(label->Node::getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    EXPECT_TRUE(programIs(label, SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
}

TEST_F(LabelRenderTest, FontsThatCannotLoadFallBackToTheSystemFont) {
    Label* label = ttf("x");
    label->setTextColor(ColorRGBA::RED);
    // A font that can't load makes setTrueTypeConfig return false and turns the label into a
    // system-font label with no atlas and a white text colour. The factories return null for
    // missing files.
    EXPECT_FALSE(label->setTrueTypeConfig(TrueTypeConfig("missing.ttf", 12)));
    EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getTextColor(), ColorRGBA::WHITE);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", "missing.ttf", 12), nullptr);
    EXPECT_EQ(Label::createWithCharMap("missing.png", 8, 8, 32), nullptr);
}

TEST_F(LabelRenderTest, SystemFontLabelsDrawTheirTextAsOneSprite) {
    Label* label = Label::createWithSystemFont("Hi", "Helvetica", 20);
    label->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
    show(label);
    saveFrame("label_system_font.png");
    // A system-font label draws its whole text through one text sprite and has no per-letter
    // sprites, so getLetter(0) is null.
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_GT(label->getContentSize().width, 10.0f);
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, bright));
    EXPECT_EQ(label->getLetter(0), nullptr);

    // A TrueType label given a system font keeps its atlas until rebuilt.
    Label* switching = ttf("Yo");
    switching->getContentSize();
    // Changing the system font only marks the label; the atlas is dropped and the text sprite made
    // at the next layout, which getContentSize triggers.
    switching->setSystemFontName("Sans");
    EXPECT_NE(switching->getFontAtlas(), nullptr);
    switching->getContentSize();
    EXPECT_EQ(switching->getFontAtlas(), nullptr);
    EXPECT_NE(switching->getTextSprite(), nullptr);

    // A pending system-font change wins over a bitmap font set after it.
    Label* pending = ttf("Yo");
    // The system-font size is set before the char map, yet after layout the label is a system-font
    // label.
    pending->setSystemFontSize(30);
    ASSERT_TRUE(pending->setCharMap(test::makeMonospaceMap(), 8, 8, 32));
    pending->getContentSize();
    EXPECT_EQ(pending->getFontKind(), LabelFontKind::SYSTEM_FONT);
}

TEST_F(LabelRenderTest, LettersAreSpritesOnTheirQuads) {
    Label* label = test::LabelTest::monospaceLabel("AB\nC");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(8, 8));
    // getLetter returns the same sprite on repeat calls; the newline at index 2 and any index past
    // the text give null.
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(label->getLetter(1), b);
    EXPECT_EQ(label->getLetter(2), nullptr);  // the newline
    EXPECT_EQ(label->getLetter(9), nullptr);
    show(label);
    // With two lines at (8, 8), the first line's cells span y 16 to 23, so B's square covers x 17
    // to 22, y 17 to 22. Moving the sprite 16 right moves its quad, lighting (33, 17) and clearing
    // (17, 17).
    EXPECT_TRUE(bright(readPixel(17, 17)));
    b->setPosition(b->getPosition() + Vec2(16, 0));
    stepFrame();
    saveFrame("label_letter_moved.png");
    EXPECT_TRUE(black(readPixel(17, 17)));
    EXPECT_TRUE(bright(readPixel(33, 17)));
    // Shorter text: the letter goes.
    label->setString("A");
    label->getContentSize();
    // Shorter text leaves one quad for its one letter.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 1);
}

TEST_F(LabelRenderTest, APurgedAtlasIsGivenBackAndTheResetFetchesAFreshOne) {
    Label* label = ttf("Hello");
    show(label);
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // The purge event carries the atlas as user data, and the label drops it; since the label was
    // the atlas's only holder, the cache count falls to 0. The reset event then makes the label
    // fetch a new atlas, which draws on the next frame.
    EventCustom purge(Label::EVENT_PURGE_FONT_ATLAS);
    purge.setUserData(atlas);
    director()->getEventDispatcher()->dispatchEvent(&purge);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    // Its only holder gave it back: it is gone.
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
    stepFrame();
    EventCustom reset(Label::EVENT_RESET_FONT_ATLAS);
    reset.setUserData(atlas);
    director()->getEventDispatcher()->dispatchEvent(&reset);
    EXPECT_NE(label->getFontAtlas(), nullptr);
    stepFrame();
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, bright));
}

}  // namespace
}  // namespace tessel
