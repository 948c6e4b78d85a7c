/*
 * Checks how a sprite batch node keeps its texture atlas in step with its sprite tree. It covers
 * how capacity grows, which atlas index each descendant gets after sorting, and how quads follow
 * their sprites when the tree is reordered or pruned. It also checks how hidden parents and z
 * values shape the quads, that a whole batch is one draw call, and what becomes of sprites that
 * outlive their batch. atlasOrder asserts that every descendant's atlas index equals its position
 * in getDescendants, so each order check also checks the indices.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "support/gl_call_counter.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_batch_node.h"

namespace tessel {
namespace {

using test::GLCallCounter;

class SpriteBatchNodeTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        texture = test::makeSolidTexture("sheet", 16, 16, {255, 255, 255, 255});
        ASSERT_NE(texture, nullptr);
    }

    Sprite* sprite(const std::string& name) {
        Sprite* s = Sprite::createFromTexture(texture, Rect(0, 0, 4, 4));
        s->setName(name);
        return s;
    }

    // The names of the descendants in atlas order, checking that every atlas
    // index matches the position.
    static std::vector<std::string> atlasOrder(const SpriteBatchNode* batch) {
        std::vector<std::string> names;
        const std::vector<Sprite*>& descendants = batch->getDescendants();
        for (size_t i = 0; i < descendants.size(); ++i) {
            // A mismatch is reported under the sprite's name but does not stop the walk, so the
            // returned name list stays complete.
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<int64_t>(i)) << descendants[i]->getName();
            names.push_back(descendants[i]->getName());
        }
        return names;
    }

    Texture2D* texture = nullptr;
};

TEST_F(SpriteBatchNodeTest, TheAtlasGrowsByAThird) {
    // A requested capacity of 0 falls back to the default capacity.
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), SpriteBatchNode::DEFAULT_CAPACITY);
    for (int i = 0; i < 29; ++i) batch->addChild(sprite("s"));
    // Twenty-nine sprites still fit in twenty-nine slots without growing the atlas.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(sprite("s30"));
    // The thirtieth sprite overflows the 29 slots, and the atlas grows to 40, which is 30 plus a
    // third of 30.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30);

    // Only sprites can join.
    batch->addChild(Node::create());
    // The plain node is refused, so the count stays at the thirty sprites.
    EXPECT_EQ(batch->getChildrenCount(), 30u);
}

TEST_F(SpriteBatchNodeTest, ChildrenBelowZeroComeBeforeTheirParent) {
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    Sprite* parent = sprite("parent");
    batch->addChild(parent, 0);
    parent->addChild(sprite("plus one"), 1);
    parent->addChild(sprite("minus one"), -1);
    parent->addChild(sprite("zero"), 0);
    Sprite* other = sprite("other");
    batch->addChild(other, -5);
    batch->sortAllChildren();
    // "other" at -5 comes first, then the parent's subtree. Children below zero precede the
    // parent, and the rest follow in z order: zero, then one.
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"other", "minus one", "parent", "zero", "plus one"}));

    // Moving a child re-sorts at the next visit.
    parent->getChildByName("plus one")->setLocalZOrder(-2);
    batch->sortAllChildren();
    // At -2, "plus one" now sorts before "minus one" at -1, and both stay ahead of their parent.
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"other", "plus one", "minus one", "parent", "zero"}));
}

// Once the walk has given out the atlas indices, every sprite's order of
// arrival is back at 0: the atlas order is what counts from then on.
TEST_F(SpriteBatchNodeTest, TheIndexWalkResetsTheOrderOfArrival) {
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    Sprite* parent = sprite("parent");
    batch->addChild(parent, 0);
    parent->addChild(sprite("below"), -1);
    parent->addChild(sprite("above"), 1);
    batch->addChild(sprite("second"), 0);
    batch->addChild(sprite("third"), 0);
    // Giving every sprite the same arrival means the tie among the three z-0 siblings cannot be
    // broken by arrival.
    for (Sprite* s : batch->getDescendants()) s->setOrderOfArrival(7);
    batch->sortAllChildren();
    // The z-0 siblings keep the order they were added in, with the parent's subtree expanded in
    // place.
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"below", "parent", "above", "second", "third"}));
    for (Sprite* s : batch->getDescendants()) EXPECT_EQ(s->getOrderOfArrival(), 0) << s->getName();
}

TEST_F(SpriteBatchNodeTest, QuadsMoveWithTheirSpritesWhenReindexed) {
    // Each sprite's red component names it, so that the quad found at an
    // atlas index shows which sprite it belongs to.
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    std::vector<Sprite*> sprites;
    auto make = [&](int id) {
        Sprite* s = sprite(std::to_string(id));
        // The red channel carries the id, so 1 to 6 are told apart in the quads.
        s->setColor(ColorRGB(static_cast<uint8_t>(id), 0, 0));
        sprites.push_back(s);
        return s;
    };
    Sprite* parent = make(1);
    batch->addChild(make(2), 3);
    batch->addChild(parent, 0);
    parent->addChild(make(3), 2);
    parent->addChild(make(4), -1);
    Sprite* grandchild = make(5);
    // sprites[3] is sprite "4", so "5" becomes a grandchild of the parent at z -4.
    sprites[3]->addChild(grandchild, -4);
    batch->addChild(make(6), -2);
    // Checks two opposite corners of every descendant's quad against its colour, at whatever index
    // it now holds.
    auto quadsMatchSprites = [&]() {
        const SpriteQuad* quads = batch->getTextureAtlas()->getQuads();
        for (Sprite* s : batch->getDescendants()) {
            EXPECT_EQ(quads[s->getAtlasIndex()].tl.color.r, s->getColor().r) << s->getName();
            EXPECT_EQ(quads[s->getAtlasIndex()].br.color.r, s->getColor().r) << s->getName();
        }
    };
    batch->sortAllChildren();
    // "6" at -2 leads. In the parent's subtree, "5" (-4 under "4") precedes "4" (-1), then comes
    // the parent "1", then "3" (2), and finally "2" at 3 on the batch.
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"6", "5", "4", "1", "3", "2"}));
    quadsMatchSprites();

    // Sprite "6" jumps to z 9 and so to the end, and the grandchild "5" now sits above "4".
    sprites[5]->setLocalZOrder(9);
    grandchild->setLocalZOrder(1);
    batch->sortAllChildren();
    // With "5" at 1, it follows its parent "4", and the whole subtree of "1" now leads the batch.
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"4", "5", "1", "3", "2", "6"}));
    quadsMatchSprites();

    // Removing "4" takes its child "5" with it, and the four that remain are packed into indices 0
    // to 3.
    parent->removeChild(sprites[3]);
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"1", "3", "2", "6"}));
    quadsMatchSprites();
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteReindexesTheRest) {
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 5; ++i) {
        sprites.push_back(sprite(std::to_string(i)));
        batch->addChild(sprites.back());
    }
    // The sprites after the removed one move down a slot, so "3" and "4" take indices 2 and 3.
    batch->removeChild(sprites[2]);
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"0", "1", "3", "4"}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4);
    EXPECT_EQ(sprites[2]->getBatchNode(), nullptr);

    // A batched sprite's child takes its own quad, and leaves with its parent.
    Sprite* child = sprite("child");
    sprites[0]->addChild(child);
    // Four quads plus one for the child of the batched sprite.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 5);
    EXPECT_EQ(child->getBatchNode(), batch);
    // The child goes with sprites[0], leaving three quads for "1", "3" and "4".
    batch->removeChild(sprites[0]);
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"1", "3", "4"}));
    EXPECT_EQ(child->getBatchNode(), nullptr);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(SpriteBatchNodeTest, ReorderingToTheSameZChangesNothing) {
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    Sprite* a = sprite("a");
    batch->addChild(a, 3);
    batch->sortAllChildren();
    // The order of arrival is read after sorting, when the index walk has reset it.
    const int arrival = a->getOrderOfArrival();
    // Reordering to the z the sprite already has does nothing, so the arrival is left unchanged.
    batch->reorderChild(a, 3);
    EXPECT_EQ(a->getOrderOfArrival(), arrival);
    // A different z is stored on the sprite.
    batch->reorderChild(a, 4);
    EXPECT_EQ(a->getLocalZOrder(), 4);
}

TEST_F(SpriteBatchNodeTest, QuadsFollowTheTreeAndHiddenParentsHideTheirChildren) {
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    Sprite* parent = sprite("parent");
    Sprite* child = sprite("child");
    parent->setPosition(10, 20);
    child->setPosition(2, 0);
    batch->addChild(parent);
    parent->addChild(child);
    Renderer* renderer = director()->getRenderer();
    // The identity matrix and zero flags leave the quads in batch space.
    batch->draw(renderer, Mat4(), 0);
    renderer->render();
    const SpriteQuad* quads = batch->getTextureAtlas()->getQuads();
    // The parent's lower-left corner: position minus half its size.
    EXPECT_EQ(quads[parent->getAtlasIndex()].bl.position, Vec3(8, 18, 0));
    // The child is placed in its parent's space, from the parent's corner.
    EXPECT_EQ(quads[child->getAtlasIndex()].bl.position, Vec3(8, 16, 0));
    // The top-right corner is the lower-left corner (8, 16) plus the 4-by-4 rectangle.
    EXPECT_EQ(quads[child->getAtlasIndex()].tr.position, Vec3(12, 20, 0));

    // Only the parent is hidden, and the child is reached through the parent's visibility.
    parent->setVisible(false);
    batch->draw(renderer, Mat4(), 0);
    renderer->render();
    // The hidden parent marks its child as one to hide, and the child's quad collapses to all-zero
    // positions.
    EXPECT_TRUE(child->isShouldBeHidden());
    const SpriteQuad& hidden = batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()];
    for (const SpriteVertex* v : {&hidden.bl, &hidden.br, &hidden.tl, &hidden.tr}) EXPECT_EQ(v->position, Vec3());
}

// A batched sprite's corners carry its own z, whatever its parent's: the
// atlas holds flat quads at each sprite's depth.
TEST_F(SpriteBatchNodeTest, AtlasQuadsTakeEachSpritesOwnZ) {
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    Sprite* parent = sprite("parent");
    Sprite* child = sprite("child");
    parent->setPosition(10, 20);
    // The parent's z is 3 and the child's z is -2. Below, each quad carries its own sprite's z,
    // not a sum of the two.
    parent->setPositionZ(3);
    child->setPositionZ(-2);
    batch->addChild(parent);
    parent->addChild(child);
    Sprite* flat = sprite("flat");
    batch->addChild(flat);
    Renderer* renderer = director()->getRenderer();
    batch->draw(renderer, Mat4(), 0);
    renderer->render();
    const SpriteQuad* quads = batch->getTextureAtlas()->getQuads();
    const struct {
        const Sprite* sprite;
        float z;
    } cases[] = {{parent, 3}, {child, -2}, {flat, 0}};
    for (const auto& c : cases) {
        const SpriteQuad& q = quads[c.sprite->getAtlasIndex()];
        for (const SpriteVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) EXPECT_EQ(v->position.z, c.z) << c.sprite->getName();
    }
    // The x and y are the same corner (8, 18) as in the unskewed case, and only z takes the
    // parent's 3.
    EXPECT_EQ(quads[parent->getAtlasIndex()].bl.position, Vec3(8, 18, 3));

    // A z changed after the first draw reaches the child's quad on the next draw.
    child->setPositionZ(5);
    batch->draw(renderer, Mat4(), 0);
    renderer->render();
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()].tr.position.z, 5);
}

TEST_F(SpriteBatchNodeTest, OneDrawForTheWholeBatchAndNoneWhenEmpty) {
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture);
    Renderer* renderer = director()->getRenderer();
    GLCallCounter::reset();
    batch->draw(renderer, Mat4(), 0);
    renderer->render();
    // An empty batch issues no indexed draw at all.
    EXPECT_EQ(GLCallCounter::count("glDrawElements"), 0);

    for (int i = 0; i < 3; ++i) batch->addChild(sprite("s"));
    GLCallCounter::reset();
    batch->draw(renderer, Mat4(), 0);
    renderer->render();
    // Three sprites share one texture atlas, so the whole batch is drawn with a single call.
    EXPECT_EQ(GLCallCounter::count("glDrawElements"), 1);
    // The tag in the description is -1 because this batch was never given a tag.
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
}

TEST_F(SpriteBatchNodeTest, ColourChangesReachTheAtlasOnlyThroughSlotsItHolds) {
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture, 4);
    Sprite* placed = sprite("placed");
    batch->addChild(placed);
    // Writing the quad into slot 0 by hand and clearing the dirty flag leaves the atlas holding
    // the sprite's current quad, so what setColor changes next can be seen on its own.
    batch->getTextureAtlas()->updateQuad(placed->getQuad(), 0);
    placed->setDirty(false);
    placed->setColor(ColorRGB(10, 20, 30));
    // The green value 20 reaches slot 0 at once, without a transform pass.
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[0].tl.color.g, 20);
    EXPECT_FALSE(placed->isDirty());

    // Indices the atlas does not hold write nothing and leave the quad to
    // the next batched transform.
    for (int64_t index : {int64_t{-1}, int64_t{-5}, int64_t{7}}) {
        Sprite* loose = sprite("loose");
        // The sprite is linked to the batch without being added, so the atlas still holds only
        // "placed".
        loose->setBatchNode(batch);
        loose->setAtlasIndex(index);
        loose->setColor(ColorRGB(1, 2, 3));
        EXPECT_TRUE(loose->isDirty()) << index;
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1) << index;
        // Unlinking each probe keeps it from reaching the batch in the next round.
        loose->setBatchNode(nullptr);
    }
}

TEST_F(SpriteBatchNodeTest, AppendingAfterSpritesWithoutQuadsStaysInsideTheAtlas) {
    // Sprites added without a quad fill the descendants but not the atlas.
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture, 3);
    // The quadless sprites fill the descendants up to index 2 while the atlas, with capacity 3,
    // holds no quads.
    for (int i = 0; i < 3; ++i) batch->addSpriteNoQuad(sprite("no quad"), i, i);
    Sprite* appended = sprite("appended");
    batch->addChild(appended);
    // The appended sprite is indexed after the three quadless ones, and the atlas grows past 3 to
    // hold a quad at that index.
    EXPECT_EQ(appended->getAtlasIndex(), 3);
    EXPECT_GT(batch->getTextureAtlas()->getCapacity(), 3);
}

TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheirBatchNodeForgetIt) {
    auto* batch = SpriteBatchNode::createFromTexture(texture);
    // Both objects are retained so that clearing the pool leaves one reference each, and the batch
    // can then be destroyed while the sprite lives on.
    batch->retain();
    Sprite* s = sprite("kept");
    s->retain();
    batch->addChild(s);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // This drops the batch's last reference. The surviving sprite loses its batch and its atlas
    // index goes back to the uninitialised value.
    batch->release();
    EXPECT_EQ(s->getBatchNode(), nullptr);
    EXPECT_EQ(s->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    s->release();
}

}  // namespace
}  // namespace tessel
