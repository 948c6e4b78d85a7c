/*
 * Tests AtlasNode item counting, quad filling and opacity handling, and the LabelAtlas built on
 * it. Small textures are made whose cells can be told apart by colour. The tests check the texture
 * coordinates and positions the label writes for each character, and how the atlas capacity
 * follows the text. Rendered pixels are then compared against sprites cut from the same cells. A
 * subclass shows that fillQuads is reached through the base class, and that countItems is
 * recomputed after the texture changes.
 */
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
#include "tessel/scene/layer_color.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;
using test::makeSolidTexture;
using test::makeTexture;

// Ten 4 x 4 cells in one row; cell n is grey n * 20 with a red marker on
// cell 1 and a green one on cell 2, so pixels tell the cells apart.
Texture2D* makeDigitCells(bool premultiplied = false) {
    // The cell index is x / 4. Cells 1 and 2 are red and green; every other cell is grey at 20 per
    // step, so cell 0 is black.
    Texture2D* texture = makeTexture("cells", 40, 4, premultiplied, [](int x, int) -> Rgba {
        const int cell = x / 4;
        if (cell == 1) return {255, 0, 0, 255};
        if (cell == 2) return {0, 255, 0, 255};
        const auto grey = static_cast<uint8_t>(cell * 20);
        return {grey, grey, grey, 255};
    });
    // Nearest filtering keeps neighbouring cells from blending into each other at scaled-up edges.
    texture->setNearestFiltering();
    return texture;
}

class AtlasNodeTest : public test::SpriteTest {};

TEST_F(AtlasNodeTest, ItemCountsComeFromTheTextureAndItemSizes) {
    Texture2D* texture = makeSolidTexture("sheet", 100, 40, {255, 255, 255, 255});
    AtlasNode* node = AtlasNode::create(texture, 12, 16, 5);
    ASSERT_NE(node, nullptr);
    // 100 / 12 gives 8 whole items per row and 40 / 16 gives 2 per column; the atlas capacity is
    // the requested 5 quads.
    EXPECT_EQ(node->getItemsPerRow(), 8);
    EXPECT_EQ(node->getItemsPerColumn(), 2);
    EXPECT_EQ(node->getQuadsToDraw(), 5);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(node->getTexture(), texture);

    // A null texture or a zero item width makes create return null.
    EXPECT_EQ(AtlasNode::create(nullptr, 12, 16, 5), nullptr);
    EXPECT_EQ(AtlasNode::create(texture, 0, 16, 5), nullptr);
}

// Recounts its items on demand and records when its quads are asked for.
class CountingAtlasNode : public AtlasNode {
public:
    // Counts fillQuads calls instead of writing quads.
    int fills = 0;
    void fillQuads() override { ++fills; }
    // Exposes the protected countItems so the test can re-measure after changing the texture.
    void recount() { countItems(); }
};

TEST_F(AtlasNodeTest, SubclassesFillTheirQuadsThroughTheBaseAndRecountItems) {
    Texture2D* texture = makeSolidTexture("grid", 100, 40, {255, 255, 255, 255});
    auto* node = new CountingAtlasNode();
    ASSERT_TRUE(node->initFromTexture(texture, 12, 16, 1));
    node->autorelease();
    // The call goes through a base pointer, which shows the override is dispatched virtually.
    static_cast<AtlasNode*>(node)->fillQuads();
    EXPECT_EQ(node->fills, 1);
    // The counts follow the texture when it is measured again.
    node->setTexture(makeSolidTexture("wide", 200, 80, {255, 255, 255, 255}));
    node->recount();
    // 200 / 12 = 16 items per row and 80 / 16 = 5 per column.
    EXPECT_EQ(node->getItemsPerRow(), 16);
    EXPECT_EQ(node->getItemsPerColumn(), 5);

    // A label's quads are rewritten through the base's slot.
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("2", makeDigitCells(), 4, 4, '0'));
    SpriteQuad* quads = label->getTextureAtlas()->getQuads();
    quads[0].tl.texCoord.u = 0.9f;
    static_cast<AtlasNode*>(label)->fillQuads();
    // '2' with first character '0' is cell 2, so u = 2 * 4 / 40 = 0.2. fillQuads overwrites the
    // planted 0.9.
    EXPECT_FLOAT_EQ(quads[0].tl.texCoord.u, 0.2f);
}

TEST_F(AtlasNodeTest, OpacityModifiesTheColourOnlyOnPremultipliedTextures) {
    AtlasNode* premultiplied = AtlasNode::create(makeSolidTexture("pm", 8, 8, {255, 255, 255, 255}, true), 4, 4, 1);
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::PREMULTIPLIED_ALPHA);
    premultiplied->setOpacity(128);
    EXPECT_EQ(premultiplied->getColor(), ColorRGB::WHITE);
    // On a premultiplied texture the displayed colour is scaled by opacity: 255 * 128 / 255 = 128.
    EXPECT_EQ(premultiplied->getDisplayedColor(), ColorRGB(128, 128, 128));
    premultiplied->setColor(ColorRGB(200, 100, 0));
    // Example: 200 * 128 / 255 gives 100 and 100 * 128 / 255 gives 50.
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

// Two 4 x 4 cells: an opaque one and a half-transparent one, its pixels
// premultiplied when the texture says so.
Texture2D* makeFadeCells(bool premultiplied) {
    // The premultiplied half cell is about the straight one times 128 / 255; for example 240 gives
    // 120.
    Texture2D* texture = makeTexture(premultiplied ? "fade_pm" : "fade_straight", 8, 4, premultiplied,
                                     [premultiplied](int x, int) -> Rgba {
                                         if (x < 4) return {200, 160, 40, 255};
                                         if (premultiplied) return {120, 60, 30, 128};
                                         return {240, 120, 60, 128};
                                     });
    texture->setNearestFiltering();
    return texture;
}

// A label atlas and sprites of the same cells get the same colour and
// opacity and must draw the same pixels over a grey ground, whichever way
// the opacity reaches them.
TEST_F(AtlasNodeTest, LabelsDrawTheirCellsAsSpritesOfThoseCellsDoAtAnyOpacity) {
    // Own fades the nodes directly. ColourAfterOpacity sets the opacity before the colour. Parent
    // fades a cascading parent. NewTextAfter sets the text after fading.
    enum class Way { Own, ColourAfterOpacity, Parent, NewTextAfter };
    struct Case {
        const char* what;
        bool premultiplied;
        uint8_t opacity;
        ColorRGB colour;
        Way way;
    };
    const ColorRGB white = ColorRGB::WHITE;
    const ColorRGB orange(255, 128, 0);
    const Case cases[] = {
        {"premultiplied, opaque", true, 255, white, Way::Own},
        {"premultiplied, half", true, 128, white, Way::Own},
        {"premultiplied, gone", true, 0, white, Way::Own},
        {"straight, opaque", false, 255, white, Way::Own},
        {"straight, half", false, 128, white, Way::Own},
        {"straight, gone", false, 0, white, Way::Own},
        {"premultiplied, coloured, half", true, 128, orange, Way::Own},
        {"straight, coloured, half", false, 128, orange, Way::Own},
        {"premultiplied, coloured after the opacity", true, 77, orange, Way::ColourAfterOpacity},
        {"straight, coloured after the opacity", false, 77, orange, Way::ColourAfterOpacity},
        {"premultiplied, a fading parent", true, 128, orange, Way::Parent},
        {"straight, a fading parent", false, 128, orange, Way::Parent},
        {"premultiplied, new text while half", true, 128, orange, Way::NewTextAfter},
    };
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    // The grey layer at z -1 is the ground for every case and stays when each case's nodes are
    // removed.
    scene->addChild(LayerColor::create(ColorRGBA(55, 55, 55, 255)), -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture2D* cells = makeFadeCells(c.premultiplied);
        Node* labelParent = Node::create();
        Node* spriteParent = Node::create();
        scene->addChild(labelParent);
        scene->addChild(spriteParent);
        LabelAtlas* label = LabelAtlas::create();
        // NewTextAfter starts with "1" and sets "01" after painting, so the new quads must pick up
        // the current colour and opacity.
        ASSERT_TRUE(label->initWithString(c.way == Way::NewTextAfter ? "1" : "01", cells, 4, 4, '0'));
        label->setScale(4);
        label->setPosition(0, 28);
        labelParent->addChild(label);
        Sprite* sprites[2];
        for (int i = 0; i < 2; ++i) {
            // Each sprite is cut from the 4 x 4 cell matching the label character at the same
            // index.
            sprites[i] = Sprite::createFromTexture(cells, Rect(static_cast<float>(i) * 4, 0, 4, 4));
            sprites[i]->setAnchorPoint(Vec2(0, 0));
            sprites[i]->setScale(4);
            sprites[i]->setPosition(static_cast<float>(i) * 16, 4);
            spriteParent->addChild(sprites[i]);
        }
        Node* fadedLabel = label;
        std::array<Node*, 2> fadedSprites = {sprites[0], sprites[1]};
        if (c.way == Way::Parent) {
            labelParent->setCascadeOpacityEnabled(true);
            spriteParent->setCascadeOpacityEnabled(true);
            fadedLabel = labelParent;
            // Both entries point to the same parent, so its opacity is set twice with the same
            // value.
            fadedSprites = {spriteParent, spriteParent};
        }
        auto paint = [&](Node* node, const std::array<Node*, 2>& spriteNodes) {
            if (c.way == Way::ColourAfterOpacity) {
                node->setOpacity(c.opacity);
                for (Node* s : spriteNodes) s->setOpacity(c.opacity);
            }
            label->setColor(c.colour);
            for (Sprite* s : sprites) s->setColor(c.colour);
            if (c.way != Way::ColourAfterOpacity) {
                node->setOpacity(c.opacity);
                for (Node* s : spriteNodes) s->setOpacity(c.opacity);
            }
        };
        paint(fadedLabel, fadedSprites);
        if (c.way == Way::NewTextAfter) label->setString("01");

        stepFrame();
        testing::saveFramePng(std::string("label_atlas_fade_") + std::to_string(&c - cases) + ".png", kWidth,
                              kHeight);
        for (int cell = 0; cell < 2; ++cell) {
            // Samples the centre of each 16-point cell: the label row at y 36 and the sprite row
            // at y 12.
            const Rgba fromLabel = readPixel(cell * 16 + 8, 36);
            const Rgba fromSprite = readPixel(cell * 16 + 8, 12);
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(fromLabel[channel], fromSprite[channel], 1)
                    << "cell " << cell << " channel " << channel;
            }
        }
        // The colour as set is what the label reports.
        EXPECT_EQ(label->getColor(), c.colour);
        // Removing both parents leaves only the grey layer for the next case.
        labelParent->removeFromParent();
        spriteParent->removeFromParent();
    }
}

TEST_F(AtlasNodeTest, LabelCharactersMapToCellsFromTheFirstCharacter) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("12", makeDigitCells(), 4, 4, '0'));
    EXPECT_EQ(label->getItemsPerRow(), 10);
    EXPECT_EQ(label->getContentSize(), Size(8, 4));
    const SpriteQuad* quads = label->getTextureAtlas()->getQuads();
    // Cell 1 spans u 0.1 to 0.2 of the 40-pixel row; v runs from 0 at the top to 1 at the bottom.
    EXPECT_FLOAT_EQ(quads[0].tl.texCoord.u, 0.1f);
    EXPECT_FLOAT_EQ(quads[0].br.texCoord.u, 0.2f);
    EXPECT_FLOAT_EQ(quads[1].tl.texCoord.u, 0.2f);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoord.v, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].bl.texCoord.v, 1.0f);
    // Quads are laid out 4 points apart from x 0, so the second quad spans x 4..8.
    EXPECT_EQ(quads[1].tl.position, Vec3(4, 4, 0));
    EXPECT_EQ(quads[1].br.position, Vec3(8, 0, 0));
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '12'>");

    // A byte below the first character wraps around: '/' is cell 255, here
    // row 15, column 15 of a 16 x 16 grid.
    Texture2D* grid = makeSolidTexture("grid", 64, 64, {255, 255, 255, 255});
    // The subtraction from '0' wraps as a byte. With 16 cells per row of the 64 x 64 grid, cell
    // 255 starts at u = v = 60 / 64.
    LabelAtlas* wrapped = LabelAtlas::create();
    ASSERT_TRUE(wrapped->initWithString("/", grid, 4, 4, '0'));
    const SpriteQuad& q = wrapped->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(q.tl.texCoord.u, 60.0f / 64);
    EXPECT_FLOAT_EQ(q.tl.texCoord.v, 60.0f / 64);

    // Beyond the image (one row of cells): an empty quad, no stray texels.
    label->setString("1/");
    // The digit texture has a single row of 10 cells, so cell 255 falls outside it and gives a
    // zero-size quad.
    const SpriteQuad& outside = label->getTextureAtlas()->getQuads()[1];
    EXPECT_EQ(outside.tl.position, outside.br.position);
}

TEST_F(AtlasNodeTest, TheAtlasGrowsWithTheTextAndKeepsItsCapacity) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("1", makeDigitCells(), 4, 4, '0'));
    label->setString("12345");
    // The capacity only needs to reach at least 5; shrinking the text afterwards keeps it
    // unchanged.
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(label->getQuadsToDraw(), 5);
    const std::ptrdiff_t capacity = label->getTextureAtlas()->getCapacity();
    label->setString("12");
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), capacity);
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    label->setString("");
    // An empty string keeps the item height but has zero width and zero quads to draw.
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
    // The empty label still adds a command but contributes no vertices.
    ASSERT_TRUE(empty->initWithString("", makeDigitCells(), 4, 4, '0'));
    scene->addChild(empty);

    stepFrame();
    testing::saveFramePng("label_atlas.png", kWidth, kHeight);
    // Compares RGB within 2 per channel.
    auto near = [](const Rgba& a, const Rgba& b) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > 2) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(readPixel(14, 14), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(30, 14), {0, 255, 0, 255}));
    // With scale 4, x 14, 30 and 46 fall in successive 16-point cells: '1' is red, '2' is green
    // and '0' is the black cell.
    EXPECT_TRUE(near(readPixel(46, 14), {0, 0, 0, 255}));
    // Three quads of 6 vertices each; the empty label adds none.
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 18);

    // Drawing does not refill the quads: a hand-made change survives frames.
    SpriteQuad* quads = label->getTextureAtlas()->getQuads();
    quads[0].tl.color = quads[0].bl.color = quads[0].tr.color = quads[0].br.color = ColorRGBA(0, 0, 0, 255);
    stepFrame();
    // The hand-set black survives a frame, so drawing does not refill the quads.
    EXPECT_TRUE(near(readPixel(14, 14), {0, 0, 0, 255}));
    label->setString("21");
    stepFrame();
    // setString refills the quads, so the first cell now shows '2'.
    EXPECT_TRUE(near(readPixel(14, 14), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(30, 14), {255, 0, 0, 255}));
}

}  // namespace
}  // namespace tessel
