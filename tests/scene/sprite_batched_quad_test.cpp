// A batched sprite's quad, written by the direct update for children of the
// batch node that only translate and scale, must hold the same bits as the
// general update's. Sprites of a subclass always take the general update,
// so each case runs on a Sprite and on a subclass in twin batches, and every
// float they give is compared byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "tessel/math/quaternion.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_batch_node.h"

namespace tessel {
namespace {

// Each special value below feeds the tables, so that both updates must treat the edges the same
// way.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
// This is below the smallest normal float, so it is a denormal.
constexpr float kDenormal = 1e-40f;

// NaNs of other signs and payloads: x86 keeps the first operand's NaN, so
// they show the order of a sum.
float nanWithBits(uint32_t bits) {
    // memcpy reinterprets the bits without type punning through a pointer.
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
const float kNegativeNaN = nanWithBits(0xffc00000u);
const float kPayloadNaN = nanWithBits(0x7fc12345u);

// Takes the general update: the direct one is for Sprite itself.
class GeneralSprite : public Sprite {
public:
    // Returns nullptr if initialisation fails. Otherwise the sprite is autoreleased, as Sprite's
    // own factory sprites are.
    static GeneralSprite* create(Texture2D* texture, const Rect& rect) {
        auto* sprite = new GeneralSprite();
        if (!sprite->initFromTexture(texture, rect)) {
            delete sprite;
            return nullptr;
        }
        sprite->autorelease();
        return sprite;
    }
};

using SpriteSetup = std::function<void(Sprite*)>;

// The three vectors run in parallel: entry i of each refers to the same case on the direct side,
// on the general side, and by name.
struct Twins {
    SpriteBatchNode* direct = nullptr;
    SpriteBatchNode* general = nullptr;
    std::vector<Sprite*> directSprites;
    std::vector<Sprite*> generalSprites;
    std::vector<std::string> names;
};

// Compares bits, so a NaN matches only the same NaN and -0 differs from +0, where == would say
// otherwise.
bool sameBytes(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

class SpriteBatchedQuadTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The 64-by-32 sheet is large enough for every rectangle the cases use.
        texture = test::makeSolidTexture("batched quad sheet", 64, 32, {255, 255, 255, 255});
        ASSERT_NE(texture, nullptr);
        // Two batches of the same texture, one holding plain sprites and one holding the subclass.
        twins.direct = SpriteBatchNode::createFromTexture(texture);
        twins.general = SpriteBatchNode::createFromTexture(texture);
        ASSERT_NE(twins.direct, nullptr);
        ASSERT_NE(twins.general, nullptr);
    }

    // The same sprite in both batches, set up the same way.
    void add(const std::string& name, const Rect& rect, const SpriteSetup& setup) {
        Sprite* direct = Sprite::createFromTexture(texture, rect);
        Sprite* general = GeneralSprite::create(texture, rect);
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(general, nullptr);
        // Each twin joins its batch before its setup runs, so every setter acts on an already
        // batched sprite.
        twins.direct->addChild(direct);
        twins.general->addChild(general);
        setup(direct);
        setup(general);
        twins.directSprites.push_back(direct);
        twins.generalSprites.push_back(general);
        twins.names.push_back(name);
    }

    void drawBoth() {
        Renderer* renderer = director()->getRenderer();
        // visit is used rather than draw, so each batch updates its sprites' transforms and quads
        // before rendering.
        twins.direct->visit(renderer, Mat4(), 0);
        twins.general->visit(renderer, Mat4(), 0);
        renderer->render();
    }

    // Every quad in both atlases, then each sprite's own quad and matrices.
    void expectSameBits(const char* round) {
        TextureAtlas* directAtlas = twins.direct->getTextureAtlas();
        TextureAtlas* generalAtlas = twins.general->getTextureAtlas();
        // Differing quad counts would make index comparisons meaningless, so the test stops there.
        ASSERT_EQ(directAtlas->getTotalQuads(), generalAtlas->getTotalQuads()) << round;
        for (size_t i = 0; i < twins.directSprites.size(); ++i) {
            Sprite* direct = twins.directSprites[i];
            Sprite* general = twins.generalSprites[i];
            const std::string what = std::string(round) + ": " + twins.names[i];
            ASSERT_EQ(direct->getAtlasIndex(), general->getAtlasIndex()) << what;
            const int64_t index = direct->getAtlasIndex();
            // The atlas is read only at indices inside it, and the sprite's own quad is compared
            // whatever its index.
            if (index >= 0 && index < directAtlas->getTotalQuads()) {
                EXPECT_TRUE(sameBytes(&directAtlas->getQuads()[index], &generalAtlas->getQuads()[index],
                                      sizeof(SpriteQuad)))
                    << what << ": atlas quad";
            }
            EXPECT_TRUE(sameBytes(&direct->getQuad(), &general->getQuad(), sizeof(SpriteQuad))) << what << ": quad";
            EXPECT_TRUE(sameBytes(direct->getTransformToBatch().m, general->getTransformToBatch().m, sizeof(Mat4)))
                << what << ": matrix to the batch";
            EXPECT_TRUE(sameBytes(direct->getNodeToParentTransform().m, general->getNodeToParentTransform().m,
                                  sizeof(Mat4)))
                << what << ": node matrix";
            EXPECT_EQ(direct->isShouldBeHidden(), general->isShouldBeHidden()) << what;
            EXPECT_EQ(direct->isDirty(), general->isDirty()) << what;
            // Only visible direct children of the batch are placed by their own node matrix, so
            // only these get the independent corner check.
            if (direct->getParent() == twins.direct && direct->isVisible()) expectCornersOfNodeMatrix(direct, what);
        }
    }

    // Beside the twin: a child of the batch node is placed by its own node
    // matrix, each corner coordinate (translation + x * a) + y * b.
    static void expectCornersOfNodeMatrix(Sprite* sprite, const std::string& what) {
        const Mat4 node = sprite->getNodeToParentTransform();
        // For a direct child of the batch, the matrix to the batch is the node matrix itself.
        EXPECT_TRUE(sameBytes(sprite->getTransformToBatch().m, node.m, sizeof(Mat4))) << what;
        const float* m = node.m;
        const float x1 = sprite->getOffsetPosition().x;
        const float y1 = sprite->getOffsetPosition().y;
        const float x2 = x1 + sprite->getTextureRect().size.width;
        const float y2 = y1 + sprite->getTextureRect().size.height;
        const float z = sprite->getPositionZ();
        // The sum is grouped as the general update groups it, because float addition is not
        // associative and a NaN's payload depends on operand order. For example, an identity
        // matrix translated by (10, 20) with offset (0, 0) and an 8-high rectangle puts tl at (10,
        // 28).
        auto corner = [&](float x, float y) { return Vec3(m[12] + x * m[0] + y * m[4], m[13] + x * m[1] + y * m[5], z); };
        const SpriteQuad& quad = sprite->getQuad();
        // The corners go in the same order as the vertices below: tl is (x1, y2), bl is (x1, y1),
        // tr is (x2, y2) and br is (x2, y1).
        const Vec3 expected[] = {corner(x1, y2), corner(x1, y1), corner(x2, y2), corner(x2, y1)};
        const SpriteVertex* vertices[] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(sameBytes(&vertices[i]->position, &expected[i], sizeof(Vec3))) << what << ": corner " << i;
        }
    }

    Texture2D* texture = nullptr;
    Twins twins;
};

std::string text(float value) {
    char buffer[32];
    // A "(-)" suffix is appended to a negative zero, so that case names stay apart where the
    // printed number alone might match.
    std::snprintf(buffer, sizeof(buffer), "%g%s", value, std::signbit(value) && value == 0 ? "(-)" : "");
    return buffer;
}

TEST_F(SpriteBatchedQuadTest, TranslatedAndScaledSpritesGiveTheGeneralBits) {
    // The values run from zeros of both signs through denormals and huge values to infinities and
    // NaNs.
    const float positions[] = {0.0f,  -0.0f, 1.5f, -7.25f, 100.3f, kDenormal,   -kDenormal,
                               3e38f, -kMax, kInf, kNaN,   -kInf,  kNegativeNaN};
    const float scales[] = {1.0f, -1.0f, 0.0f, -0.0f, 2.5f, kDenormal, 3e38f, -kInf, kNaN, kPayloadNaN};
    const Vec2 anchors[] = {Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f), Vec2(-0.0f, 0.0f), Vec2(1.0f, 0.0f),
                            Vec2(0.25f, -0.0f)};
    // The loops below build 13 × 10 × 5 × 2 = 1300 sprite pairs, and count indexes them.
    int count = 0;
    for (float x : positions) {
        for (float scale : scales) {
            for (const Vec2& anchor : anchors) {
                for (bool ignoreAnchor : {false, true}) {
                    // The y position and scale come from elsewhere in the
                    // tables so that the axes differ.
                    const float y = positions[(count * 7 + 3) % std::size(positions)];
                    const float scaleY = scales[(count * 5 + 1) % std::size(scales)];
                    // z cycles through +0, -0 and 4.5, so both zero signs reach the quads.
                    const float z = count % 3 == 0 ? 0.0f : count % 3 == 1 ? -0.0f : 4.5f;
                    const std::string name = "x " + text(x) + " y " + text(y) + " scale " + text(scale) + "," +
                                             text(scaleY) + " anchor " + text(anchor.x) + "," + text(anchor.y) +
                                             (ignoreAnchor ? " ignoring it" : "") + " z " + text(z);
                    // The capture is by value, because the lambda runs after these loop variables
                    // change.
                    add(name, Rect(2, 3, 16, 8), [=](Sprite* s) {
                        // From elsewhere, so that the setters take a -0.
                        s->setPosition(1.0f, 1.0f);
                        s->setPositionZ(1.0f);
                        s->setPosition(x, y);
                        s->setPositionZ(z);
                        s->setScale(scale, scaleY);
                        s->setAnchorPoint(anchor);
                        s->setIgnoreAnchorPointForPosition(ignoreAnchor);
                    });
                    ++count;
                }
            }
        }
    }
    drawBoth();
    expectSameBits("first frame");

    // Moved again: the second update starts from the first one's state.
    for (auto* sprites : {&twins.directSprites, &twins.generalSprites}) {
        for (size_t i = 0; i < sprites->size(); ++i) {
            Sprite* s = (*sprites)[i];
            // For example, x = 1.5 becomes 1.5 × 0.5 - 1 = -0.25, and sprite 3 moves 3 up in y.
            s->setPosition(s->getPosition().x * 0.5f - 1.0f, s->getPosition().y + static_cast<float>(i % 5));
        }
    }
    drawBoth();
    expectSameBits("moved");
}

TEST_F(SpriteBatchedQuadTest, EveryOtherKindOfSpriteGivesTheGeneralBits) {
    // Every setter here leaves a matrix that is more than a plain translation and scale, or
    // changes the rectangle, visibility, z or colour instead.
    const std::vector<std::pair<std::string, SpriteSetup>> cases = {
        {"untouched", [](Sprite*) {}},
        {"rotated", [](Sprite* s) { s->setRotation(30.0f); }},
        {"turned a whole turn", [](Sprite* s) { s->setRotation(360.0f); }},
        {"rotated by -0", [](Sprite* s) { s->setRotation(-0.0f); }},
        {"rotationally skewed", [](Sprite* s) { s->setRotationSkewX(15.0f); }},
        {"skewed", [](Sprite* s) { s->setSkewX(10.0f); }},
        {"skewed in y and scaled", [](Sprite* s) {
             s->setSkewY(-20.0f);
             s->setScale(2.0f, 0.5f);
         }},
        {"skewed by -0", [](Sprite* s) { s->setSkewX(-0.0f); }},
        {"skewed by NaN", [](Sprite* s) { s->setSkewY(kNaN); }},
        {"turned in 3D", [](Sprite* s) { s->setRotation3D(Vec3(10.0f, 20.0f, 0.0f)); }},
        {"turned about x", [](Sprite* s) { s->setRotation3D(Vec3(30.0f, 0.0f, 0.0f)); }},
        {"turned about y", [](Sprite* s) { s->setRotation3D(Vec3(0.0f, -40.0f, 0.0f)); }},
        // Quaternions are used as given: w = 1 alone is no proof of no turn.
        {"an unnormalised quaternion in x", [](Sprite* s) { s->setRotationQuat(Quaternion(0.25f, 0, 0, 1)); }},
        {"an unnormalised quaternion in y", [](Sprite* s) { s->setRotationQuat(Quaternion(0, -0.5f, 0, 1)); }},
        {"an unnormalised quaternion in z", [](Sprite* s) { s->setRotationQuat(Quaternion(0, 0, 0.125f, 1)); }},
        {"flipped in x", [](Sprite* s) { s->setFlippedX(true); }},
        {"flipped in y and moved", [](Sprite* s) {
             s->setFlippedY(true);
             s->setPosition(5, 6);
         }},
        {"scaled in z", [](Sprite* s) { s->setScaleZ(-3.0f); }},
        {"an additional matrix", [](Sprite* s) {
             // m[12] adds an x translation of 3, and m[1] couples x into y by 0.25.
             Mat4 extra;
             extra.m[12] = 3.0f;
             extra.m[1] = 0.25f;
             s->setAdditionalTransform(&extra);
         }},
        {"a matrix set from outside", [](Sprite* s) {
             // The set matrix mirrors and doubles x, moves it by 11, and puts a -0 in the y
             // translation.
             Mat4 set;
             set.m[0] = -2.0f;
             set.m[12] = 11.0f;
             set.m[13] = -0.0f;
             s->setNodeToParentTransform(set);
         }},
        {"a trimmed rectangle", [](Sprite* s) { s->setTextureRect(Rect(4, 4, 10, 6), false, Size(20, 12)); }},
        {"a rotated rectangle", [](Sprite* s) { s->setTextureRect(Rect(0, 0, 8, 16), true, Size(16, 8)); }},
        {"an empty rectangle", [](Sprite* s) { s->setTextureRect(Rect()); }},
        {"hidden", [](Sprite* s) {
             s->setPosition(9, 9);
             s->setVisible(false);
         }},
        {"z at infinity", [](Sprite* s) { s->setPositionZ(kInf); }},
        {"huge anchor offset", [](Sprite* s) {
             // Half of 3e38, scaled by 4, is beyond the largest float of about 3.4e38, so
             // anchor-based products overflow.
             s->setContentSize(Size(3e38f, 3e38f));
             s->setScale(4.0f);
         }},
        {"coloured", [](Sprite* s) {
             s->setColor(ColorRGB(10, 200, 30));
             s->setOpacity(128);
         }},
    };
    // Every case uses the same rectangle, so only the setup differs between sprites.
    for (const auto& c : cases) add(c.first, Rect(2, 3, 16, 8), c.second);
    drawBoth();
    expectSameBits("first frame");
    // The second frame starts from the state the first one left in each sprite.
    for (auto* sprites : {&twins.directSprites, &twins.generalSprites}) {
        for (Sprite* s : *sprites) s->setPosition(s->getPosition().x + 2.5f, s->getPosition().y - 1.0f);
    }
    drawBoth();
    expectSameBits("moved");
}

// A child of the batch node pointed at another sprite through setParent (the
// batch still lists it) follows that sprite's matrix, as the general update
// does; pointed back, it takes the direct update again.
TEST_F(SpriteBatchedQuadTest, AChildGivenAnotherParentFollowsThatParent) {
    add("parent", Rect(0, 0, 16, 16), [](Sprite* s) {
        s->setPosition(40.0f, 30.0f);
        // The negative y scale flips whatever follows this parent.
        s->setScale(2.0f, -0.5f);
    });
    add("redirected", Rect(2, 3, 8, 8), [](Sprite* s) { s->setPosition(3.0f, 4.0f); });
    drawBoth();
    expectSameBits("first frame");

    // setParent moves only the parent pointer, so the batch still lists the sprite as its child
    // while its matrix now goes through the other sprite.
    auto redirect = [this](bool toParent, float x) {
        for (auto* side : {&twins.directSprites, &twins.generalSprites}) {
            // The cast gives both branches of the conditional the same Node pointer type.
            Node* batch = side == &twins.directSprites ? static_cast<Node*>(twins.direct) : twins.general;
            Sprite* redirected = (*side)[1];
            redirected->setParent(toParent ? (*side)[0] : batch);
            redirected->setPosition(x, 4.0f);
        }
    };
    redirect(true, 5.0f);
    drawBoth();
    expectSameBits("under the other sprite");
    // Under the other sprite, the matrix to the batch is that sprite's matrix to the batch times
    // the child's own node matrix.
    const Mat4 expected = twins.directSprites[0]->getTransformToBatch() *
                          twins.directSprites[1]->getNodeToParentTransform();
    EXPECT_TRUE(sameBytes(twins.directSprites[1]->getTransformToBatch().m, expected.m, sizeof(Mat4)));

    // Pointing the sprite back at its batch must give the direct child's result again.
    redirect(false, 6.0f);
    drawBoth();
    expectSameBits("back under the batch");
}

// A subclass's own node matrix places its batched quad.
class SkewedByDefinitionSprite : public Sprite {
public:
    static SkewedByDefinitionSprite* create(Texture2D* texture) {
        auto* sprite = new SkewedByDefinitionSprite();
        if (!sprite->initFromTexture(texture, Rect(0, 0, 8, 8))) {
            delete sprite;
            return nullptr;
        }
        sprite->autorelease();
        return sprite;
    }
    // The override changes only m[4], the y-to-x term of the node matrix. _fixed is mutable so
    // that this const method can return a reference to it.
    const Mat4& getNodeToParentTransform() const override {
        _fixed = Sprite::getNodeToParentTransform();
        _fixed.m[4] = 0.5f;
        return _fixed;
    }

private:
    mutable Mat4 _fixed;
};

TEST_F(SpriteBatchedQuadTest, SubclassesPlaceTheirQuadsWithTheirOwnNodeMatrix) {
    SkewedByDefinitionSprite* sprite = SkewedByDefinitionSprite::create(texture);
    ASSERT_NE(sprite, nullptr);
    twins.direct->addChild(sprite);
    sprite->setPosition(10.0f, 20.0f);
    drawBoth();
    // The top-left corner (0, 8) in node space: x moves by 8 * 0.5.
    const SpriteQuad& quad = twins.direct->getTextureAtlas()->getQuads()[sprite->getAtlasIndex()];
    // The 8-by-8 sprite at (10, 20), anchored at its centre, has its lower-left corner at (6, 16).
    // Its top-left corner (0, 8) lands at x 6 + 8 × 0.5 = 10 and y 16 + 8 = 24.
    EXPECT_EQ(quad.tl.position, Vec3(6.0f + 4.0f, 24.0f, 0.0f));
    EXPECT_EQ(quad.bl.position, Vec3(6.0f, 16.0f, 0.0f));
}

TEST_F(SpriteBatchedQuadTest, NestedSpritesFollowTheirDirectlyUpdatedParents) {
    for (int round = 0; round < 2; ++round) {
        // The first parent mirrors x with -1, and the second scales it by 1.5.
        add("parent " + std::to_string(round), Rect(0, 0, 16, 16), [round](Sprite* s) {
            s->setPosition(20.0f + round, -0.0f);
            s->setScale(round == 0 ? -1.0f : 1.5f, 2.0f);
        });
    }
    // Children of each parent, one below it and one above, and a grandchild.
    auto addChildren = [this](std::vector<Sprite*>& sprites, bool general) {
        for (Sprite* parent : std::vector<Sprite*>(sprites)) {
            auto make = [&]() -> Sprite* {
                // The general side builds its children from the subclass too, so no sprite there
                // takes the direct update.
                return general ? GeneralSprite::create(texture, Rect(1, 1, 4, 6))
                               : Sprite::createFromTexture(texture, Rect(1, 1, 4, 6));
            };
            Sprite* below = make();
            Sprite* above = make();
            Sprite* grandchild = make();
            below->setPosition(-3.0f, 2.0f);
            // This gives a denormal x with a -0 x scale, so zero and denormal edges also pass
            // through a nested parent.
            above->setPosition(kDenormal, 7.0f);
            above->setScale(-0.0f, 3.0f);
            grandchild->setPosition(1.0f, -1.0f);
            grandchild->setRotation(45.0f);
            // One child at -1 and one at 1 puts quads on both sides of the parent in atlas order.
            parent->addChild(below, -1);
            parent->addChild(above, 1);
            above->addChild(grandchild);
        }
    };
    addChildren(twins.directSprites, false);
    addChildren(twins.generalSprites, true);
    drawBoth();
    expectSameBits("first frame");
    // Both trees must flatten to the same number of descendants before pairing them by index.
    ASSERT_EQ(twins.direct->getDescendants().size(), twins.general->getDescendants().size());
    for (size_t i = 0; i < twins.direct->getDescendants().size(); ++i) {
        const Sprite* direct = twins.direct->getDescendants()[i];
        const Sprite* general = twins.general->getDescendants()[i];
        EXPECT_TRUE(sameBytes(&direct->getQuad(), &general->getQuad(), sizeof(SpriteQuad))) << i;
        EXPECT_TRUE(sameBytes(&twins.direct->getTextureAtlas()->getQuads()[i],
                              &twins.general->getTextureAtlas()->getQuads()[i], sizeof(SpriteQuad)))
            << i;
    }

    // Moving the parents moves the children's quads.
    const SpriteQuad before = twins.direct->getTextureAtlas()->getQuads()[0];
    for (auto* sprites : {&twins.directSprites, &twins.generalSprites}) {
        for (Sprite* s : *sprites) s->setPosition(s->getPosition().x - 4.0f, 8.0f);
    }
    drawBoth();
    expectSameBits("moved");
    for (size_t i = 0; i < twins.direct->getDescendants().size(); ++i) {
        EXPECT_TRUE(sameBytes(&twins.direct->getTextureAtlas()->getQuads()[i],
                              &twins.general->getTextureAtlas()->getQuads()[i], sizeof(SpriteQuad)))
            << i;
    }
    // Moving the parents must change at least the quad at index 0, and the twin check above
    // requires both sides to change alike.
    EXPECT_FALSE(sameBytes(&before, &twins.direct->getTextureAtlas()->getQuads()[0], sizeof(SpriteQuad)));
}

}  // namespace
}  // namespace tessel
