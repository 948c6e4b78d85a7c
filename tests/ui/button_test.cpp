/*
 * Tests of the UI button, drawn through a headless director. SetUp registers three solid textures
 * with the texture cache, and each test places buttons in the fixture's scene. The tests then
 * drive touches and check either the renderers' scale and visibility or pixels read back after a
 * frame. A pixel read shows only what the last stepFrame drew, so every look check follows a step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/ui/button.h"
#include "tessel/ui/scale9_sprite.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::makeSolidTexture;
using test::Rgba;

// Pure channels, so each image is told apart by one channel and a greyed red matches none of them.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// Buttons made from image names that the texture cache already holds.
class ButtonTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Every image is 20×10; the size, cap-inset and stretch checks below rely on these
        // numbers.
        makeSolidTexture("/ui-test/normal.png", 20, 10, kRed);
        makeSolidTexture("/ui-test/pressed.png", 20, 10, kGreen);
        makeSolidTexture("/ui-test/disabled.png", 20, 10, kBlue);
    }
    // Returns the same button so that creation and placing fit in one expression.
    Button* place(Button* button, float x, float y) {
        button->setPosition(Vec2(x, y));
        scene->addChild(button);
        return button;
    }
};

TEST_F(ButtonTest, SizesItselfToTheNormalImageAndStartsTouchable) {
    Button* b = Button::create("/ui-test/normal.png");
    EXPECT_EQ(b->getContentSize(), Size(20, 10));
    EXPECT_TRUE(b->isTouchEnabled());
    EXPECT_EQ(b->getDescription(), "Button");
    EXPECT_EQ(b->getRenderer(), b->getRendererNormal());
    // Unknown resource types and empty names load nothing.
    Button* none = Button::create("", "", "", static_cast<Button::TextureResType>(7));
    EXPECT_EQ(none->getContentSize(), Size(0, 0));
}

TEST_F(ButtonTest, WithoutAPressedImageThePressEnlargesTheNormalOneAtOnce) {
    Button* b = place(Button::create("/ui-test/normal.png"), 30, 20);
    stepFrame();
    Scale9Sprite* normal = b->getRendererNormal();
    touchBegin(30, 20);
    // With no pressed image, the press itself sets the 1.1 scale on the normal renderer; no action
    // is run.
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.1f);
    for (int i = 0; i < 3; ++i) stepFrame();  // nothing animates
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.1f);
    // The clicked renderer counts as current even though it has no texture of its own.
    EXPECT_EQ(b->getRenderer(), b->getRendererClicked());
    touchEnd(30, 20);
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);
}

TEST_F(ButtonTest, PressedAndDisabledLooks) {
    Button* b = place(Button::create("/ui-test/normal.png", "/ui-test/pressed.png"), 30, 20);
    stepFrame();
    // A button sits centred on its position, so (30, 20) is its middle pixel.
    expectPixel(readPixel(30, 20), kRed, "normal");

    touchBegin(30, 20);
    EXPECT_FALSE(b->getRendererNormal()->isVisible());
    EXPECT_TRUE(b->getRendererClicked()->isVisible());
    stepFrame();
    // Pressed action is off by default, so the pressed image keeps its fitted scale.
    EXPECT_FLOAT_EQ(b->getRendererClicked()->getScaleX(), 1.0f);
    expectPixel(readPixel(30, 20), kGreen, "pressed");
    touchEnd(30, 20);

    // Disabled without a disabled image: the normal image in grey.
    b->setBright(false);
    stepFrame();
    const Rgba grey = readPixel(30, 20);
    // Roughly equal channels mean grey, and a red channel above 30 shows it is the normal image
    // greyed, not black.
    EXPECT_NEAR(grey[0], grey[1], 2);
    EXPECT_NEAR(grey[1], grey[2], 2);
    EXPECT_GT(grey[0], 30);

    // With one, the disabled image.
    b->loadTextureDisabled("/ui-test/disabled.png");
    // setBright(false) is repeated so the newly loaded disabled image is what gets shown.
    b->setBright(false);
    stepFrame();
    expectPixel(readPixel(30, 20), kBlue, "disabled");
}

TEST_F(ButtonTest, PressedActionZoomsOverTime) {
    Button* b = place(Button::create("/ui-test/normal.png", "/ui-test/pressed.png"), 30, 20);
    b->setPressedActionEnabled(true);
    stepFrame();
    touchBegin(30, 20);
    Scale9Sprite* pressed = b->getRendererClicked();
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 1.0f);  // starts from its fitted scale
    // The first frame after the press starts the zoom, and the 0.02 s step then lands it partway
    // between 1.0 and 1.1.
    stepFrame();
    stepFrame(0.02);
    EXPECT_GT(pressed->getScaleX(), 1.0f);
    EXPECT_LT(pressed->getScaleX(), 1.1f);
    // Six more 1/60 s frames (0.1 s) are enough for the zoom to finish at 1.1.
    for (int i = 0; i < 6; ++i) stepFrame();
    EXPECT_NEAR(pressed->getScaleX(), 1.1f, 1e-4);
    touchEnd(30, 20);
    // Lifting the finger snaps the scale back at once, without animating down.
    EXPECT_FLOAT_EQ(pressed->getScaleX(), 1.0f);
}

TEST_F(ButtonTest, ATouchTurnedOffWhileTheButtonIsPressedLeavesItNormalWithoutAClick) {
    struct Case {
        const char* name;
        bool bright;  // false: selected, as the board's colour buttons are, then set free
        bool backOnAtOnce;
    };
    const Case cases[] = {
        {"turned off", true, false},
        {"turned off and on", true, true},
        {"selected and set free", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's buttons so only this case's two buttons take touches.
        scene->removeAllChildren();
        Button* b = place(Button::create("/ui-test/normal.png", "/ui-test/pressed.png"), 30, 20);
        std::vector<std::string> seen;
        b->addTouchEventListener([&seen](Ref*, Widget::TouchEventType type) {
            static const char* kNames[] = {"began", "moved", "ended", "cancelled"};
            seen.push_back(kNames[static_cast<int>(type)]);
        });
        b->addClickEventListener([&seen](Ref*) { seen.push_back("click"); });
        // Another finger's button turns the pressed one's touch off.
        Button* other = place(Button::create("/ui-test/normal.png"), 30, 38);
        // Runs on finger 2's lift, turning b's touch off while finger 1 still holds it down.
        other->addClickEventListener([b, &c](Ref*) {
            b->setBright(c.bright);
            b->setTouchEnabled(false);
            if (c.backOnAtOnce) b->setTouchEnabled(true);
        });
        stepFrame();

        touchBegin(30, 20, 1);
        ASSERT_TRUE(b->isHighlighted());
        touchBegin(30, 38, 2);
        touchEnd(30, 38, 2);
        // Turning touch off drops the highlight and fires no cancelled event: only the earlier
        // began was recorded.
        EXPECT_FALSE(b->isHighlighted());
        EXPECT_THAT(seen, ::testing::ElementsAre("began"));
        stepFrame();
        // A low green channel means the red normal image is drawn, not the green pressed one.
        EXPECT_LT(readPixel(30, 20)[1], 128) << "drawn pressed";
        touchEnd(30, 20, 1);
        // Finger 1's lift after the switch-off reaches no listener, so there is neither an ended
        // event nor a click.
        EXPECT_THAT(seen, ::testing::ElementsAre("began")) << "the lift fired";

        // Back on, the next press shows the pressed look and clicks.
        b->setBright(true);
        b->setTouchEnabled(true);
        seen.clear();
        touchBegin(30, 20);
        EXPECT_TRUE(b->isHighlighted());
        stepFrame();
        expectPixel(readPixel(30, 20), kGreen, "pressed again");
        touchEnd(30, 20);
        EXPECT_THAT(seen, ::testing::ElementsAre("began", "ended", "click"));
    }
}

TEST_F(ButtonTest, CapInsetsAreRestrictedToEachTexture) {
    Button* b = Button::create("/ui-test/normal.png");
    b->setCapInsets(Rect(2, 2, 50, 4));  // wider than the 20-point normal image
    // Worked example: insets starting at x 2 and 50 wide exceed the 20-point width, so the
    // horizontal part collapses to 0. The 2 to 6 vertical span fits inside 10, so it is kept.
    EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect(0, 2, 0, 4));
    // No pressed image (size zero): both axes go.
    EXPECT_EQ(b->getCapInsetsPressedRenderer(), Rect(0, 0, 0, 0));
}

TEST_F(ButtonTest, NineSliceModeKeepsItsOwnSizeAndRestoresIgnoreSizeAfter) {
    Button* b = Button::create("/ui-test/normal.png");
    // A new button sizes itself to its image.
    ASSERT_TRUE(b->isIgnoreSize());
    b->setScale9Enabled(true);
    EXPECT_FALSE(b->isIgnoreSize());
    b->setIgnoreSize(true);  // refused in nine-slice mode
    EXPECT_FALSE(b->isIgnoreSize());
    b->setContentSize(Size(60, 30));
    place(b, 32, 24);
    stepFrame();
    EXPECT_EQ(b->getRendererNormal()->getContentSize(), Size(60, 30));
    // The 60×30 button at (32, 24) spans x 2–62 and y 9–39. These two points fall outside a 20×10
    // image there (x 22–42) and are only red if it stretched.
    expectPixel(readPixel(4, 12), kRed, "stretched left");
    expectPixel(readPixel(60, 36), kRed, "stretched right");

    b->setScale9Enabled(false);
    EXPECT_TRUE(b->isIgnoreSize());
    // Leaving nine-slice mode restores ignore-size, so the content size returns to the image's
    // 20×10.
    EXPECT_EQ(b->getContentSize(), Size(20, 10));
}

TEST_F(ButtonTest, PlainButtonsStretchTheirImageToTheirSize) {
    Button* b = Button::create("/ui-test/normal.png");
    b->setIgnoreSize(false);
    b->setContentSize(Size(40, 30));
    place(b, 32, 24);
    stepFrame();
    // 40/20 gives 2 and 30/10 gives 3, and (20, 15) is the centre of the 40×30 box.
    EXPECT_FLOAT_EQ(b->getRendererNormal()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(b->getRendererNormal()->getScaleY(), 3.0f);
    EXPECT_EQ(b->getRendererNormal()->getPosition(), Vec2(20, 15));
}

TEST_F(ButtonTest, ClonesShareTheClickAndCopyImagesAndLooks) {
    Button* model = Button::create("/ui-test/normal.png", "/ui-test/pressed.png");
    model->setPressedActionEnabled(true);
    model->setZoomScale(0.3f);
    int clicks = 0;
    model->addClickEventListener([&clicks](Ref*) { ++clicks; });

    auto* copy = static_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getContentSize(), Size(20, 10));
    EXPECT_TRUE(copy->isPressedActionEnabled());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    // Copies keep swallowing touches, so the tap below reaches only the copy.
    EXPECT_TRUE(copy->isSwallowTouches());
    place(copy, 30, 20);
    stepFrame();
    tap(30, 20);
    // The count lives in the model's listener, so one tap on the copy reaching it shows the
    // callback is shared.
    EXPECT_EQ(clicks, 1);
    touchBegin(30, 20);
    stepFrame();
    expectPixel(readPixel(30, 20), kGreen, "copy pressed");
    touchEnd(30, 20);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
