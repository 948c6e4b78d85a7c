/*
 * Checks what a LoadingBar shows: its defaults, how the percent is clamped and stored, how plain
 * mode crops the image from the left end or mirrored from the right end, how nine-slice mode
 * stretches to a share of the content length, how it handles ignore-size, and what a clone copies.
 * SetUp paints a 20 x 10 texture of four 5-point colour stripes, so a pixel read at a known screen
 * point shows which part of the image a cut keeps. bar() lays a 40 x 10 bar out over one frame,
 * then sets the percent and steps again, so each pixel read sees the bar drawn at that percent.
 */
#include <gtest/gtest.h>

#include "support/frame_capture.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/loading_bar.h"
#include "tessel/ui/scale9_sprite.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::makeTexture;
using test::Rgba;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

class LoadingBarTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Four upright stripes, 5 points each: red, green, blue, white.
        makeTexture("/ui-test/bar.png", 20, 10, false, [](int x, int) {
            const Rgba colours[] = {kRed, kGreen, kBlue, kWhite};
            // Integer division maps columns 0–4 to red, 5–9 to green, 10–14 to blue and 15–19 to
            // white; x only runs to 19, so the index stays within the four entries.
            return colours[x / 5];
        });
    }
    // A bar 40 x 10 at (10, 20), its image scaled by two.
    LoadingBar* bar(int direction, float percent) {
        LoadingBar* b = LoadingBar::create("/ui-test/bar.png");
        b->setDirection(direction);
        b->setIgnoreSize(false);
        b->setContentSize(Size(40, 10));
        b->setAnchorPoint(Vec2());
        b->setPosition(Vec2(10, 20));
        scene->addChild(b);
        // This first frame fits the bar to its 40 x 10 content before any percent is set; the
        // frame after setPercent draws the cut.
        stepFrame();
        b->setPercent(percent);
        stepFrame();
        return b;
    }
};

TEST_F(LoadingBarTest, ANewBarIsFullFillingFromTheLeftInPlainMode) {
    LoadingBar* b = LoadingBar::create();
    EXPECT_EQ(b->getDescription(), "LoadingBar");
    EXPECT_FLOAT_EQ(b->getPercent(), 100.0f);
    EXPECT_EQ(b->getDirection(), 0);
    EXPECT_FALSE(b->isScale9Enabled());
    EXPECT_FALSE(b->isTouchEnabled());
}

TEST_F(LoadingBarTest, PercentIsClampedAndTheSameValueChangesNothing) {
    LoadingBar* b = LoadingBar::create("/ui-test/bar.png");
    b->setPercent(120);
    EXPECT_FLOAT_EQ(b->getPercent(), 100.0f);
    b->setPercent(-5);
    EXPECT_FLOAT_EQ(b->getPercent(), 0.0f);
    b->setPercent(50);
    Sprite* image = static_cast<Scale9Sprite*>(b->getRenderer())->getSprite();
    // Half of the 20-point-wide texture: the texture rect is cut to 10 points.
    EXPECT_FLOAT_EQ(image->getTextureRect().size.width, 10.0f);
    image->setTextureRect(Rect(0, 0, 3, 10));
    // An unchanged percent returns early, so the hand-set 3-point rect survives; any other value
    // would recompute the rect.
    b->setPercent(50);  // unchanged: not shown again
    EXPECT_FLOAT_EQ(image->getTextureRect().size.width, 3.0f);
}

TEST_F(LoadingBarTest, APercentGivenAsAWholeNumberIsAPercent) {
    // The percent as written, whole or not, and after a texture type.
    LoadingBar* bars[] = {
        LoadingBar::create("/ui-test/bar.png", 50.0f),
        LoadingBar::create("/ui-test/bar.png", 50),
        LoadingBar::create("/ui-test/bar.png", LoadingBar::TextureResType::LOCAL, 50),
    };
    for (LoadingBar* b : bars) {
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->getPercent(), 50.0f);
        // The renderer size stays the full 20 x 10 texture even though the texture rect is cut to
        // 10 points.
        EXPECT_EQ(b->getRendererSize(), Size(20, 10));
        EXPECT_EQ(b->getResourceType(), TextureResType::LOCAL);
        Sprite* image = static_cast<Scale9Sprite*>(b->getRenderer())->getSprite();
        ASSERT_NE(image, nullptr);
        EXPECT_FLOAT_EQ(image->getTextureRect().size.width, 10.0f);
    }
}

TEST_F(LoadingBarTest, PlainModeCutsTheImageFromTheLeftEnd) {
    bar(0, 25);
    testing::saveFramePng("loading_bar_left_25.png", kWidth, kHeight);
    // The left quarter of the image (the red stripe) at twice its size.
    expectPixel(readPixel(11, 25), kRed, "start");
    // A quarter of 20 texture points is 5, the red stripe; doubled by the 40/20 fit it covers
    // screen x 10 to 20, so x 17 is red and x 21 is past the cut.
    expectPixel(readPixel(17, 25), kRed, "end of the cut");
    expectPixel(readPixel(21, 25), kBlack, "past the cut");
    expectPixel(readPixel(45, 25), kBlack, "far end");
}

TEST_F(LoadingBarTest, DirectionRightShowsTheSameQuarterMirroredAtTheRightEnd) {
    LoadingBar* b = bar(1, 25);
    testing::saveFramePng("loading_bar_right_25.png", kWidth, kHeight);
    // Mirrored, the red quarter fills screen x 40 to 50, so x 39 lies just before it.
    expectPixel(readPixel(48, 25), kRed, "right end");
    expectPixel(readPixel(43, 25), kRed, "start of the cut");
    expectPixel(readPixel(39, 25), kBlack, "before the cut");
    expectPixel(readPixel(12, 25), kBlack, "left end");
    // At three quarters the mirrored image runs green, red from the left.
    b->setPercent(75);
    stepFrame();
    testing::saveFramePng("loading_bar_right_75.png", kWidth, kHeight);
    // At 75 percent the cut keeps texture x 0 to 15, which is red, green and blue. Drawn 30 points
    // wide and mirrored over x 20 to 50, blue lands on 20–30, green on 30–40 and red on 40–50, and
    // x 18 is still unfilled.
    expectPixel(readPixel(22, 25), kBlue, "mirrored third stripe");
    expectPixel(readPixel(32, 25), kGreen, "mirrored second stripe");
    expectPixel(readPixel(45, 25), kRed, "mirrored first stripe");
    expectPixel(readPixel(18, 25), kBlack, "not yet filled");
}

TEST_F(LoadingBarTest, NineSliceModeStretchesToThePercentOfTheLength) {
    LoadingBar* b = LoadingBar::create("/ui-test/bar.png");
    b->setScale9Enabled(true);
    b->setContentSize(Size(40, 10));
    b->setAnchorPoint(Vec2());
    b->setPosition(Vec2(10, 20));
    scene->addChild(b);
    stepFrame();
    b->setPercent(25);
    stepFrame();
    testing::saveFramePng("loading_bar_nine_slice_25.png", kWidth, kHeight);
    auto* renderer = static_cast<Scale9Sprite*>(b->getRenderer());
    // The total length is the content width; 25 percent of 40 makes the preferred size 10 wide at
    // the full 10 height.
    EXPECT_FLOAT_EQ(b->getTotalLength(), 40.0f);
    EXPECT_EQ(renderer->getPreferredSize(), Size(10, 10));
    // Nine-slice stretching does not put one stripe at a known point, so this only checks that
    // something is drawn.
    EXPECT_NE(readPixel(11, 25), kBlack);
    expectPixel(readPixel(21, 25), kBlack, "past a quarter");

    // From the right end the quarter sits at the far end.
    b->setDirection(1);
    stepFrame();
    EXPECT_NE(readPixel(48, 25), kBlack);
    expectPixel(readPixel(38, 25), kBlack, "before the quarter");
}

TEST_F(LoadingBarTest, NineSliceRefusesIgnoreSizeAndRestoresIt) {
    LoadingBar* b = LoadingBar::create("/ui-test/bar.png");
    ASSERT_TRUE(b->isIgnoreSize());
    b->setScale9Enabled(true);
    // Turning nine-slice on clears ignore-size and blocks setting it again; turning nine-slice off
    // restores the earlier true.
    EXPECT_FALSE(b->isIgnoreSize());
    b->setIgnoreSize(true);
    EXPECT_FALSE(b->isIgnoreSize());
    b->setScale9Enabled(false);
    EXPECT_TRUE(b->isIgnoreSize());
}

TEST_F(LoadingBarTest, ADisabledBarLooksLikeAnEnabledOne) {
    LoadingBar* b = bar(0, 100);
    const Rgba before = readPixel(30, 25);
    b->setBright(false);
    b->setEnabled(false);
    stepFrame();
    // Dimming or disabling leaves every drawn pixel unchanged.
    EXPECT_EQ(readPixel(30, 25), before);
}

TEST_F(LoadingBarTest, UnknownDirectionsAreKeptButPlaceNothing) {
    LoadingBar* b = bar(0, 50);
    Node* renderer = b->getRenderer();
    b->setDirection(2);
    EXPECT_EQ(b->getDirection(), 2);
    renderer->setPosition(7, 7);
    b->setContentSize(Size(30, 10));
    stepFrame();
    // The hand-set position survives the resize, which shows the bar places its renderer for none
    // of the other directions when the direction is 2.
    EXPECT_EQ(renderer->getPosition(), Vec2(7, 7));
}

TEST_F(LoadingBarTest, APercentSetBeforeTheFirstFittingIsShownByIt) {
    LoadingBar* b = LoadingBar::create("/ui-test/bar.png");
    b->setIgnoreSize(false);
    b->setContentSize(Size(0, 0));
    b->setAnchorPoint(Vec2());
    b->setPosition(Vec2(10, 20));
    scene->addChild(b);
    stepFrame();
    // With zero content the length is 0, so a percent has nothing to cut yet.
    ASSERT_FLOAT_EQ(b->getTotalLength(), 0.0f);
    b->setPercent(25);  // no length yet: only stored
    b->setContentSize(Size(40, 10));
    stepFrame();
    // Once the width is 40, the stored 25 percent gives a 10-point red fill over x 10 to 20, so x
    // 25 is black.
    expectPixel(readPixel(15, 25), kRed, "quarter");
    expectPixel(readPixel(25, 25), kBlack, "past the quarter");
}

TEST_F(LoadingBarTest, ClonesKeepImagePercentAndDirection) {
    LoadingBar* b = LoadingBar::create("/ui-test/bar.png");
    b->setDirection(1);
    b->setPercent(30);
    auto* copy = dynamic_cast<LoadingBar*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTextureFile(), "/ui-test/bar.png");
    EXPECT_FLOAT_EQ(copy->getPercent(), 30.0f);
    EXPECT_EQ(copy->getDirection(), 1);
    // The copied renderer is anchored at its right end, matching the copied direction 1.
    EXPECT_EQ(copy->getRenderer()->getAnchorPoint(), Vec2(1.0f, 0.5f));
}

}  // namespace
}  // namespace ui
}  // namespace tessel
