/*
 * Tests DrawNode polygon geometry, vertex-buffer growth and rendered output, with and without
 * vertex array objects. DrawNodeTest gives each test a running scene with one DrawNode and a
 * helper that passes a point vector to drawPolygon. The geometry tests read the node's vertex
 * array and capacity directly. DrawNodePixelsTest repeats the drawing tests for both VAO settings,
 * steps frames and reads pixels back. One pixel test also counts heap allocations while the node
 * is rebuilt every frame.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "support/allocations/allocation_counter.h"
#include "support/configuration_override.h"
#include "support/frame_capture.h"
#include "support/gl_call_counter.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/draw_node.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;

const ColorRGBAFloat kRed(1, 0, 0, 1);
const ColorRGBAFloat kGreen(0, 1, 0, 1);
// A border with zero alpha draws no outline at any width.
const ColorRGBAFloat kClear(0, 0, 0, 0);

const std::vector<Vec2> kSquare{Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};

// Compares RGB only, within 2 per channel; alpha is not checked.
void expectPixel(const Rgba& actual, const Rgba& expected, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 2) << what << " channel " << i;
}

class DrawNodeTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        node = DrawNode::create();
        scene->addChild(node);
    }

    void polygon(const std::vector<Vec2>& points, const ColorRGBAFloat& fill, float width,
                 const ColorRGBAFloat& border) {
        // The point count comes from the vector size, so an empty vector passes a count of 0.
        node->drawPolygon(points.data(), static_cast<int>(points.size()), fill, width, border);
    }

    Scene* scene = nullptr;
    DrawNode* node = nullptr;
};

TEST_F(DrawNodeTest, PolygonsAddFanTrianglesAndAMitredOutline) {
    polygon(kSquare, ColorRGBAFloat(1, 0.5f, 0, 1), 0, kGreen);
    // A convex fan of n points gives n - 2 triangles, so a square gives 2 triangles of 3 vertices
    // each.
    ASSERT_EQ(node->getVertexCount(), 6);
    const DrawNodeVertex* v = node->getVertices();
    const Vec2 fan[] = {kSquare[0], kSquare[1], kSquare[2], kSquare[0], kSquare[2], kSquare[3]};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].position, fan[i]) << i;
        // A fill of 0.5 becomes 127, so the float-to-byte conversion rounds 127.5 down.
        EXPECT_EQ(v[i].color, ColorRGBA(255, 127, 0, 255)) << i;
        EXPECT_EQ(v[i].texCoord.u, 0.0f);
    }

    // A transparent border draws no outline, whatever its width.
    polygon(kSquare, kRed, 3, kClear);
    EXPECT_EQ(node->getVertexCount(), 12);

    polygon(kSquare, kRed, 1, kGreen);
    // The 12 earlier vertices, 6 for this fill, and 4 edges of 6 outline vertices each (two
    // triangles per edge).
    ASSERT_EQ(node->getVertexCount(), 12 + 6 + 24);
    // The first outline edge runs from (0, 0) to (10, 0); its normal is (0, 1)
    // and the corners sit on the mitre diagonals, one border width away.
    const DrawNodeVertex* edge = node->getVertices() + 18;
    EXPECT_EQ(edge[0].position, Vec2(-1, -1));  // inner i
    EXPECT_EQ(edge[1].position, Vec2(11, -1));  // inner j
    EXPECT_EQ(edge[2].position, Vec2(9, 1));    // outer j
    EXPECT_EQ(edge[4].position, Vec2(1, 1));    // outer i
    // The outline's v coordinate runs from -1 on one side of the border to 1 on the other.
    EXPECT_EQ(edge[0].texCoord.v, -1.0f);
    EXPECT_EQ(edge[2].texCoord.v, 1.0f);
    EXPECT_EQ(edge[0].color, ColorRGBA(0, 255, 0, 255));

    // Too few vertices: nothing.
    node->drawPolygon(kSquare.data(), 2, kRed, 1, kGreen);
    // A count under 3 and a null point array both add nothing; the total stays at 42.
    node->drawPolygon(nullptr, 4, kRed, 1, kGreen);
    EXPECT_EQ(node->getVertexCount(), 42);
}

TEST_F(DrawNodeTest, BuffersGrowByTheLargerOfCapacityAndNeedAndNeverShrink) {
    // A new node starts with room for 512 vertices.
    EXPECT_EQ(node->getVertexCapacity(), 512);
    // 85 squares of 6 vertices fill 510; the next one doubles the room.
    for (int i = 0; i < 86; ++i) polygon(kSquare, kRed, 0, kClear);
    EXPECT_EQ(node->getVertexCount(), 516);
    // Growth adds the larger of the current capacity and the need: 512 + max(512, 6) = 1024.
    EXPECT_EQ(node->getVertexCapacity(), 1024);

    // One polygon larger than the whole buffer: the growth is its size.
    std::vector<Vec2> many;
    for (int i = 0; i < 1000; ++i) many.emplace_back(static_cast<float>(i % 7), static_cast<float>(i % 5));
    // 1000 points make 998 fan triangles, which is 2994 vertices. The need is 3510 against 1024,
    // so capacity grows by max(1024, 2994) = 2994.
    polygon(many, kRed, 0, kClear);
    EXPECT_EQ(node->getVertexCount(), 516 + 2994);
    EXPECT_EQ(node->getVertexCapacity(), 1024 + 2994);

    // clear resets the count but keeps the grown capacity.
    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0);
    EXPECT_EQ(node->getVertexCapacity(), 1024 + 2994);
}

class DrawNodePixelsTest : public DrawNodeTest, public ::testing::WithParamInterface<bool> {
protected:
    // Calls SpriteTest::SetUp directly so the VAO setting is applied before the DrawNode is
    // created.
    void SetUp() override {
        test::SpriteTest::SetUp();
        test::setVertexArrayObjectsSupported(GetParam());
        scene = Scene::create();
        director()->runWithScene(scene);
        node = DrawNode::create();
        scene->addChild(node);
    }
    void TearDown() override {
        DrawNodeTest::TearDown();
        // Destroys the Configuration instance so the VAO override does not carry into later tests.
        Configuration::destroyInstance();
    }
};

TEST_P(DrawNodePixelsTest, FillAndBorderReadBackInTheirColoursAndMoveWithTheNode) {
    // A filled square with a 2-point green border; a translucent triangle.
    const std::vector<Vec2> square{Vec2(8, 8), Vec2(28, 8), Vec2(28, 28), Vec2(8, 28)};
    // The square spans 8..28 with a 2-point border centred on its edges, so x = 8 is on the
    // border.
    polygon(square, kRed, 2, kGreen);
    polygon({Vec2(40, 8), Vec2(60, 8), Vec2(50, 28)}, ColorRGBAFloat(0, 0, 1, 0.5f), 0, kClear);

    stepFrame();
    expectPixel(readPixel(18, 18), {255, 0, 0, 255}, "fill");
    expectPixel(readPixel(8, 18), {0, 255, 0, 255}, "left edge");
    expectPixel(readPixel(7, 6), {0, 255, 0, 255}, "mitred corner outside");
    expectPixel(readPixel(11, 11), {255, 0, 0, 255}, "inside the border");
    expectPixel(readPixel(4, 4), {0, 0, 0, 0}, "beyond the mitre");
    // Premultiplied by the shader, blended (ONE, ONE_MINUS_SRC_ALPHA) over black.
    expectPixel(readPixel(50, 12), {0, 0, 127, 0}, "translucent");
    // Both polygons go out in one batch: 6 fill + 24 outline + 3 triangle vertices.
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 6 + 24 + 3);
    testing::saveFramePng(GetParam() ? "draw_node_vao.png" : "draw_node.png", kWidth, kHeight);

    // The transform moves the drawing; the vertices stay in node space.
    node->setPosition(20, 10);
    stepFrame();
    expectPixel(readPixel(38, 28), {255, 0, 0, 255}, "moved fill");
    expectPixel(readPixel(18, 18), {0, 0, 0, 0}, "old place");
    EXPECT_EQ(node->getVertices()[0].position, Vec2(8, 8));

    // Cleared: nothing is drawn until the next polygon.
    node->clear();
    stepFrame();
    expectPixel(readPixel(38, 28), {0, 0, 0, 0}, "cleared");
    // A cleared node issues no draw batch.
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 0);
    polygon(square, kGreen, 0, kClear);
    stepFrame();
    expectPixel(readPixel(38, 28), {0, 255, 0, 255}, "drawn again");

    // Grown past the first buffer: the larger buffer reaches GL whole.
    for (int i = 0; i < 200; ++i) polygon({Vec2(-50, -50), Vec2(-40, -50), Vec2(-40, -40)}, kGreen, 0, kClear);
    polygon({Vec2(40, 0), Vec2(44, 0), Vec2(44, 4), Vec2(40, 4)}, ColorRGBAFloat(0, 0, 1, 1), 0, kClear);
    ASSERT_GT(node->getVertexCapacity(), 512);
    stepFrame();
    // The blue square at 40..44 by 0..4, moved by (20, 10), covers pixel (62, 12). It sits at the
    // end of the grown buffer, so it shows the whole buffer was uploaded.
    expectPixel(readPixel(62, 12), {0, 0, 255, 255}, "after growth");
    expectPixel(readPixel(38, 28), {0, 255, 0, 255}, "still drawn after growth");
}

TEST_P(DrawNodePixelsTest, RedrawingEveryFrameAllocatesNothingOnceGrown) {
    auto redraw = [this](int frame) {
        node->clear();
        // Each frame adds 50 bordered quads of 6 + 24 vertices each, 1500 vertices in all.
        for (int i = 0; i < 50; ++i) {
            const float x = static_cast<float>((i * 7 + frame) % 60);
            const std::array<Vec2, 4> quad{Vec2(x, 2), Vec2(x + 4, 2), Vec2(x + 4, 6), Vec2(x, 6)};
            node->drawPolygon(quad.data(), 4, kRed, 1, kGreen);
        }
    };
    // The first frames let the buffers reach their final size before anything is counted.
    for (int frame = 0; frame < 3; ++frame) {
        redraw(frame);
        stepFrame();
    }
    // The test's GL call log allocates; the engine must not.
    test::GLCallCounter::setRecording(false);
    long allocations = 0;
    for (int frame = 3; frame < 10; ++frame) {
        // Runs a frame by hand instead of stepFrame: advance the clock, make the context current,
        // then run the main loop. Only the redraw and the loop are counted.
        clock().advance(1.0 / 60);
        view()->makeCurrent();
        test::AllocationCounter counter;
        redraw(frame);
        director()->mainLoop();
        allocations += counter.count();
    }
    test::GLCallCounter::setRecording(true);
    EXPECT_EQ(allocations, 0);
}

TEST_P(DrawNodePixelsTest, SpritesAndLayersDrawnAroundItKeepTheirVertexState) {
    polygon({Vec2(0, 0), Vec2(20, 0), Vec2(20, 20), Vec2(0, 20)}, kRed, 0, kClear);
    Sprite* before = Sprite::createFromTexture(test::makeSolidTexture("blue", 8, 8, {0, 0, 255, 255}));
    before->setPosition(40, 10);
    // Z orders -1, 1, 2 and 3 put sprites and a layer on both sides of the polygon at z 0.
    scene->addChild(before, -1);
    Sprite* after = Sprite::createFromTexture(test::makeSolidTexture("white", 8, 8, {255, 255, 255, 255}));
    after->setPosition(10, 10);
    scene->addChild(after, 1);
    auto* layer = LayerColor::create(ColorRGBA(0, 255, 0, 255), 8, 8);
    layer->setPosition(50, 30);
    scene->addChild(layer, 2);
    Sprite* last = Sprite::createFromTexture(test::makeSolidTexture("yellow", 8, 8, {255, 255, 0, 255}));
    last->setPosition(30, 34);
    scene->addChild(last, 3);
    // Two frames are checked, so any vertex state left over from a previous frame would show in
    // the second.
    for (int frame = 0; frame < 2; ++frame) {
        stepFrame();
        expectPixel(readPixel(40, 10), {0, 0, 255, 255}, "sprite before");
        expectPixel(readPixel(10, 10), {255, 255, 255, 255}, "sprite after, over the polygon");
        expectPixel(readPixel(18, 18), {255, 0, 0, 255}, "polygon");
        expectPixel(readPixel(54, 34), {0, 255, 0, 255}, "layer");
        expectPixel(readPixel(30, 34), {255, 255, 0, 255}, "sprite after the layer");
    }
}

INSTANTIATE_TEST_SUITE_P(VertexArrayObjects, DrawNodePixelsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Suffixes the test names with the VAO setting.
                             return info.param ? "WithVAO" : "WithoutVAO";
                         });

}  // namespace
}  // namespace tessel
