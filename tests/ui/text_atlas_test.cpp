/*
 * Tests of the character-map text widget TextAtlas and the bitmap-font text widget TextBMFont,
 * covering their sizes, scaling to a fixed size, cloning, and what they draw. The fixture's
 * place() anchors a widget at its lower-left corner and adds it to the scene. atlas() builds an 8
 * x 8-cell TextAtlas over the fixture's map, which starts at the space character. Each unscaled
 * character takes one 8-wide cell, so the widget is 8 × characters by 8, and a fixed size scales
 * the label by the set size over that. Pixel checks sample the frame with the fixture's lit, red
 * and green tests.
 */
#include <gtest/gtest.h>

#include "support/frame_capture.h"
#include "tessel/content/label.h"
#include "tessel/ui/text_atlas.h"
#include "tessel/ui/text_bm_font.h"
#include "text_widget_fixture.h"

namespace tessel {
namespace ui {
namespace {

// The monospace map file: 8 x 8 cells from the space on, each letter a white
// 6 x 6 square one pixel in from the cell's top-left corner.
class TextAtlasTest : public test::TextWidgetTest {
protected:
    template <typename T>
    T* place(T* widget, float x, float y) {
        // With the anchor at the origin, x and y are the screen position of the widget's
        // bottom-left corner.
        widget->setAnchorPoint(Vec2());
        widget->setPosition(Vec2(x, y));
        scene->addChild(widget);
        return widget;
    }
    TextAtlas* atlas(const std::string& text) {
        TextAtlas* widget = TextAtlas::create(text, charMapFile, 8, 8, " ");
        // Sharp cells, so that squeezed letters keep their gaps.
        if (Texture2D* map = Director::getInstance()->getTextureCache()->findTexture(charMapFile)) {
            map->setNearestFiltering();
        }
        return widget;
    }
};

TEST_F(TextAtlasTest, TheWidgetTakesTheSizeOfItsCharacterMapText) {
    // Two 8-wide cells make the widget 16 x 8.
    TextAtlas* text = place(atlas("AB"), 8, 8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "TextAtlas");
    EXPECT_EQ(text->getString(), "AB");
    EXPECT_EQ(text->getCharMapFile(), charMapFile);
    EXPECT_EQ(text->getItemWidth(), 8);
    EXPECT_EQ(text->getItemHeight(), 8);
    EXPECT_EQ(text->getStartCharMap(), " ");
    EXPECT_EQ(text->getContentSize(), Size(16, 8));
    EXPECT_EQ(text->getLabelRenderer()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    stepFrame();
    tessel::testing::saveFramePng("ui_text_atlas.png", kWidth, kHeight, 8);
    // The label is centred at half of the 16 x 8 size, (8, 4).
    EXPECT_EQ(text->getLabelRenderer()->getPosition(), Vec2(8, 4));
    // Each square covers x 1..6 and y 1..6 of its cell (from the top).
    EXPECT_TRUE(lit(readPixel(8 + 3, 8 + 4)));
    EXPECT_TRUE(lit(readPixel(16 + 3, 8 + 4)));
    // x 8 is column 0 of the first cell and x 15 is its column 7, both gaps; x 27 lies past the
    // 16-wide widget.
    EXPECT_FALSE(lit(readPixel(8, 8 + 4)));
    EXPECT_FALSE(lit(readPixel(8 + 7, 8 + 4)));
    EXPECT_FALSE(lit(readPixel(24 + 3, 8 + 4)));

    text->setString("ABC");
    // A third character widens the widget by one cell, to 24.
    EXPECT_EQ(text->getContentSize(), Size(24, 8));
    EXPECT_EQ(text->getStringLength(), 3);
}

TEST_F(TextAtlasTest, TheTextItAlreadyShowsChangesNothing) {
    TextAtlas* text = place(atlas("12"), 0, 0);
    text->setIgnoreSize(false);
    text->setContentSize(Size(32, 8));
    stepFrame();
    Label* label = text->getLabelRenderer();
    // The label's 16 width inside a 32-wide widget gives a scale of 2.
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    label->setScaleX(5.0f);
    text->setString("12");
    stepFrame();
    // Setting the text already shown skips the refit, so the hand-set 5 survives; new text refits,
    // here to 2 again because "13" is also two cells.
    EXPECT_FLOAT_EQ(label->getScaleX(), 5.0f);
    text->setString("13");
    stepFrame();
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
}

TEST_F(TextAtlasTest, AFixedSizeSqueezesLongerTexts) {
    TextAtlas* text = place(atlas("A"), 0, 8);
    text->setIgnoreSize(false);
    text->setContentSize(Size(32, 16));
    struct Case {
        const char* text;
        float scaleX;
    };
    // The x scale is 32 over 8 × the character count: 4 for one, 2 for two, 1 for four, 0.5 for
    // eight; y is 16 over 8, 2, and the label stays at the centre (16, 8).
    for (const Case& c : {Case{"A", 4.0f}, Case{"AB", 2.0f}, Case{"ABCD", 1.0f}, Case{"ABCDEFGH", 0.5f}}) {
        text->setString(c.text);
        stepFrame();
        EXPECT_EQ(text->getContentSize(), Size(32, 16)) << c.text;
        EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), c.scaleX) << c.text;
        EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleY(), 2.0f) << c.text;
        EXPECT_EQ(text->getLabelRenderer()->getPosition(), Vec2(16, 8)) << c.text;
    }
    tessel::testing::saveFramePng("ui_text_atlas_squeezed.png", kWidth, kHeight, 8);
    // Eight squares of 3 x 12 pixels fill 32 points: lit inside each, dark
    // in the gaps, nothing beyond the widget.
    EXPECT_TRUE(lit(readPixel(1, 16)));
    // x 1 falls in the first square (0.5 to 3.5) and x 29 in the last (28.5 to 31.5); x 36 is past
    // 32 and y 26 above the widget's 8 to 24.
    EXPECT_TRUE(lit(readPixel(29, 16)));
    EXPECT_FALSE(lit(readPixel(36, 16)));
    EXPECT_FALSE(lit(readPixel(16, 26)));
}

TEST_F(TextAtlasTest, AnEmptyTextHasNoSizeAndIsNotScaled) {
    TextAtlas* text = place(atlas(""), 0, 0);
    EXPECT_EQ(text->getContentSize(), Size(0, 0));
    text->setIgnoreSize(false);
    text->setContentSize(Size(20, 10));
    stepFrame();
    // The empty label has no width to fit, and its scale stays 1.
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.0f);
    // A start character given as an empty string and a missing image keep
    // the widget usable.
    TextAtlas* broken = TextAtlas::create("12", "missing-map.png", 8, 8, "");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getString(), "12");
    scene->addChild(broken);
    // The test expects this frame, drawn with the broken widget in the scene, to complete.
    stepFrame();
}

TEST_F(TextAtlasTest, ClonesSetTheSameFiveProperties) {
    TextAtlas* model = atlas("42");
    auto* copy = dynamic_cast<TextAtlas*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "42");
    EXPECT_EQ(copy->getCharMapFile(), charMapFile);
    EXPECT_EQ(copy->getItemWidth(), 8);
    EXPECT_EQ(copy->getItemHeight(), 8);
    EXPECT_EQ(copy->getStartCharMap(), " ");
    // The copy takes the model's text, map, cell size and start character, and so comes out the
    // same 16 x 8.
    EXPECT_EQ(copy->getContentSize(), Size(16, 8));
}

TEST_F(TextAtlasTest, BitmapFontTextSizesTheWidgetOnlyOnceItHasAFont) {
    TextBMFont* text = place(TextBMFont::create(), 8, 8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "TextBMFont");
    text->setString("AB");
    EXPECT_EQ(text->getString(), "AB");
    // Without a font the text is stored, but the widget stays 0 x 0 and no font counts as loaded;
    // an empty path changes neither.
    EXPECT_EQ(text->getContentSize(), Size(0, 0));
    EXPECT_FALSE(text->isFntFileLoaded());

    text->setFntFile("");
    EXPECT_FALSE(text->isFntFileLoaded());
    text->setFntFile(fntFile);
    EXPECT_TRUE(text->isFntFileLoaded());
    EXPECT_EQ(text->getFntFile(), fntFile);
    // With the fixture's font "AB" is 16 x 8 at once, before any frame.
    EXPECT_EQ(text->getContentSize(), Size(16, 8));
    stepFrame();
    tessel::testing::saveFramePng("ui_text_bm_font.png", kWidth, kHeight, 8);
    // The checks require A drawn red and B green: x 11 is in A's cell (8 to 16), x 19 in B's (16
    // to 24), and x 26 past both.
    EXPECT_TRUE(red(readPixel(11, 12)));
    EXPECT_TRUE(green(readPixel(19, 12)));
    EXPECT_FALSE(lit(readPixel(26, 12)));

    text->setString("ABBA");
    // Four letters make the widget 32 wide.
    EXPECT_EQ(text->getContentSize(), Size(32, 8));
    // A fixed size stretches the letters.
    text->setIgnoreSize(false);
    text->setContentSize(Size(32, 16));
    text->setString("AB");
    stepFrame();
    // 32 x 16 over the 16 x 8 text scales by 2 both ways, so A spans x 8 to 24 and B 24 to 40,
    // which puts 22 in A and 26 in B.
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleY(), 2.0f);
    EXPECT_TRUE(red(readPixel(8 + 14, 8 + 8)));
    EXPECT_TRUE(green(readPixel(8 + 18, 8 + 8)));
}

TEST_F(TextAtlasTest, BitmapFontClonesAndUnreadableFonts) {
    TextBMFont* model = TextBMFont::create("BA", fntFile);
    ASSERT_NE(model, nullptr);
    auto* copy = dynamic_cast<TextBMFont*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFntFile(), fntFile);
    EXPECT_EQ(copy->getString(), "BA");
    EXPECT_EQ(copy->getContentSize(), Size(16, 8));

    // A font that cannot be read still counts as set; the widget follows
    // whatever the label shows.
    TextBMFont* missing = TextBMFont::create("AB", dir.path("missing.fnt"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isFntFileLoaded());
    // Its size is that of the label, whatever the label makes of the unreadable path.
    EXPECT_EQ(missing->getContentSize(), missing->getLabelRenderer()->getContentSize());
    scene->addChild(missing);
    stepFrame();
}

}  // namespace
}  // namespace ui
}  // namespace tessel
