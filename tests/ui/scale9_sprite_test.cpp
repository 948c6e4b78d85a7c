#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_writer.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/ui/scale9_sprite.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::makeTexture;
using test::Rgba;
using S = Scale9Sprite::Slice;

// Frames of a blank sheet for the geometry tests.
class Scale9GeometryTest : public test::UiTest {
protected:
    SpriteFrame* frame(const Rect& rect, bool rotated, const Vec2& offset, const Size& original) {
        Texture2D* sheet = test::makeSolidTexture("sheet", 128, 128, {255, 255, 255, 255});
        return SpriteFrame::create(sheet, rect, rotated, offset, original);
    }
    static Rect rectOf(Scale9Sprite* s, S slice) {
        Sprite* piece = s->getSlice(slice);
        return piece ? piece->getTextureRect() : Rect(-1, -1, -1, -1);
    }
};

TEST_F(Scale9GeometryTest, ZeroInsetsCutInThirds) {
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(frame(Rect(4, 8, 90, 60), false, Vec2(), Size(90, 60)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(90, 60));
    EXPECT_EQ(s->getSliceList().size(), 9u);
    EXPECT_EQ(rectOf(s, S::TOP_LEFT), Rect(4, 8, 30, 20));
    EXPECT_EQ(rectOf(s, S::TOP), Rect(34, 8, 30, 20));
    EXPECT_EQ(rectOf(s, S::CENTRE), Rect(34, 28, 30, 20));
    EXPECT_EQ(rectOf(s, S::BOTTOM_RIGHT), Rect(64, 48, 30, 20));
    // Creation order: centre, top, bottom, left, right, then the corners.
    EXPECT_EQ(s->getSliceList().at(0), s->getSlice(S::CENTRE));
    EXPECT_EQ(s->getSliceList().at(2), s->getSlice(S::BOTTOM));
    EXPECT_EQ(s->getSliceList().at(8), s->getSlice(S::BOTTOM_RIGHT));
}

TEST_F(Scale9GeometryTest, OversizedInsetsAreClippedWhenEitherAxisFits) {
    // Left column plus centre run past the width; the rows still fit.
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(frame(Rect(0, 0, 90, 60), false, Vec2(), Size(90, 60)),
                                                          Rect(40, 10, 60, 20));
    EXPECT_EQ(rectOf(s, S::CENTRE), Rect(40, 10, 50, 20));
    EXPECT_EQ(s->getSlice(S::RIGHT), nullptr);
    EXPECT_EQ(s->getSlice(S::TOP_RIGHT), nullptr);

    // Both run past: nothing is clipped, and the negative far pieces vanish.
    s = Scale9Sprite::createWithSpriteFrame(frame(Rect(0, 0, 90, 60), false, Vec2(), Size(90, 60)),
                                            Rect(40, 30, 60, 40));
    EXPECT_EQ(rectOf(s, S::CENTRE), Rect(40, 30, 60, 40));
    EXPECT_EQ(s->getSlice(S::BOTTOM), nullptr);
}

TEST_F(Scale9GeometryTest, TrimmedFramesDropPiecesInTheMarginAndShiftTheCentre) {
    // 20 x 40 of trimmed pixels, 10 points right of the middle of a 90 x 60
    // frame: they cover x 45..65 of the untrimmed frame.
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(frame(Rect(100, 0, 20, 40), false, Vec2(10, 0), Size(90, 60)));
    EXPECT_EQ(s->getContentSize(), Size(90, 60));
    EXPECT_EQ(s->getSlice(S::LEFT), nullptr);
    EXPECT_EQ(s->getSlice(S::TOP_LEFT), nullptr);
    // Centre x 30..60 clipped to 45..60; rows 20..40 of 10..50.
    EXPECT_EQ(rectOf(s, S::CENTRE), Rect(100, 10, 15, 20));
    EXPECT_EQ(rectOf(s, S::RIGHT), Rect(115, 10, 5, 20));
    EXPECT_EQ(rectOf(s, S::TOP), Rect(100, 0, 15, 10));

    // The centre's visible pixels stay where they were: its middle moves
    // 7.5 points right of the untrimmed centre's middle.
    s->setPosition(Vec2(45, 30));
    s->setAnchorPoint(Vec2());
    s->refreshSlices();
    EXPECT_EQ(s->getSlice(S::CENTRE)->getPosition(), Vec2(30 + 15 + 7.5f, 20 + 10));
}

TEST_F(Scale9GeometryTest, RotatedFramesTurnThePiecesRectangles) {
    // A 90 x 60 frame stored turned: 60 x 90 in the sheet at (5, 7).
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(frame(Rect(5, 7, 90, 60), true, Vec2(), Size(90, 60)));
    Sprite* topLeft = s->getSlice(S::TOP_LEFT);
    ASSERT_NE(topLeft, nullptr);
    EXPECT_TRUE(topLeft->isTextureRectRotated());
    // (Q.x + H - q.y - q.height, Q.y + q.x) with the piece's own size.
    EXPECT_EQ(rectOf(s, S::TOP_LEFT), Rect(5 + 60 - 0 - 20, 7 + 0, 30, 20));
    EXPECT_EQ(rectOf(s, S::BOTTOM_RIGHT), Rect(5 + 60 - 40 - 20, 7 + 60, 30, 20));
}

TEST_F(Scale9GeometryTest, StretchingScalesTheMiddleAndKeepsTheCorners) {
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(frame(Rect(0, 0, 90, 60), false, Vec2(), Size(90, 60)));
    s->setPreferredSize(Size(150, 100));
    s->refreshSlices();
    EXPECT_EQ(s->getSlice(S::CENTRE)->getScaleX(), 3.0f);
    EXPECT_EQ(s->getSlice(S::CENTRE)->getScaleY(), 3.0f);
    EXPECT_EQ(s->getSlice(S::CENTRE)->getPosition(), Vec2(30 + 45, 20 + 30));
    EXPECT_EQ(s->getSlice(S::TOP_RIGHT)->getPosition(), Vec2(120, 80));
    EXPECT_EQ(s->getSlice(S::TOP_RIGHT)->getScaleX(), 1.0f);
    EXPECT_EQ(s->getSlice(S::LEFT)->getScaleY(), 3.0f);
    EXPECT_EQ(s->getSlice(S::LEFT)->getScaleX(), 1.0f);

    // Below the caps' total the middle collapses (negative scale mirrors it
    // away) while the corners keep their size.
    s->setPreferredSize(Size(40, 30));
    s->refreshSlices();
    EXPECT_LT(s->getSlice(S::CENTRE)->getScaleX(), 0.0f);
    EXPECT_EQ(s->getSlice(S::TOP_LEFT)->getScaleX(), 1.0f);

    // A change of insets keeps the size; a new frame takes its own.
    s->setCapInsets(Rect(10, 10, 70, 40));
    EXPECT_EQ(s->getContentSize(), Size(40, 30));
    s->setSpriteFrame(frame(Rect(0, 0, 12, 16), false, Vec2(), Size(12, 16)));
    EXPECT_EQ(s->getContentSize(), Size(12, 16));
}

TEST_F(Scale9GeometryTest, FlippingKeepsTheVisibleScale) {
    Scale9Sprite* s = Scale9Sprite::create();
    s->setScale(2);
    s->setFlippedX(true);
    EXPECT_EQ(s->getScaleX(), 2.0f);
    EXPECT_EQ(s->Node::getScaleX(), -2.0f);
}

TEST_F(Scale9GeometryTest, ZeroSizeCentreCellsDoNotBreakTheLayout) {
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(frame(Rect(0, 0, 30, 30), false, Vec2(), Size(30, 30)),
                                                          Rect(15, 15, 0, 0));
    s->setPreferredSize(Size(60, 60));
    s->refreshSlices();
    EXPECT_EQ(s->getSlice(S::CENTRE), nullptr);
    EXPECT_EQ(s->getSlice(S::TOP_RIGHT)->getPosition(), Vec2(15, 15));
}

// The whole path through the renderer: a 30 x 30 frame of nine 10 x 10
// blocks in distinct colours, stretched to 60 x 40 with 10-point caps.
class Scale9PixelsTest : public test::UiTest, public ::testing::WithParamInterface<bool> {
protected:
    static Rgba block(int bx, int byDown) {
        return {static_cast<uint8_t>(bx * 120), static_cast<uint8_t>(byDown * 120), 200, 255};
    }
    // The sheet stores the frame upright, or turned a quarter turn (rows of
    // the sheet along the frame's width, columns up its height).
    SpriteFrame* blocksFrame(bool rotated) {
        Texture2D* sheet = makeTexture(rotated ? "turned" : "upright", 30, 30, false, [rotated](int x, int y) {
            const int fx = rotated ? y : x;
            const int fyDown = rotated ? 29 - x : y;
            return block(fx / 10, fyDown / 10);
        });
        sheet->setNearestFiltering();
        return SpriteFrame::create(sheet, Rect(0, 0, 30, 30), rotated, Vec2(), Size(30, 30));
    }
};

TEST_P(Scale9PixelsTest, NinePiecesFillThePreferredSize) {
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(blocksFrame(GetParam()), Rect(10, 10, 10, 10));
    s->setAnchorPoint(Vec2());
    s->setPosition(Vec2(2, 4));
    s->setPreferredSize(Size(60, 40));
    scene->addChild(s);
    stepFrame();

    if (const char* dir = std::getenv("TESSEL_UI_PNG_DIR")) {
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<uint8_t> flipped;
        for (int y = kHeight - 1; y >= 0; --y) {
            flipped.insert(flipped.end(), pixels.begin() + y * kWidth * 4, pixels.begin() + (y + 1) * kWidth * 4);
        }
        tessel::testing::writePng(std::string(dir) + (GetParam() ? "/nine_turned.png" : "/nine.png"), kWidth,
                                  kHeight, 4, flipped);
    }

    // Columns: x 2..12 left caps, 12..52 stretched middle, 52..62 right caps;
    // rows: y 4..14 bottom caps, 14..34 middle, 34..44 top caps.
    const int xs[] = {7, 32, 57};
    const int ys[] = {39, 24, 9};  // top row first, like the blocks
    for (int by = 0; by < 3; ++by) {
        for (int bx = 0; bx < 3; ++bx) {
            expectPixel(readPixel(xs[bx], ys[by]), block(bx, by),
                        "block " + std::to_string(bx) + "," + std::to_string(by));
        }
    }
    // The caps keep their 10 points: the middle starts right after them.
    expectPixel(readPixel(11, 24), block(0, 1), "left cap's last column");
    expectPixel(readPixel(12, 24), block(1, 1), "middle's first column");
    expectPixel(readPixel(1, 24), {0, 0, 0, 0}, "outside");
}

INSTANTIATE_TEST_SUITE_P(UprightAndTurned, Scale9PixelsTest, ::testing::Bool());

}  // namespace
}  // namespace ui
}  // namespace tessel
