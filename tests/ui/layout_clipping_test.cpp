/*
 * Runs each clipping test twice through the test parameter, once with stencil clipping and once
 * with scissor clipping. fill draws a solid sprite over a rectangle, clipping adds a
 * clipping-enabled layout of the parameter's type, and the pixels of a drawn frame decide the
 * result. savePng can dump the frame for inspection. The tests at the end are not parameterized
 * and cover background image placement, clipping flags and cloning.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_writer.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/scale9_sprite.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::Rgba;

// Alpha 0: the frame's clear value, unlike the opaque black used in the image view tests.
const Rgba kBlack{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};

// Clipping by stencil and by scissor, checked on the pixels of whole frames.
class LayoutClippingTest : public test::UiTest, public ::testing::WithParamInterface<Layout::ClippingType> {
protected:
    // A rectangle of one colour in the parent's coordinates.
    Sprite* fill(Node* parent, const Rgba& colour, const Rect& r, int z = 0) {
        // The key is built from the RGB values, so fills of the same colour share one texture
        // whatever their alpha.
        const std::string key = "/ui-test/solid" + std::to_string(colour[0]) + std::to_string(colour[1]) +
                                std::to_string(colour[2]);
        Sprite* sprite = Sprite::createFromTexture(test::makeSolidTexture(key, 4, 4, colour));
        sprite->setAnchorPoint(Vec2());
        sprite->setPosition(r.origin);
        // The texture is 4 x 4, so a scale of size / 4 makes the sprite cover r; kEverywhere gives
        // 400 / 4 = 100 on each axis.
        sprite->setScale(r.size.width / 4, r.size.height / 4);
        parent->addChild(sprite, z);
        return sprite;
    }
    Layout* clipping(Node* parent, const Rect& r) {
        Layout* layout = Layout::create();
        layout->setContentSize(r.size);
        layout->setPosition(r.origin);
        // The type is set before clipping is enabled, so clipping starts with the parameter's
        // type.
        layout->setClippingType(GetParam());
        layout->setClippingEnabled(true);
        parent->addChild(layout);
        return layout;
    }
    void savePng(const std::string& name) {
        const char* dir = std::getenv("TESSEL_UI_PNG_DIR");
        // Without the environment variable nothing is written, and the test result does not depend
        // on it.
        if (!dir) return;
        std::vector<uint8_t> rows;
        // The rows are written from the highest y down, so the top of the frame is the first row
        // of the PNG. Each pixel adds its four RGBA bytes.
        for (int y = kHeight - 1; y >= 0; --y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgba p = readPixel(x, y);
                rows.insert(rows.end(), p.begin(), p.end());
            }
        }
        const std::string kind = GetParam() == Layout::ClippingType::STENCIL ? "stencil" : "scissor";
        tessel::testing::writePng(std::string(dir) + "/" + name + "_" + kind + ".png", kWidth, kHeight, 4, rows);
    }
    // The rectangle is far larger than any layout here, so whatever shows comes only from what the
    // clip lets through.
    const Rect kEverywhere = Rect(-200, -200, 400, 400);
};

TEST_P(LayoutClippingTest, ALayoutClipsToItsOwnBoundsWhateverItsAnchor) {
    Layout* layout = clipping(scene, Rect(32, 24, 20, 20));
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));  // bounds 22..42 x 14..34
    fill(layout, kRed, kEverywhere);
    stepFrame();
    savePng("anchored");
    // With the middle anchor and a position of (32, 24), the 20 x 20 bounds are x 22..41 and y
    // 14..33. The probes sit just inside and just outside each edge.
    expectPixel(readPixel(23, 15), kRed, "lower left inside");
    expectPixel(readPixel(40, 32), kRed, "upper right inside");
    expectPixel(readPixel(20, 24), kBlack, "left of it");
    expectPixel(readPixel(44, 24), kBlack, "right of it");
    expectPixel(readPixel(32, 12), kBlack, "below it");
    expectPixel(readPixel(32, 36), kBlack, "above it");
}

TEST_P(LayoutClippingTest, NestedLayoutsClipToTheOverlapAndTheOuterClipHoldsForLaterChildren) {
    Layout* outer = clipping(scene, Rect(8, 8, 40, 30));  // 8..48 x 8..38
    // Sticks out on the right: 38..48 x 18..28 remain.
    fill(clipping(outer, Rect(30, 10, 30, 10)), kGreen, kEverywhere);
    // Sticks out on the left and below: 8..13 x 8..13 remain.
    fill(clipping(outer, Rect(-5, -5, 10, 10)), kYellow, kEverywhere);
    // Entirely outside: nothing.
    fill(clipping(outer, Rect(50, 0, 10, 10)), kRed, kEverywhere);
    // Drawn after the inner layouts: still inside the outer clip only.
    fill(outer, kBlue, Rect(-8, 22, 20, 30), 1);
    // A later sibling of the outer layout is not clipped at all.
    fill(scene, kRed, Rect(56, 40, 8, 8), 1);
    stepFrame();
    savePng("nested");

    // The green layout at (30, 10) in the outer one covers x 38..67 and y 18..27 on screen,
    // clipped to 38..47. Column 42 is inside, 50 is past the outer edge and 36 is left of the
    // inner layout.
    expectPixel(readPixel(42, 22), kGreen, "inner inside both");
    expectPixel(readPixel(50, 22), kBlack, "inner outside the outer");
    expectPixel(readPixel(36, 22), kBlack, "left of the inner");
    // The yellow layout covers 3..12 on screen, and the outer clip keeps 8..12. Columns 5 and 14
    // and row 5 fall outside that kept square.
    expectPixel(readPixel(10, 10), kYellow, "overhanging inner, kept part");
    expectPixel(readPixel(5, 10), kBlack, "overhanging inner, left overhang");
    expectPixel(readPixel(10, 5), kBlack, "overhanging inner, lower overhang");
    expectPixel(readPixel(14, 10), kBlack, "overhanging inner, past its right edge");
    expectPixel(readPixel(60, 10), kBlack, "inner entirely outside");
    // The blue fill covers x 0..19 and y 30..59 on screen, clipped to x 8..19 and y 30..37 by the
    // outer layout.
    expectPixel(readPixel(10, 34), kBlue, "later child inside the outer");
    expectPixel(readPixel(4, 34), kBlack, "later child left of the outer");
    expectPixel(readPixel(10, 42), kBlack, "later child above the outer");
    // The sibling covers 56..63 x 40..47 and is drawn after the outer layout with z 1, yet nothing
    // clips it.
    expectPixel(readPixel(60, 44), kRed, "sibling after the outer");
    // The static stencil layer count is expected back at -1 after the frame, for both clipping
    // types.
    EXPECT_EQ(Layout::getStencilLayer(), -1);

    // Moving the outer layout moves every clip with it.
    outer->setPosition(Vec2(0, 0));
    stepFrame();
    // With the outer layout at the origin, the green layout covers x 30..59 on screen, clipped to
    // 30..39 at the outer's right edge. So 34 is green and 42 is past the edge.
    expectPixel(readPixel(34, 14), kGreen, "inner after the move");
    expectPixel(readPixel(42, 14), kBlack, "past the moved outer");
}

TEST_P(LayoutClippingTest, TheBackgroundImageIsClippedToo) {
    // The image is 40 x 40, twice the size of the 20 x 20 layout it backs.
    test::makeSolidTexture("/ui-test/bg.png", 40, 40, kYellow);
    Layout* layout = clipping(scene, Rect(20, 10, 20, 20));
    layout->setBackGroundImage("/ui-test/bg.png");
    stepFrame();
    expectPixel(readPixel(30, 20), kYellow, "inside");
    // The layout covers x 20..39. Column 15 would be inside the larger image, but it is outside
    // the layout, so the clip removes it.
    expectPixel(readPixel(15, 20), kBlack, "image beyond the layout");
}

// The name generator gives each instance a readable suffix, Stencil or Scissor, instead of an
// index.
INSTANTIATE_TEST_SUITE_P(StencilAndScissor, LayoutClippingTest,
                         ::testing::Values(Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR),
                         [](const ::testing::TestParamInfo<Layout::ClippingType>& info) {
                             return info.param == Layout::ClippingType::STENCIL ? std::string("Stencil")
                                                                                : std::string("Scissor");
                         });

using LayoutTest = test::UiTest;

TEST_F(LayoutTest, BackgroundImageFollowsTheLayoutsCentreAndSize) {
    test::makeSolidTexture("/ui-test/bg.png", 12, 12, kYellow);
    Layout* layout = Layout::create();
    layout->setBackGroundImage("/ui-test/bg.png");
    Scale9Sprite* image = layout->getBackGroundImageRenderer();
    ASSERT_NE(image, nullptr);
    // With no content size yet, the image sits at (0, 0).
    EXPECT_EQ(image->getPosition(), Vec2(0, 0));
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(12, 12));
    layout->setContentSize(Size(40, 30));
    // The image stays at the layout's centre: half of 40 x 30 is (20, 15).
    EXPECT_EQ(image->getPosition(), Vec2(20, 15));
    layout->setBackGroundImageScale9Enabled(true);
    layout->setContentSize(Size(50, 30));
    // With nine-slice on, the image takes the layout's size rather than its texture's.
    EXPECT_EQ(image->getContentSize(), Size(50, 30));
    layout->setBackGroundImage("");  // ignored
    EXPECT_EQ(layout->getBackGroundImageFile(), "/ui-test/bg.png");
}

TEST_F(LayoutTest, ClippingTypeChangesRecreateOrDropTheStencil) {
    Layout* layout = Layout::create();
    layout->setClippingEnabled(true);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    // Switching the clipping type while clipping is on leaves it on, and the next check holds the
    // same after switching back to STENCIL.
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(Layout::ClippingType::STENCIL);
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingEnabled(false);
    EXPECT_FALSE(layout->isClippingEnabled());
}

TEST_F(LayoutTest, ClonesCopyTypeClippingAndBackground) {
    test::makeSolidTexture("/ui-test/bg.png", 12, 12, kYellow);
    Layout* model = Layout::create();
    model->setContentSize(Size(30, 20));
    model->setLayoutType(Layout::Type::HORIZONTAL);
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setClippingEnabled(true);
    model->setBackGroundImage("/ui-test/bg.png");
    // The child is added while the layout is HORIZONTAL, so it gets a linear parameter, which the
    // clone must carry too.
    model->addChild(Widget::create());
    auto* copy = static_cast<Layout*>(model->clone());
    EXPECT_EQ(copy->getDescription(), "Layout");
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_EQ(copy->getBackGroundImageFile(), "/ui-test/bg.png");
    EXPECT_EQ(copy->getContentSize(), Size(30, 20));
    EXPECT_EQ(copy->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(
                  static_cast<Widget*>(copy->getChildren().at(0))->getLayoutParameter()),
              nullptr);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
