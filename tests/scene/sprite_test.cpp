/*
 * Tests how a sprite turns its texture, rectangle and frame into quad corners: texture coordinates
 * as fractions of the texture size with v growing downwards, and vertex positions in points.
 * Further cases show how flipping, rotated frames, trimmed frames and a content scale of 2 change
 * those corners. Other tests cover the shared white texture, null and missing inputs, how
 * premultiplied textures change blending and the way opacity reaches vertex colours. A last test
 * shows how culling keeps off-window sprites out of the render queue. Every texture is a solid
 * white one made by the shared test support and cached under a key.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "sprite_test_support.h"
#include "support/content_scale_override.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame.h"

namespace tessel {
namespace {

using test::makeSolidTexture;

// Opaque white RGBA, the pixel colour that every texture in these tests is filled with.
const std::array<uint8_t, 4> kWhite{255, 255, 255, 255};

// The four texture coordinates of a sprite's quad, copied out so that a test can compare them
// again after each change.
struct Corners {
    TexCoord bl, br, tl, tr;
};

Corners texCoords(const Sprite* sprite) {
    const SpriteQuad& q = sprite->getQuad();
    return {q.bl.texCoord, q.br.texCoord, q.tl.texCoord, q.tr.texCoord};
}

// The corner name goes into the failure message, because one test checks several corners in a row.
void expectCoord(const TexCoord& actual, float u, float v, const char* corner) {
    EXPECT_FLOAT_EQ(actual.u, u) << corner;
    EXPECT_FLOAT_EQ(actual.v, v) << corner;
}

class SpriteBasicsTest : public test::SpriteTest {};

TEST_F(SpriteBasicsTest, APlainSpriteShowsTheSharedWhiteTexture) {
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    Texture2D* white = director()->getTextureCache()->findTexture(Sprite::WHITE_TEXTURE_KEY);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(sprite->getTexture(), white);
    // The shared white texture is 2 pixels wide, yet a plain sprite still has an empty rectangle
    // and an empty content size.
    EXPECT_EQ(white->getPixelWidth(), 2);
    EXPECT_EQ(sprite->getTextureRect(), Rect());
    EXPECT_EQ(sprite->getContentSize(), Size());
    // Not premultiplied: straight alpha and colours left as they are.
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::STRAIGHT_ALPHA);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(Sprite::create()->getTexture(), white);

    // Each factory returns null instead of a sprite when its texture, frame, frame name or file
    // cannot be found.
    EXPECT_EQ(Sprite::createFromTexture(nullptr), nullptr);
    EXPECT_EQ(Sprite::createFromFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createFromFrameName("nowhere"), nullptr);
    EXPECT_EQ(Sprite::create("missing-file.png"), nullptr);
}

TEST_F(SpriteBasicsTest, TextureRectanglesGiveCoordinatesAndPositions) {
    Texture2D* texture = makeSolidTexture("sheet", 256, 256, kWhite);
    ASSERT_NE(texture, nullptr);
    Sprite* sprite = Sprite::createFromTexture(texture, Rect(10, 20, 30, 40));
    ASSERT_NE(sprite, nullptr);
    Corners c = texCoords(sprite);
    // The rectangle at (10, 20) is 30 x 40 on a 256 texture. bl takes u = 10 / 256 and v = (20 +
    // 40) / 256, because v counts from the top row. tr takes u = (10 + 30) / 256 and v = 20 / 256.
    expectCoord(c.bl, 10 / 256.0f, 60 / 256.0f, "bl");
    expectCoord(c.tr, 40 / 256.0f, 20 / 256.0f, "tr");
    const SpriteQuad& q = sprite->getQuad();
    // Positions start at the quad's origin and span the rectangle's size in points, here 30 x 40.
    EXPECT_EQ(q.bl.position, Vec3(0, 0, 0));
    EXPECT_EQ(q.tr.position, Vec3(30, 40, 0));
    EXPECT_EQ(sprite->getContentSize(), Size(30, 40));

    // Flipping swaps the coordinates, not the positions.
    sprite->setFlippedX(true);
    c = texCoords(sprite);
    // Flipping x exchanges the left and right u values, so bl now takes 40 / 256.
    expectCoord(c.bl, 40 / 256.0f, 60 / 256.0f, "flipped x bl");
    expectCoord(c.tr, 10 / 256.0f, 20 / 256.0f, "flipped x tr");
    sprite->setFlippedY(true);
    c = texCoords(sprite);
    // With both flips, bl carries the top-right coordinate of the unflipped quad.
    expectCoord(c.bl, 40 / 256.0f, 20 / 256.0f, "flipped xy bl");
    EXPECT_EQ(sprite->getQuad().tr.position, Vec3(30, 40, 0));
}

TEST_F(SpriteBasicsTest, RotatedFramesTurnTheirCoordinates) {
    Texture2D* texture = makeSolidTexture("sheet", 256, 256, kWhite);
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(10, 20, 30, 40), true, Vec2(), Size(30, 40));
    Sprite* sprite = Sprite::createFromFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    // The rectangle lies 40 wide and 30 high in the texture.
    Corners c = texCoords(sprite);
    // So bl sits at the rectangle's origin and br moves down the texture by the height 30 (v = 50
    // / 256), while tl moves across by 40 (u = 50 / 256). The corners turn a quarter compared with
    // an unrotated quad.
    expectCoord(c.bl, 10 / 256.0f, 20 / 256.0f, "bl");
    expectCoord(c.br, 10 / 256.0f, 50 / 256.0f, "br");
    expectCoord(c.tl, 50 / 256.0f, 20 / 256.0f, "tl");
    expectCoord(c.tr, 50 / 256.0f, 50 / 256.0f, "tr");
    // Rotation leaves positions alone, and they keep the frame's 30 x 40 size.
    EXPECT_EQ(sprite->getQuad().tr.position, Vec3(30, 40, 0));

    // Flipping a rotated rectangle: x swaps top and bottom, y left and right.
    sprite->setFlippedX(true);
    c = texCoords(sprite);
    // Flipping x gives bl the coordinate that br had before the flip.
    expectCoord(c.bl, 10 / 256.0f, 50 / 256.0f, "flipped x bl");
    sprite->setFlippedX(false);
    sprite->setFlippedY(true);
    c = texCoords(sprite);
    // Flipping y instead gives bl the coordinate that tl had before the flip.
    expectCoord(c.bl, 50 / 256.0f, 20 / 256.0f, "flipped y bl");
}

TEST_F(SpriteBasicsTest, TrimmedFramesArePlacedInsideTheirOriginalSize) {
    Texture2D* texture = makeSolidTexture("sheet", 64, 64, kWhite);
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(0, 0, 20, 20), false, Vec2(5, 0), Size(40, 40));
    Sprite* sprite = Sprite::createFromFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(40, 40));
    // The 20 x 20 rectangle is centred in the 40 x 40 original size, (40 - 20) / 2 = 10 on each
    // axis. The frame offset (5, 0) then shifts it to (15, 10).
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(15, 10));
    EXPECT_EQ(sprite->getQuad().bl.position, Vec3(15, 10, 0));
    // The top-right corner is the offset plus the rectangle size: (15 + 20, 10 + 20).
    EXPECT_EQ(sprite->getQuad().tr.position, Vec3(35, 30, 0));
    // Flipping x mirrors the trim offset.
    sprite->setFlippedX(true);
    // The offset is mirrored within the centring margin: 10 - 5 gives 5 on x, and y stays 10.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(5, 10));

    EXPECT_TRUE(sprite->isFrameShown(frame));
    // The frame read back from the sprite carries the same pixel rectangle, offset, original size
    // and texture that it was created with.
    SpriteFrame* shown = sprite->getFrame();
    EXPECT_EQ(shown->getRectInPixels(), Rect(0, 0, 20, 20));
    EXPECT_EQ(shown->getOffsetInPixels(), Vec2(5, 0));
    EXPECT_EQ(shown->getOriginalSizeInPixels(), Size(40, 40));
    EXPECT_EQ(shown->getTexture(), texture);

    // Unknown frame and animation names and null frames change nothing.
    sprite->setFrameByName("unknown");
    sprite->setFrame(nullptr);
    sprite->showAnimationFrame("unknown", 0);
    EXPECT_TRUE(sprite->isFrameShown(frame));
}

// At a content scale of 2, frames hold pixels and give points at half;
// sprites lay out in points and sample their textures in pixels.
TEST_F(SpriteBasicsTest, AtContentScaleTwoPointsAreHalfThePixels) {
    // Holds the content scale at 2 for this test only, so every point size is the pixel size
    // halved.
    test::ContentScaleOverride scale(2.0f);
    Texture2D* texture = makeSolidTexture("sheet at 2x", 64, 64, kWhite);
    ASSERT_NE(texture, nullptr);
    // A texture of 64 x 64 pixels measures 32 x 32 points.
    EXPECT_EQ(texture->getContentSize(), Size(32, 32));

    SpriteFrame* frame = SpriteFrame::create(texture, Rect(0, 16, 48, 32), false, Vec2(4, 2), Size(80, 40));
    EXPECT_EQ(frame->getRectInPixels(), Rect(0, 16, 48, 32));
    // Each frame value in points is its pixel value halved, so (0, 16, 48, 32) becomes (0, 8, 24,
    // 16).
    EXPECT_EQ(frame->getRect(), Rect(0, 8, 24, 16));
    EXPECT_EQ(frame->getOffset(), Vec2(2, 1));
    EXPECT_EQ(frame->getOriginalSize(), Size(40, 20));

    Sprite* trimmed = Sprite::createFromFrame(frame);
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->getContentSize(), Size(40, 20));
    EXPECT_EQ(trimmed->getQuad().bl.position, Vec3(10, 3, 0));  // (40 - 24) / 2 + 2, (20 - 16) / 2 + 1
    // The top-right corner adds the frame's point rectangle size, 24 x 16, to the bottom left,
    // giving (34, 19).
    EXPECT_EQ(trimmed->getQuad().tr.position, Vec3(34, 19, 0));
    Corners c = texCoords(trimmed);
    // Coordinates come from the pixel rectangle over the 64-pixel texture, so bl sits at v = (16 +
    // 32) / 64.
    expectCoord(c.bl, 0.0f, 48 / 64.0f, "trimmed bl");
    expectCoord(c.tr, 48 / 64.0f, 16 / 64.0f, "trimmed tr");
    EXPECT_TRUE(trimmed->isFrameShown(frame));

    Sprite* sprite = Sprite::createFromTexture(texture, Rect(8, 4, 16, 8));  // points
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(16, 8));
    EXPECT_EQ(sprite->getQuad().tr.position, Vec3(16, 8, 0));
    c = texCoords(sprite);
    // The point rectangle (8, 4, 16, 8) doubles to the pixels (16, 8, 32, 16). So bl takes u = 16
    // / 64 and v = (8 + 16) / 64.
    expectCoord(c.bl, 16 / 64.0f, 24 / 64.0f, "bl");
    expectCoord(c.tr, 48 / 64.0f, 8 / 64.0f, "tr");
    SpriteFrame* shown = sprite->getFrame();
    EXPECT_EQ(shown->getRectInPixels(), Rect(16, 8, 32, 16));
    EXPECT_EQ(shown->getRect(), Rect(8, 4, 16, 8));
    EXPECT_EQ(shown->getOriginalSizeInPixels(), Size(32, 16));

    // A sprite showing the whole texture is as large as its points.
    EXPECT_EQ(Sprite::createFromTexture(texture)->getContentSize(), Size(32, 32));
}

TEST_F(SpriteBasicsTest, OpacityScalesColoursOnlyOnPremultipliedTextures) {
    Texture2D* premultiplied = makeSolidTexture("premultiplied", 4, 4, kWhite, true);
    Texture2D* straight = makeSolidTexture("straight", 4, 4, kWhite, false);
    Sprite* sprite = Sprite::createFromTexture(premultiplied);
    ASSERT_NE(sprite, nullptr);
    // A premultiplied texture switches the blend to premultiplied alpha and makes opacity scale
    // the colour channels.
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::PREMULTIPLIED_ALPHA);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    sprite->setOpacity(128);
    const ColorRGBA& color = sprite->getQuad().tl.color;
    // Opacity 128 on white gives 255 * 128 / 255 = 128 in every channel.
    EXPECT_EQ((std::array<int, 4>{color.r, color.g, color.b, color.a}), (std::array<int, 4>{128, 128, 128, 128}));
    sprite->setColor(ColorRGB(200, 100, 0));
    // The colour is scaled by the same opacity, in whole numbers: 200 * 128 / 255 gives 100, and
    // 100 * 128 / 255 gives 50.
    EXPECT_EQ(sprite->getQuad().br.color.r, 100);
    EXPECT_EQ(sprite->getQuad().br.color.g, 50);

    // Switching to a straight texture brings back straight alpha and leaves the colour unscaled,
    // with the opacity kept in alpha only.
    sprite->setTexture(straight);
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::STRAIGHT_ALPHA);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    const ColorRGBA& plain = sprite->getQuad().bl.color;
    EXPECT_EQ((std::array<int, 4>{plain.r, plain.g, plain.b, plain.a}), (std::array<int, 4>{200, 100, 0, 128}));
}

TEST_F(SpriteBasicsTest, SpritesOffTheWindowQueueNothing) {
    Texture2D* texture = makeSolidTexture("t", 8, 8, kWhite);
    Sprite* sprite = Sprite::createFromTexture(texture);
    Renderer* renderer = director()->getRenderer();
    Mat4 inside;
    // The test relies on (10, 10) lying inside the window and (500, 10) outside it.
    Mat4::createTranslation(10, 10, 0, &inside);
    Mat4 outside;
    Mat4::createTranslation(500, 10, 0, &outside);
    renderer->clearDrawStats();
    // Drawing with the transform-dirty flag makes the sprite work out again whether it is inside
    // the window.
    sprite->draw(renderer, outside, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_FALSE(sprite->isInsideBounds());
    // Without the transform-dirty flag the last answer stands.
    sprite->draw(renderer, inside, 0);
    EXPECT_FALSE(sprite->isInsideBounds());
    renderer->render();
    // Neither draw queued anything: the first was culled, and the second reused that answer.
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    sprite->draw(renderer, inside, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // The description holds the default tag -1 and the texture's GL name.
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(texture->getGLName()) + ">");
}

}  // namespace
}  // namespace tessel
