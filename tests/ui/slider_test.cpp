/*
 * Tests of the Slider widget, driven by simulated touches and checked through its percent, its
 * renderers' geometry and sampled framebuffer pixels. The fixture registers small solid-colour
 * textures, and its slider() helper builds a 50 x 4 slider from them at (5, 20), adds it to the
 * scene and steps one frame before handing it back. Listeners push each event or percent they see
 * into local vectors, so a test can check which inputs changed the percent and in what order. A
 * percent maps to a ball x of percent / 100 × 50 from the slider's left edge at screen x 5.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/frame_capture.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/scale9_sprite.h"
#include "tessel/ui/slider.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAre;
using test::makeSolidTexture;
using test::Rgba;

// The bar texture is red and the progress texture green, so a sampled pixel shows which of the two
// covers that point.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlack{0, 0, 0, 255};

class SliderTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Bar and progress are 25 x 4, half the slider's width of 50, which gives them the
        // horizontal scale of two.
        makeSolidTexture("/ui-test/bar.png", 25, 4, kRed);
        makeSolidTexture("/ui-test/progress.png", 25, 4, kGreen);
        makeSolidTexture("/ui-test/ball.png", 4, 4, Rgba{255, 255, 255, 255});
        makeSolidTexture("/ui-test/ball-pressed.png", 4, 4, Rgba{0, 0, 255, 255});
    }
    // A slider 50 x 4 from (5, 20), its images scaled by two across.
    Slider* slider(bool withBall = true) {
        Slider* s = Slider::create();
        s->loadBarTexture("/ui-test/bar.png");
        s->loadProgressBarTexture("/ui-test/progress.png");
        if (withBall) s->loadBallNormalTexture("/ui-test/ball.png");
        // Ignore size is turned off so that the 50 x 4 content size below holds; with it on, the
        // bar's length is the image's 25.
        s->setIgnoreSize(false);
        s->setContentSize(Size(50, 4));
        s->setAnchorPoint(Vec2());
        s->setPosition(Vec2(5, 20));
        scene->addChild(s);
        stepFrame();
        return s;
    }
};

TEST_F(SliderTest, PercentIsClampedWithoutEvents) {
    Slider* s = slider();
    int events = 0;
    s->addEventListener([&](Ref*, Slider::EventType) { ++events; });
    // Code-set percents are clamped to 0..100, so 150 gives 100 and -3 gives 0, and no slider
    // event is counted.
    s->setPercent(150);
    EXPECT_EQ(s->getPercent(), 100);
    s->setPercent(-3);
    EXPECT_EQ(s->getPercent(), 0);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(s->getDescription(), "Slider");
}

TEST_F(SliderTest, OnlyTheBallTakesATouchWhichSetsThePercentAtOnce) {
    Slider* s = slider();
    s->setPercent(50);  // ball centred at x 25 of the slider: 30 on screen
    std::vector<int> percents;
    s->addEventListener([&](Ref*, Slider::EventType) { percents.push_back(s->getPercent()); });
    touchBegin(45, 22);  // on the bar, away from the ball
    touchEnd(45, 22);
    EXPECT_TRUE(percents.empty());
    // The ball's right edge: the percent follows the touch point.
    touchBegin(31.9f, 22);
    touchEnd(31.9f, 22);
    // 31.9 on screen is 26.9 along the 50-wide slider, 53.8 percent, kept as 53; the ball is then
    // placed at 53 percent of 50, 26.5.
    EXPECT_THAT(percents, ElementsAre(53));
    EXPECT_FLOAT_EQ(s->getSlidBallRenderer()->getPositionX(), 26.5f);
}

TEST_F(SliderTest, TouchPositionsTruncateToWholePercents) {
    Slider* s = slider();
    s->setPercent(30);  // ball at 15, screen 20
    touchBegin(19.95f, 21);  // 14.95 of 50: 29.9 percent
    // 29.9 is truncated to 29 rather than rounded to 30, and the ball moves to 29 percent of 50,
    // 14.5, not to the touch's 14.95.
    EXPECT_EQ(s->getPercent(), 29);
    EXPECT_FLOAT_EQ(s->getSlidBallRenderer()->getPositionX(), 14.5f);
    touchEnd(19.95f, 21);
}

TEST_F(SliderTest, DraggingClampsAtBothEndsAndFollowsTheFingerAnywhere) {
    Slider* s = slider();
    std::vector<std::string> seen;
    s->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        seen.push_back(type == Widget::TouchEventType::ENDED ? "ended" : type == Widget::TouchEventType::MOVED
                                                                              ? "moved"
                                                                              : "other");
    });
    s->addClickEventListener([&](Ref*) { seen.push_back("click"); });
    touchBegin(5, 21);  // the ball at percent 0
    touchMove(63, 45);  // far right and far above
    // x 63 is 58 past the left edge, 116 percent, clamped to 100; x 0 is 5 before it and is
    // clamped to 0.
    EXPECT_EQ(s->getPercent(), 100);
    touchMove(0, 45);
    EXPECT_EQ(s->getPercent(), 0);
    touchMove(40.25f, 45);
    // 40.25 is 35.25 along 50, 70.5 percent, truncated to 70.
    EXPECT_EQ(s->getPercent(), 70);
    touchEnd(40.25f, 45);
    // The three moves leave no "moved" entry; the press records as "other", and the click listener
    // runs after the touch listener's "ended".
    EXPECT_THAT(seen, ElementsAre("other", "ended", "click"));
}

TEST_F(SliderTest, WithoutABallImageOnlyTheBallPointItselfHits) {
    Slider* s = slider(false);
    s->setPercent(0);
    // With no ball image the ball has no area: at percent 0 it sits at x 5, so only that point
    // hits and half a point to the right misses.
    EXPECT_TRUE(s->hitTest(Vec2(5, 22)));
    EXPECT_FALSE(s->hitTest(Vec2(5.5f, 22)));
}

TEST_F(SliderTest, PlainProgressBarIsCutAndNineSliceIsStretched) {
    Slider* s = slider();
    s->setPercent(30);
    stepFrame();
    testing::saveFramePng("slider_plain_30.png", kWidth, kHeight);
    Sprite* progress = s->getProgressBarRenderer()->getSprite();
    // The plain progress sprite shows the left 30 percent of its 25-wide texture, 7.5, which the
    // scale of two turns into screen x 5 to 20.
    EXPECT_FLOAT_EQ(progress->getTextureRect().size.width, 7.5f);
    expectPixel(readPixel(8, 21), kGreen, "progress");
    expectPixel(readPixel(30, 21), kRed, "bar beyond the progress");

    s->setScale9Enabled(true);
    s->setPercent(30);
    stepFrame();
    testing::saveFramePng("slider_nine_slice_30.png", kWidth, kHeight);
    // With nine-slice the progress is resized instead of cut: 30 percent of the 50-point bar is
    // 15, at the full height of 4.
    EXPECT_FLOAT_EQ(s->getProgressBarRenderer()->getPreferredSize().width, 15.0f);
    EXPECT_FLOAT_EQ(s->getProgressBarRenderer()->getPreferredSize().height, 4.0f);
    expectPixel(readPixel(8, 21), kGreen, "stretched progress");
    expectPixel(readPixel(30, 21), kRed, "bar");
}

TEST_F(SliderTest, PressedBallLooks) {
    Slider* s = slider();
    touchBegin(5, 21);
    // Without a pressed image the held ball grows to 1.1 and returns to 1 on release.
    EXPECT_FLOAT_EQ(s->getSlidBallNormalRenderer()->getScaleX(), 1.1f);
    touchEnd(5, 21);
    EXPECT_FLOAT_EQ(s->getSlidBallNormalRenderer()->getScaleX(), 1.0f);

    s->loadBallPressedTexture("/ui-test/ball-pressed.png");
    touchBegin(5, 21);
    // Once a pressed image exists, a press hides the normal ball and shows the pressed one instead
    // of scaling.
    EXPECT_FALSE(s->getSlidBallNormalRenderer()->isVisible());
    EXPECT_TRUE(s->getSlidBallPressedRenderer()->isVisible());
    touchEnd(5, 21);

    s->setBright(false);
    // A slider that is not bright draws its normal ball with the gray program and hides the
    // pressed ball.
    EXPECT_EQ(s->getSlidBallNormalRenderer()->getGLProgramState(), Widget::getGrayProgramState());
    EXPECT_FALSE(s->getSlidBallPressedRenderer()->isVisible());
}

TEST_F(SliderTest, NineSliceTogglesIgnoreSizeAndClonesDropCapInsets) {
    Slider* s = Slider::create();
    s->loadBarTexture("/ui-test/bar.png");
    // A slider with no set size ignores size; nine-slice turns that off, and turning nine-slice
    // off turns it back on.
    ASSERT_TRUE(s->isIgnoreSize());
    s->setScale9Enabled(true);
    EXPECT_FALSE(s->isIgnoreSize());
    s->setCapInsets(Rect(2, 1, 20, 2));
    s->setPercent(40);
    auto* copy = dynamic_cast<Slider*>(s->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getPercent(), 40);
    // The copy keeps nine-slice and the percent, but its bar cap insets read as an empty
    // rectangle.
    EXPECT_EQ(copy->getCapInsetsBarRenderer(), Rect());
    s->setScale9Enabled(false);
    EXPECT_TRUE(s->isIgnoreSize());
}

TEST_F(SliderTest, WithIgnoreSizeTheBarLengthIsTheBarImageWidth) {
    Slider* s = Slider::create();
    s->loadBarTexture("/ui-test/bar.png");
    scene->addChild(s);
    stepFrame();
    // Ignore size is left on here, so the bar length is the bar image's own width, 25.
    EXPECT_FLOAT_EQ(s->getBarLength(), 25.0f);
}


TEST_F(SliderTest, ASliderThatLetsGoOfItsTouchAtItsBeganReportsNoChange) {
    // A tutorial overlay closed by the first touch, with the game keeping
    // it or not; beside it a slider that stays.
    struct Case {
        const char* name;
        std::function<void(Slider*)> atBegan;
        bool kept;
        std::vector<int> percents;
    };
    // Only the slider that stays reports percents: 48 at the press on x 29 (24 of 50) and 50 after
    // the move to x 30 (25 of 50); the other cases act on the slider at BEGAN and expect nothing.
    const Case cases[] = {
        {"Stays", [](Slider*) {}, false, {48, 50}},
        {"TakenOutAndKept", [](Slider* s) { s->removeFromParent(); }, true, {}},
        {"TakenOutAndLetGo", [](Slider* s) { s->removeFromParent(); }, false, {}},
        {"TouchTurnedOff", [](Slider* s) { s->setTouchEnabled(false); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slider* s = slider();
        s->setPercent(50);  // the ball centred at 30 on screen
        // The retain keeps a removed slider alive so its percent can still be read; the release
        // below balances it.
        if (c.kept) s->retain();
        std::vector<int> percents;
        s->addEventListener([&percents](Ref* sender, Slider::EventType) {
            percents.push_back(static_cast<Slider*>(sender)->getPercent());
        });
        // c is captured by reference, which holds because the touches that call this run within
        // the same loop pass.
        s->addTouchEventListener([&c](Ref* sender, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::BEGAN) c.atBegan(static_cast<Slider*>(sender));
        });
        touchBegin(29, 21);  // on the ball, at 48 percent
        touchMove(30, 21);
        touchEnd(30, 21);
        EXPECT_EQ(percents, c.percents);
        if (c.kept) {
            // The kept slider was taken out at BEGAN and still holds 50, so the press at 48
            // percent was never applied.
            EXPECT_EQ(s->getPercent(), 50);
            s->release();
        }
        // A frame and an emptied scene give each case a fresh slider with nothing left from the
        // last one.
        stepFrame();
        scene->removeAllChildren();
    }
}

}  // namespace
}  // namespace ui
}  // namespace tessel
