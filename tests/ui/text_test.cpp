/*
 * Tests of the Text widget: font choice, sizing, pressing, effects, alignment and cloning. A font
 * name that is a file gives TrueType text and any other name gives system-font text. With ignore
 * size on, the widget's size follows its label. With a fixed size, that size becomes a text area
 * that wraps and aligns the text, and the label is scaled so its laid-out size fills the area and
 * is centred in it. The fixture's place() anchors each text at its lower-left corner and adds it
 * to the scene, and the tests read back the label's scale, position and box or sample drawn
 * pixels.
 */
#include <gtest/gtest.h>

#include "support/frame_capture.h"
#include "tessel/content/label.h"
#include "tessel/ui/text.h"
#include "text_widget_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::latinFont;

class TextTest : public test::TextWidgetTest {
protected:
    Text* place(Text* text, float x, float y) {
        // With the anchor at the origin, x and y are the screen position of the text's bottom-left
        // corner.
        text->setAnchorPoint(Vec2());
        text->setPosition(Vec2(x, y));
        scene->addChild(text);
        return text;
    }
};

TEST_F(TextTest, ANewTextIsAnEmptySystemFontTextThatTakesItsLabelsSize) {
    Text* text = Text::create();
    ASSERT_NE(text, nullptr);
    // A Text describes itself as "Label"; it starts with the Thonburi system font at size 10,
    // empty text and no press scaling.
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_EQ(text->getFontSize(), 10);
    EXPECT_EQ(text->getString(), "");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_FALSE(text->isTouchScaleChangeEnabled());
    EXPECT_EQ(text->getRenderer(), text->getLabelRenderer());
    // With ignore size on, the widget's size is its label's, before and after the text changes.
    EXPECT_EQ(text->getContentSize(), text->getLabelRenderer()->getContentSize());

    text->setString("Hello");
    EXPECT_GT(text->getContentSize().width, 10.0f);
    EXPECT_EQ(text->getContentSize(), text->getLabelRenderer()->getContentSize());
    // The length counts the five characters of "Hello".
    EXPECT_EQ(text->getStringLength(), 5);
}

TEST_F(TextTest, FontNamesThatAreFilesMakeTrueTypeTextAndOthersSystemText) {
    Text* text = Text::create("Hi", "NoSuchFont", 20);
    Label* label = text->getLabelRenderer();
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    // "NoSuchFont" is not a file, so the text uses a system font of that name at the given size.
    EXPECT_EQ(label->getSystemFontName(), "NoSuchFont");
    EXPECT_EQ(label->getSystemFontSize(), 20.0f);

    // A file takes the stored size.
    text->setFontName(latinFont());
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->getFontName(), latinFont());
    EXPECT_EQ(label->getTTFConfig().fontFilePath, latinFont());
    // The switch to a file keeps the size given at creation, 20, and the label is laid out as
    // TrueType.
    EXPECT_EQ(label->getTTFConfig().fontSize, 20);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::TRUE_TYPE);
    const float height20 = text->getContentSize().height;
    text->setFontSize(30);
    EXPECT_EQ(label->getTTFConfig().fontSize, 30);
    // A larger TrueType size makes the label taller, and the widget's height follows.
    EXPECT_GT(text->getContentSize().height, height20);

    // Back to a system font: its size is not touched.
    text->setFontName("Sans");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(label->getSystemFontName(), "Sans");
    // The system font keeps its 20; the 30 was set only on the TrueType configuration.
    EXPECT_EQ(label->getSystemFontSize(), 20.0f);
    // The size is read only for its effect on the label before the font kind is checked; the value
    // is dropped.
    label->getContentSize();
    EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
    text->setFontSize(14);
    EXPECT_EQ(label->getSystemFontSize(), 14.0f);
    // With a system font, the size now goes to the system font, and getFontSize reports it.
    EXPECT_EQ(text->getFontSize(), 14);
}

TEST_F(TextTest, AFixedSizeWrapsTheTextInItsAreaAndScalesTheLabelToFill) {
    Text* text = place(Text::create("one two three four", latinFont(), 10), 2, 2);
    text->setIgnoreSize(false);
    text->setTextAreaSize(Size(40, 30));
    // The area becomes the content size and the label's box, which wraps the four words onto more
    // than one line.
    EXPECT_EQ(text->getContentSize(), Size(40, 30));
    EXPECT_EQ(text->getTextAreaSize(), Size(40, 30));
    stepFrame();
    Label* label = text->getLabelRenderer();
    EXPECT_GT(label->getStringNumLines(), 1);
    const Size laid = label->getContentSize();
    ASSERT_GT(laid.width, 0.0f);
    // The label is scaled by the area over its laid-out size on each axis and placed at the
    // centre, (20, 15).
    EXPECT_FLOAT_EQ(label->getScaleX(), 40.0f / laid.width);
    EXPECT_FLOAT_EQ(label->getScaleY(), 30.0f / laid.height);
    EXPECT_EQ(label->getPosition(), Vec2(20, 15));

    // Measured without the box the text runs on one longer line; the box
    // comes back afterwards.
    const Size unbounded = text->getUnboundedTextSize();
    EXPECT_GT(unbounded.width, 40.0f);
    // Measuring without the box leaves the box in place afterwards.
    EXPECT_EQ(label->getDimensions(), Size(40, 30));

    // A larger widget stretches the laid-out text.
    text->setContentSize(Size(60, 40));
    stepFrame();
    // The refit scales the laid-out text to the new 60 width and recentres it at (30, 20).
    EXPECT_FLOAT_EQ(label->getScaleX(), 60.0f / label->getContentSize().width);
    EXPECT_EQ(label->getPosition(), Vec2(30, 20));

    // Ignore size on again: no box and no scale.
    text->setIgnoreSize(true);
    stepFrame();
    // Turning ignore size back on drops both the box (0 x 0) and the fitted scale.
    EXPECT_EQ(label->getDimensions(), Size(0, 0));
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    text->setString("one two");
    // The widget's size follows the label again when the text changes.
    EXPECT_EQ(text->getContentSize(), label->getContentSize());
}

TEST_F(TextTest, TheSameTextAgainDoesNotRefit) {
    Text* text = place(Text::create("Same", latinFont(), 12), 0, 0);
    text->setIgnoreSize(false);
    text->setContentSize(Size(50, 20));
    stepFrame();
    Label* label = text->getLabelRenderer();
    const float fitted = label->getScaleX();
    label->setScaleX(3.0f);
    text->setString("Same");
    stepFrame();
    // The same text skips the refit, so the hand-set scale of 3 survives.
    EXPECT_FLOAT_EQ(label->getScaleX(), 3.0f);
    text->setString("Other");
    stepFrame();
    // New text refits, and the test expects "Other" to get the same scale that "Same" was fitted
    // to.
    EXPECT_FLOAT_EQ(label->getScaleX(), fitted);
}

TEST_F(TextTest, PressingEnlargesTheFittedScaleByHalfWhenAsked) {
    Text* text = place(Text::create("Press", latinFont(), 12), 2, 2);
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    stepFrame();
    Label* label = text->getLabelRenderer();
    touchBegin(6, 6);
    // The text sits at (2, 2), so a press at (6, 6) lands on it and adds 0.5 to the unfitted scale
    // of 1 on both axes.
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.5f);
    touchEnd(6, 6);
    // Release restores the scale from before the press.
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.0f);

    // From the scale fitted to a fixed size.
    text->setIgnoreSize(false);
    text->setContentSize(Size(40, 20));
    stepFrame();
    const float fittedX = label->getScaleX();
    const float fittedY = label->getScaleY();
    touchBegin(6, 6);
    // From a fixed size the press adds 0.5 to each fitted axis, and the release restores the
    // fitted values.
    EXPECT_NEAR(label->getScaleX(), fittedX + 0.5f, 1e-4f);
    EXPECT_NEAR(label->getScaleY(), fittedY + 0.5f, 1e-4f);
    touchEnd(6, 6);
    EXPECT_NEAR(label->getScaleX(), fittedX, 1e-4f);

    // Without the flag a press leaves the scale alone.
    text->setTouchScaleChangeEnabled(false);
    touchBegin(6, 6);
    // With the flag off, the press leaves the fitted scale.
    EXPECT_NEAR(label->getScaleX(), fittedX, 1e-4f);
    touchEnd(6, 6);
}

TEST_F(TextTest, TrueTypeTextDrawsInItsColourWithShadowAndOutline) {
    Text* text = place(Text::create("HH", latinFont(), 24), 4, 10);
    text->setTextColor(ColorRGBA::RED);
    stepFrame();
    const Size size = text->getContentSize();
    const int x1 = 4 + static_cast<int>(size.width);
    const int y1 = 10 + static_cast<int>(size.height);
    // Red lies inside the text's box from (4, 10), and no pixel is lit in rows 0 to 8, below the
    // text.
    EXPECT_TRUE(anyPixel(4, 10, x1, y1, red));
    EXPECT_FALSE(anyPixel(0, 0, kWidth, 9, lit)) << "nothing below the text";

    // The shadow draws beside and below the letters; no refit.
    text->enableShadow(ColorRGBA::GREEN, Size(3, -3), 0);
    stepFrame();
    tessel::testing::saveFramePng("ui_text_shadow.png", kWidth, kHeight, 8);
    // The shadow leaves the size as it was; its (3, -3) offset moves green up to 3 right and 3
    // down, which the search box from y 6 to x1 + 3 covers.
    EXPECT_EQ(text->getContentSize(), size);
    EXPECT_TRUE(anyPixel(4, 6, x1 + 3, y1, green));
    EXPECT_TRUE(anyPixel(4, 10, x1, y1, red));

    // An outline refits the widget to the outlined letters.
    Text* outlined = place(Text::create("H", latinFont(), 16), 40, 10);
    const Size plain = outlined->getContentSize();
    outlined->enableOutline(ColorRGBA::BLUE, 2);
    // The outline widens the widget at once, before a frame is drawn.
    EXPECT_GT(outlined->getContentSize().width, plain.width);
    stepFrame();
    tessel::testing::saveFramePng("ui_text_outline.png", kWidth, kHeight, 8);
    // Some pixel from x 40 on must be strongly blue with little red, that is, the outline's
    // colour.
    EXPECT_TRUE(anyPixel(40, 10, kWidth, kHeight, [](const test::Rgba& p) { return p[2] > 150 && p[0] < 80; }));
}

TEST_F(TextTest, AFixedSizeIsATextAreaTheTextIsAlignedIn) {
    Text* text = place(Text::create("I", latinFont(), 12), 0, 0);
    text->setTextColor(ColorRGBA::RED);
    text->setIgnoreSize(false);
    // The fixed size makes a 64 x 48 text area at the origin in which the single letter is
    // aligned.
    text->setContentSize(Size(64, 48));
    text->setTextHorizontalAlignment(TextHAlignment::CENTER);
    text->setTextVerticalAlignment(TextVAlignment::CENTER);
    stepFrame();
    tessel::testing::saveFramePng("ui_text_centred.png", kWidth, kHeight, 8);
    // Centred, the letter is around (32, 24), inside 28..36 by 20..28, with nothing lit left of x
    // 24 or from x 40.
    EXPECT_TRUE(anyPixel(28, 20, 36, 28, red));
    EXPECT_FALSE(anyPixel(0, 0, 24, kHeight, lit));
    EXPECT_FALSE(anyPixel(40, 0, kWidth, kHeight, lit));

    text->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    stepFrame();
    tessel::testing::saveFramePng("ui_text_bottom_right.png", kWidth, kHeight, 8);
    // Right and bottom alignment puts the red at x 52 or more and below y 16, with nothing lit
    // left of x 48.
    EXPECT_TRUE(anyPixel(52, 0, kWidth, 16, red));
    EXPECT_FALSE(anyPixel(0, 0, 48, kHeight, lit));
}

TEST_F(TextTest, ClonesCopyFontTextAlignmentAreaAndSize) {
    Text* model = Text::create("Clone me", latinFont(), 14);
    model->setTouchScaleChangeEnabled(true);
    model->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    model->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    model->setIgnoreSize(false);
    model->setTextAreaSize(Size(50, 20));
    // The content size is set after the 50 x 20 area, so the two differ and the copy must keep
    // both.
    model->setContentSize(Size(55, 25));

    auto* copy = dynamic_cast<Text*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFontName(), latinFont());
    EXPECT_EQ(copy->getType(), Text::Type::TTF);
    EXPECT_EQ(copy->getFontSize(), 14);
    EXPECT_EQ(copy->getString(), "Clone me");
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
    EXPECT_EQ(copy->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    // The copy has the model's area and its fixed content size, not one derived from the other.
    EXPECT_EQ(copy->getTextAreaSize(), Size(50, 20));
    EXPECT_FALSE(copy->isIgnoreSize());
    EXPECT_EQ(copy->getContentSize(), Size(55, 25));
}

}  // namespace
}  // namespace ui
}  // namespace tessel
