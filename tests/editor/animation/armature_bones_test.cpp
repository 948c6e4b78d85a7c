// Armatures and their bones: building the bone tree from the records, world
// transforms down a chain, colour from the frames and the armature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "armature_runtime_fixture.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/editor/animation/armatures/skin.h"

namespace tessel {
namespace test {
namespace {

using studio::Armature;
using studio::Bone;

using ArmatureBonesTest = ArmatureRuntimeTest;

TEST_F(ArmatureBonesTest, AnArmatureWithoutANameGetsEmptyRecords) {
    Armature* armature = Armature::create();
    ASSERT_NE(armature, nullptr);
    // With no name the armature is called "new_armature". Records under that name are created in
    // the data manager, with no bones.
    EXPECT_EQ(armature->getName(), "new_armature");
    studio::ArmatureDataManager* registry = studio::ArmatureDataManager::getInstance();
    ASSERT_NE(registry->getArmatureData("new_armature"), nullptr);
    EXPECT_EQ(armature->getArmatureData(), registry->getArmatureData("new_armature"));
    EXPECT_TRUE(armature->getArmatureData()->boneDataDic.empty());
    EXPECT_EQ(armature->getAnimation()->getAnimationData(), registry->getAnimationData("new_armature"));
    EXPECT_TRUE(armature->getBoneDic().empty());
}

TEST_F(ArmatureBonesTest, ParentsComeFirstAndCyclesAndMissingParentsGiveTopBones) {
    // hand and arm come before their parents, a and b name each other, self names itself and
    // orphan names a bone that does not exist.
    registerJson(armatureJson("tree", R"(
        {"name": "hand", "parent": "arm"}, {"name": "arm", "parent": "body"}, {"name": "body"},
        {"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}, {"name": "self", "parent": "self"},
        {"name": "orphan", "parent": "missing"})",
                              R"({"name": "m"})"));
    Armature* armature = Armature::create("tree");
    ASSERT_NE(armature, nullptr);
    // None of the seven bones is dropped: a bad parent only costs the bone its link.
    ASSERT_EQ(armature->getBoneDic().size(), 7u);
    EXPECT_EQ(armature->getBone("hand")->getParentBone(), armature->getBone("arm"));
    EXPECT_EQ(armature->getBone("arm")->getParentBone(), armature->getBone("body"));
    for (const char* top : {"body", "a", "b", "self", "orphan"}) {
        EXPECT_EQ(armature->getBone(top)->getParentBone(), nullptr) << top;
        EXPECT_TRUE(armature->getTopBoneList().contains(armature->getBone(top))) << top;
    }
    // Five top bones: the body-arm-hand chain gives one, and the other four end up with no parent
    // at all.
    EXPECT_EQ(armature->getTopBoneList().size(), 5u);
    // Every bone is a node child of the armature, whatever its place.
    EXPECT_EQ(armature->getChildrenCount(), 7u);
}

TEST_F(ArmatureBonesTest, ParentChainsBeyondTheLimitAreCut) {
    std::string bones = R"({"name": "b0"})";
    // Fifty bones past the limit, each one parented to the bone before it.
    const int count = Armature::kMaxBoneDepth + 50;
    for (int i = 1; i < count; ++i)
        bones += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(i - 1) + "\"}";
    registerJson(armatureJson("deep", bones, R"({"name": "m"})"));
    Armature* armature = Armature::create("deep");
    ASSERT_NE(armature, nullptr);
    // Every bone is kept; only parent links are cut to keep the chain within the limit.
    EXPECT_EQ(armature->getBoneDic().size(), static_cast<size_t>(count));
    EXPECT_GE(armature->getTopBoneList().size(), 1u);
    int longest = 0;
    for (const auto& entry : armature->getBoneDic()) {
        int depth = 0;
        // Counts a bone's ancestors by following getParentBone up to the top.
        for (Bone* up = entry.second->getParentBone(); up; up = up->getParentBone()) ++depth;
        longest = std::max(longest, depth);
    }
    EXPECT_LE(longest, Armature::kMaxBoneDepth);
}

TEST_F(ArmatureBonesTest, ChangingTheParentRefusesRingsAndAnEmptyNameDetaches) {
    registerJson(armatureJson("tree", R"({"name": "body"}, {"name": "arm", "parent": "body"},
        {"name": "hand", "parent": "arm", "x": 2})",
                              R"({"name": "m"})"));
    Armature* armature = Armature::create("tree");
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");
    Bone* hand = armature->getBone("hand");
    // Making body a child of hand, its own descendant, would close a ring, and so would making arm
    // its own parent. Both calls leave the tree as it was.
    armature->changeBoneParent(body, "hand");
    armature->changeBoneParent(arm, "arm");
    EXPECT_EQ(body->getParentBone(), nullptr);
    EXPECT_EQ(arm->getParentBone(), body);

    // Moving hand under body takes it out of arm's children, so arm has no child bones left.
    armature->changeBoneParent(hand, "body");
    EXPECT_EQ(hand->getParentBone(), body);
    EXPECT_EQ(arm->getChildBones().size(), 0u);

    armature->update(0.0f);
    // m[12] is the x translation of the node-to-armature matrix, taken while hand is still in the
    // tree.
    const float before = hand->getNodeToArmatureTransform().m[12];
    // An empty name detaches hand without making it a top bone, so it is in no list that gets
    // updated. body keeps arm as its one child.
    armature->changeBoneParent(hand, "");
    EXPECT_EQ(hand->getParentBone(), nullptr);
    EXPECT_FALSE(armature->getTopBoneList().contains(hand));
    EXPECT_EQ(body->getChildBones().size(), 1u);
    // Out of the tree the bone is no longer updated.
    hand->getTweenData()->x = 50.0f;
    hand->setTransformDirty(true);
    armature->update(0.0f);
    EXPECT_EQ(hand->getNodeToArmatureTransform().m[12], before);
}

TEST_F(ArmatureBonesTest, WorldTransformsFollowARotatedChain) {
    // pi / 2 as kX and -pi / 2 as kY, the skew pair used here for a quarter turn.
    const std::string quarter = R"("kX": 1.5707964, "kY": -1.5707964)";
    registerJson(armatureJson("chain",
                              R"({"name": "body", "x": 10, )" + quarter + R"(}, {"name": "arm", "parent": "body", "x": 5, "y": 3},
                                 {"name": "hand", "parent": "arm", "x": 2, )" +
                                  quarter + "}",
                              R"({"name": "m"})"));
    Armature* armature = Armature::create("chain");
    ASSERT_NE(armature, nullptr);
    // The body turns its children a quarter clockwise: the arm's offset
    // (5, 3) lands at (3, -5) from the body, the hand's (2, 0) at (0, -2)
    // from the arm, and the hand is turned half way round.
    struct Expect {
        const char* bone;
        float x, y, a, b;
    } expects[] = {{"body", 10, 0, 0, -1}, {"arm", 13, -5, 0, -1}, {"hand", 13, -7, -1, 0}};
    for (const Expect& e : expects) {
        // Checks the translation (m[12], m[13]) and the first column (m[0], m[1]). For body, (0,
        // -1) is its x axis turned to point down.
        const Mat4 world = armature->getBone(e.bone)->getNodeToArmatureTransform();
        EXPECT_NEAR(world.m[12], e.x, 1e-4) << e.bone;
        EXPECT_NEAR(world.m[13], e.y, 1e-4) << e.bone;
        EXPECT_NEAR(world.m[0], e.a, 1e-4) << e.bone;
        EXPECT_NEAR(world.m[1], e.b, 1e-4) << e.bone;
    }
    // A bone's own node properties come on top of its pose.
    armature->getBone("body")->setPosition(1, 0);
    // The bone is marked dirty so that update recomputes it; the next test shows an unmarked bone
    // is skipped.
    armature->getBone("body")->setTransformDirty(true);
    armature->update(0.0f);
    EXPECT_NEAR(armature->getBone("hand")->getNodeToArmatureTransform().m[12], 14.0f, 1e-4);
}

TEST_F(ArmatureBonesTest, AnUnchangedBoneIsNotRecomputed) {
    registerJson(armatureJson("one", R"({"name": "body", "x": 3})", R"({"name": "m"})"));
    Armature* armature = Armature::create("one");
    Bone* body = armature->getBone("body");
    armature->update(0.0f);
    EXPECT_FALSE(body->isTransformDirty());
    // Writing the tween data alone does not mark the bone dirty, so this update keeps x 3.
    body->getTweenData()->x = 40.0f;
    armature->update(1.0f / 60);
    EXPECT_EQ(body->getNodeToArmatureTransform().m[12], 3.0f);
    body->setTransformDirty(true);
    armature->update(1.0f / 60);
    // Once marked, the bone takes rest 3 plus tween 40, which is 43, and the dirty flag is cleared
    // again.
    EXPECT_EQ(body->getNodeToArmatureTransform().m[12], 43.0f);
    EXPECT_FALSE(body->isTransformDirty());
}

// A still bone is left as it is, but its display is still updated each
// frame, told that nothing moved: a nested armature shown by it plays on,
// and its skin is not placed again (a skin moved by hand stays moved).
TEST_F(ArmatureBonesTest, AStillBoneKeepsUpdatingItsDisplayToldNothingMoved) {
    registerJson(armatureJson("inner", R"({"name": "core", "display_data": [{"name": "head.png"}]})",
                              R"({"name": "spin", "dr": 10, "lp": true, "mov_bone_data": [{"name": "core",
                                  "frame_data": [{"fi": 0, "x": 0}, {"fi": 9, "x": 9}]}]})"),
                 "inner.json");
    // Display type 1 named after the inner armature gives holder a nested armature as its display,
    // as getChildArmature shows below.
    registerJson(armatureJson("outer", R"({"name": "holder", "display_data": [{"displayType": 1, "name": "inner"}]},
                                          {"name": "hand", "x": 2, "display_data": [{"name": "arm.png"}]})",
                              R"({"name": "m"})"));
    Armature* armature = Armature::create("outer");
    Bone* holder = armature->getBone("holder");
    Bone* hand = armature->getBone("hand");
    // Both bones are put on display 0 before their child armature and render node are read.
    holder->changeDisplayWithIndex(0, false);
    hand->changeDisplayWithIndex(0, false);
    Armature* inner = holder->getChildArmature();
    auto* skin = dynamic_cast<studio::Skin*>(hand->getDisplayRenderNode());
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(skin, nullptr);
    inner->getAnimation()->play("spin");
    armature->update(0.0f);
    // The skin's transform as its bone placed it, kept to compare with later.
    const Mat4 placed = skin->getNodeToParentTransform();
    Bone* core = inner->getBone("core");
    const float coreBefore = core->getNodeToArmatureTransform().m[12];

    // holder's tween x changes without a dirty mark, and the skin is moved by hand.
    holder->getTweenData()->x = 40.0f;
    skin->setPosition(50, 60);
    advance(armature, 3);
    EXPECT_FALSE(holder->isTransformDirty());
    EXPECT_EQ(holder->getNodeToArmatureTransform().m[12], 0.0f);
    // The nested armature kept playing: its core moved more than a unit in three frames.
    EXPECT_GT(core->getNodeToArmatureTransform().m[12], coreBefore + 1.0f);
    EXPECT_NE(skin->getNodeToParentTransform().m[12], placed.m[12]);

    // Once the bone changes, the skin goes back to the bone.
    hand->setTransformDirty(true);
    armature->update(1.0f / 60);
    // The dirty bone places its skin again, undoing the move made by hand in both x and y.
    EXPECT_EQ(skin->getNodeToParentTransform().m[12], placed.m[12]);
    EXPECT_EQ(skin->getNodeToParentTransform().m[13], placed.m[13]);
}

TEST_F(ArmatureBonesTest, ARemovedBoneLeavesThePlayingMovement) {
    const std::string frames = R"("frame_data": [{"fi": 0, "x": 0}, {"fi": 9, "x": 9}])";
    registerJson(armatureJson("pair", R"({"name": "body"}, {"name": "arm", "parent": "body"})",
                              R"({"name": "m", "dr": 10, "lp": true, "mov_bone_data": [{"name": "body", )" + frames +
                                  R"(}, {"name": "arm", )" + frames + "}]}"));
    Armature* armature = Armature::create("pair");
    // Retained so the armature outlives the pool clear below; it is released at the end of the
    // test.
    armature->retain();
    armature->getAnimation()->play("m");
    advance(armature, 2);
    armature->removeBone(armature->getBone("arm"), true);
    // The bone is gone with the pose its tween wrote.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // Only body's tween is left in the player's list.
    EXPECT_EQ(armature->getAnimation()->getTweenList().size(), 1u);
    Bone* body = armature->getBone("body");
    const float before = body->getTweenData()->x;
    advance(armature, 3);
    // body keeps moving along the movement after the removal.
    EXPECT_GT(body->getTweenData()->x, before);
    // Balances the retain above.
    armature->release();
}

TEST_F(ArmatureBonesTest, ADisplayTakesTheFrameTintUnderTheArmatureOpacity) {
    registerJson(R"({"armature_data": [{"name": "tint", "version": 1.1, "bone_data": [
            {"name": "body", "display_data": [{"name": "body.png"}]}]}],
        "animation_data": [{"name": "tint", "mov_data": [{"name": "m", "dr": 10, "mov_bone_data": [
            {"name": "body", "frame_data": [{"fi": 0, "color": {"a": 255, "r": 255, "g": 128, "b": 0}}]}]}]}]})");
    Armature* armature = Armature::create("tint");
    armature->getAnimation()->play("m");
    armature->setOpacity(128);
    Node* display = armature->getBone("body")->getDisplayRenderNode();
    ASSERT_NE(display, nullptr);
    // The display takes the frame's colour (255, 128, 0). With the frame's alpha at 255, it shows
    // the armature's opacity of 128.
    EXPECT_EQ(display->getColor(), ColorRGB(255, 128, 0));
    EXPECT_EQ(display->getOpacity(), 128);
    // The bone itself stays white and opaque; only the display is tinted.
    EXPECT_EQ(armature->getBone("body")->getColor(), ColorRGB(255, 255, 255));
}

TEST_F(ArmatureBonesTest, TheCurrentAnchorDirtiesNothing) {
    Armature* armature = Armature::create();
    armature->setContentSize(Size(10, 20));
    armature->update(0.0f);
    // Updates and transform reads settle the armature first, so the check below sees only what
    // setAnchorPoint does.
    armature->getNodeToParentTransform();
    armature->update(0.0f);
    armature->setAnchorPoint(armature->getAnchorPoint());
    armature->getNodeToParentTransform();
    EXPECT_FALSE(armature->getArmatureTransformDirty());
    // A new anchor (0.5, 0.5) on a 10 by 20 size is (5, 10) in points, and it does dirty the
    // transform.
    armature->setAnchorPoint(Vec2(0.5f, 0.5f));
    EXPECT_EQ(armature->getAnchorPointInPoints(), Vec2(5, 10));
    armature->getNodeToParentTransform();
    EXPECT_TRUE(armature->getArmatureTransformDirty());
}

TEST_F(ArmatureBonesTest, NamesWithoutRecordsGiveAnEmptyArmature) {
    // "still" has animation records but no movements.
    registerJson(R"({"armature_data": [{"name": "still", "version": 1.0, "bone_data": [{"name": "b"}]}],
                     "animation_data": [{"name": "still"}]})");
    // "ghost" has no records at all, yet create still returns an armature with no bones. Playing a
    // movement and updating it must both run through without crashing.
    Armature* ghost = Armature::create("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->getBoneDic().empty());
    ghost->getAnimation()->play("m");
    ghost->update(1.0f / 60);
    Armature* still = Armature::create("still");
    ASSERT_NE(still, nullptr);
    EXPECT_NE(still->getBone("b"), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
