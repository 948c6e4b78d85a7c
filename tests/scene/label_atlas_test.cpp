#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "sprite_test_support.h"
#include "support/frame_capture.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/atlas_node.h"
#include "tessel/scene/label_atlas.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;
using test::makeSolidTexture;
using test::makeTexture;

// Ten 4 x 4 cells in one row; cell n is grey n * 20 with a red marker on
// cell 1 and a green one on cell 2, so pixels tell the cells apart.
Texture2D* makeDigitCells(bool premultiplied = false) {
    Texture2D* texture = makeTexture("cells", 40, 4, premultiplied, [](int x, int) -> Rgba {
        const int cell = x / 4;
        if (cell == 1) return {255, 0, 0, 255};
        if (cell == 2) return {0, 255, 0, 255};
        const auto grey = static_cast<uint8_t>(cell * 20);
        return {grey, grey, grey, 255};
    });
    texture->setNearestFiltering();
    return texture;
}

class AtlasNodeTest : public test::SpriteTest {};

TEST_F(AtlasNodeTest, ItemCountsComeFromTheTextureAndItemSizes) {
    Texture2D* texture = makeSolidTexture("sheet", 100, 40, {255, 255, 255, 255});
    AtlasNode* node = AtlasNode::create(texture, 12, 16, 5);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getItemsPerRow(), 8);
    EXPECT_EQ(node->getItemsPerColumn(), 2);
    EXPECT_EQ(node->getQuadsToDraw(), 5);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(node->getTexture(), texture);

    EXPECT_EQ(AtlasNode::create(nullptr, 12, 16, 5), nullptr);
    EXPECT_EQ(AtlasNode::create(texture, 0, 16, 5), nullptr);
}

// Recounts its items on demand and records when its quads are asked for.
class CountingAtlasNode : public AtlasNode {
public:
    int fills = 0;
    void fillQuads() override { ++fills; }
    void recount() { countItems(); }
};

TEST_F(AtlasNodeTest, SubclassesFillTheirQuadsThroughTheBaseAndRecountItems) {
    Texture2D* texture = makeSolidTexture("grid", 100, 40, {255, 255, 255, 255});
    auto* node = new CountingAtlasNode();
    ASSERT_TRUE(node->initFromTexture(texture, 12, 16, 1));
    node->autorelease();
    static_cast<AtlasNode*>(node)->fillQuads();
    EXPECT_EQ(node->fills, 1);
    // The counts follow the texture when it is measured again.
    node->setTexture(makeSolidTexture("wide", 200, 80, {255, 255, 255, 255}));
    node->recount();
    EXPECT_EQ(node->getItemsPerRow(), 16);
    EXPECT_EQ(node->getItemsPerColumn(), 5);

    // A label's quads are rewritten through the base's slot.
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("2", makeDigitCells(), 4, 4, '0'));
    SpriteQuad* quads = label->getTextureAtlas()->getQuads();
    quads[0].tl.texCoord.u = 0.9f;
    static_cast<AtlasNode*>(label)->fillQuads();
    EXPECT_FLOAT_EQ(quads[0].tl.texCoord.u, 0.2f);
}

TEST_F(AtlasNodeTest, OpacityModifiesTheColourOnlyOnPremultipliedTextures) {
    AtlasNode* premultiplied = AtlasNode::create(makeSolidTexture("pm", 8, 8, {255, 255, 255, 255}, true), 4, 4, 1);
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::PREMULTIPLIED_ALPHA);
    premultiplied->setOpacity(128);
    EXPECT_EQ(premultiplied->getColor(), ColorRGB::WHITE);
    EXPECT_EQ(premultiplied->getDisplayedColor(), ColorRGB(128, 128, 128));
    premultiplied->setColor(ColorRGB(200, 100, 0));
    EXPECT_EQ(premultiplied->getDisplayedColor(), ColorRGB(100, 50, 0));
    // Switching the flag off shows the colour as set.
    premultiplied->setOpacityModifyRGB(false);
    EXPECT_EQ(premultiplied->getColor(), ColorRGB(200, 100, 0));
    EXPECT_EQ(premultiplied->getDisplayedColor(), ColorRGB(200, 100, 0));

    AtlasNode* straight = AtlasNode::create(makeSolidTexture("straight", 8, 8, {255, 255, 255, 255}), 4, 4, 1);
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::STRAIGHT_ALPHA);
    straight->setOpacity(128);
    EXPECT_EQ(straight->getDisplayedColor(), ColorRGB::WHITE);
}

TEST_F(AtlasNodeTest, LabelCharactersMapToCellsFromTheFirstCharacter) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("12", makeDigitCells(), 4, 4, '0'));
    EXPECT_EQ(label->getItemsPerRow(), 10);
    EXPECT_EQ(label->getContentSize(), Size(8, 4));
    const SpriteQuad* quads = label->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[0].tl.texCoord.u, 0.1f);
    EXPECT_FLOAT_EQ(quads[0].br.texCoord.u, 0.2f);
    EXPECT_FLOAT_EQ(quads[1].tl.texCoord.u, 0.2f);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoord.v, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].bl.texCoord.v, 1.0f);
    EXPECT_EQ(quads[1].tl.position, Vec3(4, 4, 0));
    EXPECT_EQ(quads[1].br.position, Vec3(8, 0, 0));
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '12'>");

    // A byte below the first character wraps around: '/' is cell 255, here
    // row 15, column 15 of a 16 x 16 grid.
    Texture2D* grid = makeSolidTexture("grid", 64, 64, {255, 255, 255, 255});
    LabelAtlas* wrapped = LabelAtlas::create();
    ASSERT_TRUE(wrapped->initWithString("/", grid, 4, 4, '0'));
    const SpriteQuad& q = wrapped->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(q.tl.texCoord.u, 60.0f / 64);
    EXPECT_FLOAT_EQ(q.tl.texCoord.v, 60.0f / 64);

    // Beyond the image (one row of cells): an empty quad, no stray texels.
    label->setString("1/");
    const SpriteQuad& outside = label->getTextureAtlas()->getQuads()[1];
    EXPECT_EQ(outside.tl.position, outside.br.position);
}

TEST_F(AtlasNodeTest, TheAtlasGrowsWithTheTextAndKeepsItsCapacity) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("1", makeDigitCells(), 4, 4, '0'));
    label->setString("12345");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(label->getQuadsToDraw(), 5);
    const std::ptrdiff_t capacity = label->getTextureAtlas()->getCapacity();
    label->setString("12");
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), capacity);
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 4));
    EXPECT_EQ(label->getQuadsToDraw(), 0);
    EXPECT_EQ(label->getString(), "");
}

TEST_F(AtlasNodeTest, LabelsDrawTheirCellsAndRewriteQuadsOnlyForNewText) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("120", makeDigitCells(), 4, 4, '0'));
    label->setScale(4);
    label->setPosition(8, 8);
    scene->addChild(label);
    // Nothing to draw: still one command, no quads.
    LabelAtlas* empty = LabelAtlas::create();
    ASSERT_TRUE(empty->initWithString("", makeDigitCells(), 4, 4, '0'));
    scene->addChild(empty);

    stepFrame();
    testing::saveFramePng("label_atlas.png", kWidth, kHeight);
    auto near = [](const Rgba& a, const Rgba& b) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > 2) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(readPixel(14, 14), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(30, 14), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(46, 14), {0, 0, 0, 255}));
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 18);

    // Drawing does not refill the quads: a hand-made change survives frames.
    SpriteQuad* quads = label->getTextureAtlas()->getQuads();
    quads[0].tl.color = quads[0].bl.color = quads[0].tr.color = quads[0].br.color = ColorRGBA(0, 0, 0, 255);
    stepFrame();
    EXPECT_TRUE(near(readPixel(14, 14), {0, 0, 0, 255}));
    label->setString("21");
    stepFrame();
    EXPECT_TRUE(near(readPixel(14, 14), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(30, 14), {255, 0, 0, 255}));
}

}  // namespace
}  // namespace tessel
