/*
 * Checks ImageView with textures that the fixture generates in SetUp. Most tests place a view in
 * the scene, step one frame and compare pixels read back from the frame. The others query size,
 * cap insets, texture reloading and clones directly, with no drawing. The four-stripe texture
 * shows plain scaling, and the framed texture shows which parts nine-slice stretches.
 */
#include <gtest/gtest.h>

#include "support/frame_capture.h"
#include "tessel/ui/image_view.h"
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

class ImageViewTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Four upright stripes, 5 points each: red, green, blue, white.
        makeTexture("/ui-test/stripes.png", 20, 10, false, [](int x, int) {
            const Rgba colours[] = {kRed, kGreen, kBlue, kWhite};
            // x runs 0..19, so x / 5 picks index 0..3: columns 0..4 are red and columns 15..19 are
            // white.
            return colours[x / 5];
        });
        // A red frame 5 points wide around a green centre.
        makeTexture("/ui-test/framed.png", 30, 30, false, [](int x, int y) {
            // The border is 5 points wide on every side, which leaves a green centre over 5..24 on
            // both axes.
            const bool border = x < 5 || y < 5 || x >= 25 || y >= 25;
            return border ? kRed : kGreen;
        });
    }
    // A zero anchor makes the position the lower-left corner in scene coordinates. The view is
    // returned so that a call can wrap create().
    ImageView* place(ImageView* view, float x, float y) {
        view->setAnchorPoint(Vec2());
        view->setPosition(Vec2(x, y));
        scene->addChild(view);
        return view;
    }
};

TEST_F(ImageViewTest, WithIgnoreSizeTheViewTakesTheImageSize) {
    ImageView* view = ImageView::create("/ui-test/stripes.png");
    EXPECT_EQ(view->getDescription(), "ImageView");
    EXPECT_EQ(view->getContentSize(), Size(20, 10));
    EXPECT_EQ(view->getRendererSize(), Size(20, 10));
    place(view, 10, 10);
    stepFrame();
    // The view sits at (10, 10) and is 20 x 10, so it covers x 10..29. Pixel 12 lies in the first
    // stripe (10..14), 27 lies in the last (25..29), and 31 is past the right edge.
    expectPixel(readPixel(12, 15), kRed, "first stripe");
    expectPixel(readPixel(27, 15), kWhite, "last stripe");
    expectPixel(readPixel(31, 15), kBlack, "beside the image");
}

TEST_F(ImageViewTest, WithoutIgnoreSizeThePlainImageIsScaledToFill) {
    ImageView* view = place(ImageView::create("/ui-test/stripes.png"), 0, 0);
    view->setIgnoreSize(false);
    // 40 x 20 over a 20 x 10 image gives a scale of 2 on each axis. Each stripe becomes 10 wide
    // (red 0..9, green 10..19, blue 20..29, white 30..39), and y 21 is just above the 20-high
    // image.
    view->setContentSize(Size(40, 20));
    stepFrame();
    testing::saveFramePng("image_view_scaled.png", kWidth, kHeight);
    EXPECT_FLOAT_EQ(view->getRenderer()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(view->getRenderer()->getScaleY(), 2.0f);
    expectPixel(readPixel(4, 18), kRed, "stripe one");
    expectPixel(readPixel(15, 18), kGreen, "stripe two");
    expectPixel(readPixel(25, 2), kBlue, "stripe three");
    expectPixel(readPixel(35, 2), kWhite, "stripe four");
    expectPixel(readPixel(20, 21), kBlack, "above");
}

TEST_F(ImageViewTest, NineSliceKeepsTheCornersAndStretchesTheCentre) {
    ImageView* view = place(ImageView::create("/ui-test/framed.png"), 2, 2);
    view->setScale9Enabled(true);
    // The insets mark the 20 x 20 centre of the 30 x 30 texture. The 5-point corners keep their
    // size and the centre stretches to 50 x 30. At (2, 2) the red frame covers 2..6 and 57..61
    // across, and 2..6 and 37..41 up. Everything between is green.
    view->setCapInsets(Rect(5, 5, 20, 20));
    view->setContentSize(Size(60, 40));
    stepFrame();
    testing::saveFramePng("image_view_nine_slice.png", kWidth, kHeight);
    for (const auto& [x, y] : {std::pair{3, 3}, {4, 30}, {60, 40}, {60, 3}, {30, 40}}) {
        expectPixel(readPixel(x, y), kRed, "frame");
    }
    for (const auto& [x, y] : {std::pair{12, 12}, {30, 20}, {52, 34}}) expectPixel(readPixel(x, y), kGreen, "centre");
}

TEST_F(ImageViewTest, NineSliceRefusesIgnoreSizeAndRestoresItWhenSwitchedOff) {
    ImageView* view = ImageView::create("/ui-test/framed.png");
    ASSERT_TRUE(view->isIgnoreSize());
    view->setScale9Enabled(true);
    // Enabling nine-slice turns ignore-size off. Asking for it again is refused while nine-slice
    // is on, and switching nine-slice off brings back the earlier true.
    EXPECT_FALSE(view->isIgnoreSize());
    view->setIgnoreSize(true);
    EXPECT_FALSE(view->isIgnoreSize());
    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreSize());
}

TEST_F(ImageViewTest, InsetsLargerThanTheImageCollapseOnThatAxis) {
    ImageView* view = ImageView::create("/ui-test/stripes.png");
    view->setScale9Enabled(true);
    // The texture is 20 x 10. An inset width of 30 exceeds 20, so only x and width drop to 0,
    // while y 2 and height 4 stay. In the next call a height of 40 exceeds 10, so only y and
    // height drop to 0.
    view->setCapInsets(Rect(2, 2, 30, 4));
    EXPECT_EQ(view->getCapInsets(), Rect(0, 2, 0, 4));
    view->setCapInsets(Rect(2, 2, 10, 40));
    EXPECT_EQ(view->getCapInsets(), Rect(2, 0, 10, 0));
}

TEST_F(ImageViewTest, TheSameNameIsNotLoadedAgainButAnotherTypeIs) {
    ImageView* view = ImageView::create("/ui-test/stripes.png");
    // The static_cast relies on the renderer being a Scale9Sprite.
    auto* renderer = static_cast<Scale9Sprite*>(view->getRenderer());
    Sprite* first = renderer->getSprite();
    ASSERT_NE(first, nullptr);
    const Rect before = first->getTextureRect();
    // Shrink what is shown: a reload would restore it.
    first->setTextureRect(Rect(0, 0, 3, 3));
    // Same name and same default type: nothing is reloaded, so the shrunk 3 x 3 rect survives.
    view->loadTexture("/ui-test/stripes.png");
    EXPECT_EQ(renderer->getSprite()->getTextureRect(), Rect(0, 0, 3, 3));
    view->loadTexture("/ui-test/stripes.png", static_cast<TextureResType>(5));  // unknown: records, loads nothing
    EXPECT_EQ(view->getResourceType(), static_cast<TextureResType>(5));
    // The recorded type is now the unknown 5, so asking for LOCAL counts as a change and reloads
    // the texture, which restores the full rect.
    view->loadTexture("/ui-test/stripes.png", TextureResType::LOCAL);
    EXPECT_EQ(renderer->getSprite()->getTextureRect(), before);
}

TEST_F(ImageViewTest, ClonesShowTheSameImageTheSameWay) {
    ImageView* view = ImageView::create("/ui-test/framed.png");
    view->setScale9Enabled(true);
    view->setCapInsets(Rect(5, 5, 20, 20));
    view->setContentSize(Size(60, 40));
    // dynamic_cast turns a clone of the wrong class into a failed assertion rather than a bad
    // cast.
    auto* copy = dynamic_cast<ImageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getTextureFile(), "/ui-test/framed.png");
    EXPECT_EQ(copy->getCapInsets(), Rect(5, 5, 20, 20));
    EXPECT_EQ(copy->getContentSize(), Size(60, 40));
}

}  // namespace
}  // namespace ui
}  // namespace tessel
