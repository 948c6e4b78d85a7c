/*
 * Tests the title label a Button makes for itself: which setter first creates it, how it sets or
 * follows the button's size, how the font name chooses between file and system fonts, how pressing
 * scales it, how it draws, and how clones copy it. The fixture makes two 40x20 solid images, a red
 * normal one and a blue pressed one. Its place helper positions a button and puts it on the scene
 * so that touches at the same coordinates land on it. Each test calls setters in order and checks
 * the label after each step.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/frame_capture.h"
#include "tessel/content/label.h"
#include "tessel/ui/button.h"
#include "tessel/ui/scale9_sprite.h"
#include "text_widget_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::latinFont;
using test::makeSolidTexture;

class ButtonTitleTest : public test::TextWidgetTest {
protected:
    void SetUp() override {
        TextWidgetTest::SetUp();
        // The 40x20 size gives the (40, 20) content sizes and the (20, 10) centre that the tests
        // expect, and the red colour is what the drawing test reads back at the image's edges.
        makeSolidTexture("/ui-test/normal.png", 40, 20, {255, 0, 0, 255});
        makeSolidTexture("/ui-test/pressed.png", 40, 20, {0, 0, 255, 255});
    }
    Button* place(Button* button, float x, float y) {
        button->setPosition(Vec2(x, y));
        scene->addChild(button);
        return button;
    }
};

TEST_F(ButtonTitleTest, TheFirstTitleSetterMakesTheTitleAndATitleAloneSizesTheButton) {
    Button* b = Button::create();
    EXPECT_EQ(b->getTitleRenderer(), nullptr);
    EXPECT_EQ(b->getTitleText(), "");
    EXPECT_EQ(b->getTitleFontName(), "");
    // The text it already has: no title is made.
    b->setTitleText("");
    // An empty text equals the stored empty text, so the setter returns before any label exists.
    EXPECT_EQ(b->getTitleRenderer(), nullptr);

    b->setTitleText("Play");
    Label* title = b->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(b->getTitleText(), "Play");
    EXPECT_EQ(title->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The title is a protected child, found by tag -1, with a local z order of -1.
    EXPECT_EQ(title->getLocalZOrder(), -1);
    EXPECT_EQ(b->getProtectedChildByTag(-1) != nullptr, true);
    // No normal image and ignore size on: the button is the title's size,
    // with the title at its centre.
    EXPECT_GT(title->getContentSize().width, 0.0f);
    EXPECT_EQ(b->getContentSize(), title->getContentSize());
    // For a title of w by h, the button is also w by h and the title sits at (w/2, h/2).
    EXPECT_EQ(title->getPosition(), Vec2(b->getContentSize().width / 2, b->getContentSize().height / 2));

    // An image wins over the title for the size.
    b->loadTextureNormal("/ui-test/normal.png");
    EXPECT_EQ(b->getContentSize(), Size(40, 20));
    // A longer text leaves the image's size in charge, and the title stays at the image's centre,
    // which is half of 40x20.
    b->setTitleText("Play again and again");
    EXPECT_EQ(b->getContentSize(), Size(40, 20));
    EXPECT_EQ(title->getPosition(), Vec2(20, 10));
}

// The colour setter also creates the title. It comes after the image has fixed the size, so
// nothing has placed it yet; the next text change centres it.
TEST_F(ButtonTitleTest, ATitleMadeAfterTheLastSizeChangeWaitsAtTheOriginForTheNext) {
    Button* b = Button::create("/ui-test/normal.png");
    b->setTitleColor(ColorRGB(0, 255, 0));
    Label* title = b->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    // The alpha is 255 because the colour setter takes only RGB.
    EXPECT_EQ(title->getTextColor(), ColorRGBA(0, 255, 0, 255));
    EXPECT_EQ(title->getPosition(), Vec2(0, 0));
    b->setTitleText("Go");
    EXPECT_EQ(title->getPosition(), Vec2(20, 10));
}

TEST_F(ButtonTitleTest, FontNamesThatAreFilesMakeTrueTypeTitlesAtTheStoredSize) {
    Button* b = Button::create("/ui-test/normal.png");
    b->setTitleText("Go");
    Label* title = b->getTitleRenderer();
    b->setTitleFontSize(18.7f);
    EXPECT_EQ(title->getSystemFontSize(), 18.7f);

    b->setTitleFontName(latinFont());
    EXPECT_EQ(b->getTitleFontName(), latinFont());
    EXPECT_EQ(title->getTTFConfig().fontFilePath, latinFont());
    // 18.7 is cut to 18, not rounded; 24.9 below becomes 24 in the same way.
    EXPECT_EQ(title->getTTFConfig().fontSize, 18);  // the stored size is whole
    EXPECT_EQ(title->getFontKind(), LabelFontKind::TRUE_TYPE);
    b->setTitleFontSize(24.9f);
    EXPECT_EQ(title->getTTFConfig().fontSize, 24);

    b->setTitleFontName("Sans");
    EXPECT_EQ(b->getTitleFontName(), "Sans");
    EXPECT_EQ(title->getSystemFontName(), "Sans");
    // The system size is 24.0 and not 24.9, so it comes from the whole stored size.
    EXPECT_EQ(title->getSystemFontSize(), 24.0f);
    title->getContentSize();
    EXPECT_EQ(title->getFontKind(), LabelFontKind::SYSTEM_FONT);
}

// With no pressed image the zoom is immediate, and release resets it to 1.0 in the same way.
TEST_F(ButtonTitleTest, PressingEnlargesTheTitleWithTheImage) {
    // Only a normal image: at once, whatever the pressed action.
    Button* b = place(Button::create("/ui-test/normal.png"), 32, 24);
    b->setTitleText("Go");
    stepFrame();
    Label* title = b->getTitleRenderer();
    touchBegin(32, 24);
    EXPECT_FLOAT_EQ(title->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(title->getScaleY(), 1.1f);
    touchEnd(32, 24);
    EXPECT_FLOAT_EQ(title->getScaleX(), 1.0f);

    // A pressed image with the pressed action: the title zooms in 0.05 s.
    Button* zooming = place(Button::create("/ui-test/normal.png", "/ui-test/pressed.png"), 32, 24);
    zooming->setPressedActionEnabled(true);
    zooming->setZoomScale(0.2f);
    zooming->setTitleText("Go");
    stepFrame();
    Label* zoomingTitle = zooming->getTitleRenderer();
    touchBegin(32, 24);
    EXPECT_FLOAT_EQ(zoomingTitle->getScaleX(), 1.0f);
    // Three 0.025 s frames make 0.075 s, which is past the 0.05 s zoom.
    stepFrame(0.025);
    stepFrame(0.025);
    stepFrame(0.025);
    // 1 plus the zoom scale of 0.2.
    EXPECT_FLOAT_EQ(zoomingTitle->getScaleX(), 1.2f);
    touchEnd(32, 24);
    EXPECT_FLOAT_EQ(zoomingTitle->getScaleX(), 1.0f);
}

TEST_F(ButtonTitleTest, TheTitleDrawsOverTheImageAtItsCentre) {
    Button* b = place(Button::create("/ui-test/normal.png"), 32, 24);
    b->setTitleFontName(latinFont());
    b->setTitleFontSize(16);
    b->setTitleColor(ColorRGB(255, 255, 255));
    b->setTitleText("II");
    stepFrame();
    // Saves the frame as a PNG so a failure can be inspected by eye.
    tessel::testing::saveFramePng("ui_button_title.png", kWidth, kHeight, 8);
    // A pixel counts as white only when all three channels are above 200.
    auto white = [](const test::Rgba& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    // A box of about 6 px around the button's centre at (32, 24).
    EXPECT_TRUE(anyPixel(26, 18, 38, 30, white));
    // Only the title's middle: the image's edges stay red.
    EXPECT_FALSE(anyPixel(12, 14, 20, 34, white));
    // (14, 16) and (50, 32) lie just inside the lower-left and upper-right corners of the 40x20
    // image, which spans x 12 to 52 and y 14 to 34.
    EXPECT_TRUE(red(readPixel(14, 16)));
    EXPECT_TRUE(red(readPixel(50, 32)));
}

TEST_F(ButtonTitleTest, UnifiedSizeTakesTheLargerOfTitleAndImage) {
    Button* b = Button::create("/ui-test/normal.png");
    b->setTitleFontName(latinFont());
    b->setTitleFontSize(30);
    b->setTitleText("Wide title");
    const Size title = b->getTitleRenderer()->getContentSize();
    ASSERT_GT(title.width, 40.0f);
    // The width comes from the title, since it is wider than 40; the height is the larger of the
    // title's height and the image's 20.
    EXPECT_EQ(b->getNormalSize(), Size(title.width, std::max(title.height, 20.0f)));
    b->setUnifiedSize(true);
    b->setIgnoreSize(true);
    EXPECT_EQ(b->getContentSize(), b->getNormalSize());
    EXPECT_EQ(b->getRendererSize(), b->getNormalSize());
}

TEST_F(ButtonTitleTest, ClonesCopyTheTitle) {
    Button* model = Button::create("/ui-test/normal.png");
    model->setTitleText("Copy");
    model->setTitleFontName(latinFont());
    model->setTitleFontSize(15.5f);
    model->setTitleColor(ColorRGB(10, 20, 30));
    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getTitleRenderer(), nullptr);
    EXPECT_EQ(copy->getTitleText(), "Copy");
    EXPECT_EQ(copy->getTitleFontName(), latinFont());
    // The 15.5 size reaches the copy as the whole number 15.
    EXPECT_EQ(copy->getTitleRenderer()->getTTFConfig().fontSize, 15);
    EXPECT_EQ(copy->getTitleRenderer()->getTextColor(), ColorRGBA(10, 20, 30, 255));
    // The copy's title is centred on its 40x20 image.
    EXPECT_EQ(copy->getTitleRenderer()->getPosition(), Vec2(20, 10));

    // A model without a title makes none.
    auto* plain = dynamic_cast<Button*>(Button::create("/ui-test/normal.png")->clone());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTitleRenderer(), nullptr);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
