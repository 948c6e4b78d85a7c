#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "support/allocations/allocation_counter.h"
#include "support/configuration_override.h"
#include "support/gl_call_counter.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_batch_node.h"
#include "tessel/scene/sprite_frame.h"

namespace tessel {
namespace {

using test::GLCallCounter;
using test::makeSolidTexture;
using test::makeTexture;
using Rgba = std::array<uint8_t, 4>;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kCyan{0, 255, 255, 255};
const Rgba kMagenta{255, 0, 255, 255};

// Whole frames of the director on a 64 x 48 headless view, drawn with and
// without vertex array objects; the pixels are read back.
class SpritePixelsTest : public test::SpriteTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        test::setVertexArrayObjectsSupported(GetParam());
        ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), GetParam());
        scene = Scene::create();
        director()->runWithScene(scene);
    }
    void TearDown() override {
        SpriteTest::TearDown();
        // The switch above must not outlive the test.
        Configuration::destroyInstance();
    }

    Sprite* add(Sprite* sprite, float x, float y, int z = 0) {
        sprite->setPosition(x, y);
        scene->addChild(sprite, z);
        return sprite;
    }

    // Frame colours: exact up to the rounding of blending.
    static void expectPixel(const Rgba& actual, const Rgba& expected, const std::string& what) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(actual[i], expected[i], 2) << what << " channel " << i;
        }
    }

    Scene* scene = nullptr;
};

TEST_P(SpritePixelsTest, ASceneOfSpritesDrawsTheExpectedColours) {
    // Opaque.
    add(Sprite::createFromTexture(makeSolidTexture("red", 12, 12, kRed)), 10, 10);

    // Straight alpha at half opacity over white.
    Texture2D* white = makeSolidTexture("white", 12, 12, kWhite);
    add(Sprite::createFromTexture(white), 26, 10);
    add(Sprite::createFromTexture(makeSolidTexture("blue", 12, 12, kBlue)), 26, 10, 1)->setOpacity(128);

    // Premultiplied at half opacity over white: the vertex colour is scaled too.
    add(Sprite::createFromTexture(white), 42, 10);
    add(Sprite::createFromTexture(makeSolidTexture("green", 12, 12, kGreen, true)), 42, 10, 1)->setOpacity(128);

    // Flipped: a texture red on the left and green on the right shows green on the left.
    Texture2D* halves = makeTexture("halves", 2, 1, false, [](int x, int) { return x == 0 ? kRed : kGreen; });
    halves->setNearestFiltering();
    Sprite* flipped = add(Sprite::createFromTexture(halves), 56, 10);
    flipped->setScale(6);
    flipped->setFlippedX(true);

    // A frame stored rotated: 4 x 2 pixels lying as 2 x 4 in the sheet. The
    // sheet's rows run along the sprite's width, its columns up its height.
    Texture2D* sheet = makeTexture("rotated sheet", 8, 8, false, [](int x, int y) {
        if (y < 2) return x == 0 ? kRed : kBlue;
        return x == 0 ? kGreen : kYellow;
    });
    sheet->setNearestFiltering();
    SpriteFrame* frame = SpriteFrame::create(sheet, Rect(0, 0, 4, 2), true, Vec2(), Size(4, 2));
    Sprite* rotated = add(Sprite::createFromFrame(frame), 12, 36);
    rotated->setScale(4);

    // Three sprites of one batch node: one draw of 18 indices.
    Texture2D* strip = makeTexture("strip", 6, 2, false, [](int x, int) {
        return x < 2 ? kCyan : (x < 4 ? kMagenta : kYellow);
    });
    strip->setNearestFiltering();
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(strip);
    scene->addChild(batch);
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createFromTexture(strip, Rect(2.0f * i, 0, 2, 2));
        s->setPosition(30.0f + 8.0f * i, 36);
        s->setScale(3);
        batch->addChild(s);
    }

    GLCallCounter::reset();
    stepFrame();
    expectPixel(readPixel(10, 10), kRed, "opaque");
    expectPixel(readPixel(26, 10), {127, 127, 255, 255}, "straight alpha");
    expectPixel(readPixel(42, 10), {127, 255, 127, 255}, "premultiplied alpha");
    expectPixel(readPixel(52, 10), kGreen, "flipped left");
    expectPixel(readPixel(60, 10), kRed, "flipped right");
    expectPixel(readPixel(6, 34), kRed, "rotated left bottom");
    expectPixel(readPixel(6, 38), kBlue, "rotated left top");
    expectPixel(readPixel(18, 34), kGreen, "rotated right bottom");
    expectPixel(readPixel(18, 38), kYellow, "rotated right top");
    expectPixel(readPixel(30, 36), kCyan, "batched first");
    expectPixel(readPixel(38, 36), kMagenta, "batched second");
    expectPixel(readPixel(46, 36), kYellow, "batched third");
    expectPixel(readPixel(60, 44), {0, 0, 0, 0}, "background");
    // Local z 0 first: red, both whites (one draw), flipped, rotated, the
    // batch; then the two at z 1.
    EXPECT_EQ(GLCallCounter::count("glDrawElements"), 7);
    int batchDraws = 0;
    for (const test::GLCall& call : GLCallCounter::calls()) {
        batchDraws += call.name == "glDrawElements" && call.args[1] == 18 ? 1 : 0;
    }
    EXPECT_EQ(batchDraws, 1);

    // Moving and hiding in the next frame.
    flipped->setVisible(false);
    batch->getChildren().at(1)->setPosition(100, 100);
    stepFrame();
    expectPixel(readPixel(52, 10), {0, 0, 0, 0}, "hidden");
    expectPixel(readPixel(38, 36), {0, 0, 0, 0}, "moved away");
    expectPixel(readPixel(30, 36), kCyan, "still there");
}

TEST_P(SpritePixelsTest, SpritesOfOneTextureAreDrawnTogether) {
    Texture2D* texture = makeSolidTexture("shared", 4, 4, kWhite);
    for (int i = 0; i < 3; ++i) add(Sprite::createFromTexture(texture), 10.0f + 10.0f * i, 10);
    GLCallCounter::reset();
    stepFrame();
    ASSERT_EQ(GLCallCounter::count("glDrawElements"), 1);
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 18);
    expectPixel(readPixel(30, 10), kWhite, "third");
}

// A long run of sprites goes to GL through a mapped buffer once it is long;
// the quads before that point, the one at it and the last all arrive, frame
// after frame, also once they move.
TEST_P(SpritePixelsTest, ALongRunOfSpritesDrawsItsFirstMiddleAndLastQuads) {
    Texture2D* white = makeSolidTexture("white", 4, 4, kWhite);
    const int count = 1500;
    const std::array<std::pair<int, Rgba>, 4> marked = {
        {{0, kRed}, {511, kGreen}, {512, kYellow}, {count - 1, kBlue}}};
    std::vector<Sprite*> sprites;
    for (int i = 0; i < count; ++i) {
        Texture2D* texture = white;
        for (const auto& mark : marked) {
            if (mark.first == i) texture = makeSolidTexture("mark" + std::to_string(i), 4, 4, mark.second);
        }
        sprites.push_back(add(Sprite::createFromTexture(texture), 6, 6));
    }
    for (int frame = 0; frame < 3; ++frame) {
        for (size_t k = 0; k < marked.size(); ++k) {
            sprites[static_cast<size_t>(marked[k].first)]->setPosition(14.0f + 10.0f * k, 10.0f + 10.0f * frame);
        }
        stepFrame();
        for (size_t k = 0; k < marked.size(); ++k) {
            const int x = 14 + 10 * static_cast<int>(k);
            expectPixel(readPixel(x, 10 + 10 * frame), marked[k].second,
                        "sprite " + std::to_string(marked[k].first) + " frame " + std::to_string(frame));
        }
        expectPixel(readPixel(6, 6), kWhite, "the rest");
        expectPixel(readPixel(60, 44), {0, 0, 0, 0}, "elsewhere");
    }
}

TEST_P(SpritePixelsTest, BatchesBeyondSixteenBitIndicesDrawTheirLastQuads) {
    Texture2D* texture = makeSolidTexture("white", 4, 4, kWhite);
    const int count = static_cast<int>(TextureAtlas::kQuadsPerDraw) + 16;
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture, count);
    scene->addChild(batch);
    for (int i = 0; i < count; ++i) {
        Sprite* s = Sprite::createFromTexture(texture);
        // Only the last one is on screen.
        s->setPosition(i == count - 1 ? Vec2(32, 24) : Vec2(-100, -100));
        batch->addChild(s);
    }
    stepFrame();
    expectPixel(readPixel(32, 24), kWhite, "last quad");
    expectPixel(readPixel(10, 10), {0, 0, 0, 0}, "elsewhere");
}

TEST_P(SpritePixelsTest, SteadyFramesAllocateNothing) {
    Texture2D* texture = makeTexture("sheet", 8, 8, false, [](int x, int) { return x < 4 ? kRed : kBlue; });
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    scene->addChild(batch);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 64; ++i) {
        const Rect rect(i % 2 == 0 ? 0.0f : 4.0f, 0, 4, 8);
        Sprite* s = Sprite::createFromTexture(texture, rect);
        if (i % 4 == 0) {
            batch->addChild(s);
        } else {
            scene->addChild(s, i % 3);
        }
        s->setGlobalZOrder(i % 5 == 0 ? 1.0f : 0.0f);
        sprites.push_back(s);
    }
    auto moveAll = [&](int frame) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            sprites[i]->setPosition(static_cast<float>((i * 7 + frame) % 64), static_cast<float>((i * 5) % 48));
        }
    };
    for (int frame = 0; frame < 3; ++frame) {
        moveAll(frame);
        stepFrame();
    }

    GLCallCounter::setRecording(false);
    long allocations = 0;
    for (int frame = 3; frame < 13; ++frame) {
        moveAll(frame);
        clock().advance(1.0 / 60);
        view()->makeCurrent();
        test::AllocationCounter counter;
        director()->mainLoop();
        allocations += counter.count();
    }
    GLCallCounter::setRecording(true);
    EXPECT_EQ(allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(VertexArrayObjects, SpritePixelsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithVAO") : std::string("WithoutVAO");
                         });

}  // namespace
}  // namespace tessel
