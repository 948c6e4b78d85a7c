// Armature configuration files in the older binary tree form, written by the
// project's tree writer from JSON text.
#include <gtest/gtest.h>

#include <string>

#include "armature_data_fixture.h"
#include "editor/loader/binary_json_writer.h"
#include "tessel/editor/animation/armatures/datas_movement.h"

namespace tessel {
namespace test {
namespace {

using studio::FrameData;
using studio::MovementBoneData;

// Fixture that converts JSON text to the binary tree form before loading, so each test can state
// its input as readable JSON; the base fixture resets the registry after every test.
class ArmatureBinaryTest : public ArmatureDataTest {
protected:
    // The tree image is raw bytes. Building the std::string from the iterator range keeps any zero
    // bytes, because the length comes from the range and not from a terminator.
    void loadTree(const std::string& name, const std::string& json) {
        const std::vector<uint8_t> image = binaryJsonImage(json);
        load(name, std::string(image.begin(), image.end()));
    }
};

TEST_F(ArmatureBinaryTest, MembersAreReadByPositionOrByKey) {
    // The armature record opens with an extra string member ahead of "version". The reader finds
    // some members by their place, not their key, so this record is read, but a display whose
    // first member is "displayType" is not.
    loadTree("hero.csb", R"({
      "content_scale": 2,
      "armature_data": [{"strVersion": "x", "version": 1.1, "name": "hero", "bone_data": [
        {"name": "body", "x": 3, "z": 2, "kX": 0.5, "cY": 4, "color": {"a": 1, "r": 2, "g": 3, "b": 4},
         "display_data": [
           {"name": "body.png", "displayType": 0, "skin_data": [{"x": 1, "kY": 0.25}]},
           {"name": "gun", "displayType": 1},
           {"plist": "fire.plist", "displayType": 2},
           {"displayType": 0, "name": "wrong order"}]},
        {"name": "arm", "parent": "body"}]}],
      "animation_data": [{"name": "hero", "mov_data": [
        {"name": "walk", "lp": "0", "dr": 30, "to": 5, "drTW": 40, "sc": 0.5, "twE": 2, "mov_bone_data": [
          {"name": "body", "dl": 0.5, "frame_data": [
            {"fi": 3, "x": 1, "twE": -1, "twEP": [0, 0.2, 0.3, 0.4, 0.5, 0.6, 1, 1], "dI": 1,
             "bd_src": 770, "bd_dst": 1, "tweenFrame": false, "evt": "hit"}]}]},
        {"name": "run", "lp": true},
        {"name": "idle"}]}],
      "texture_data": [{"name": "body", "width": 16, "pX": 0.25,
        "contour_data": [{"vertex": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}]}]}]
    })");
    const studio::ArmatureData* armature = registry()->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->dataVersion, 1.1f);
    const studio::BoneData* body = armature->getBoneData("body");
    ASSERT_NE(body, nullptr);
    // content_scale 2 doubles positions, so bone x 3 reads 6 and skin x 1 reads 2. z, kX and cY
    // are taken as written.
    EXPECT_EQ(body->x, 6.0f);
    EXPECT_EQ(body->zOrder, 2);
    EXPECT_EQ(body->skewX, 0.5f);
    EXPECT_EQ(body->scaleY, 4.0f);
    // With version 1.1 a colour object sets isUseColorInfo and fills the channels in a, r, g, b
    // order.
    EXPECT_TRUE(body->isUseColorInfo);
    EXPECT_EQ((std::vector<int>{body->a, body->r, body->g, body->b}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(armature->getBoneData("arm")->parentName, "body");

    // The fourth display has its type first: it reads as nothing.
    ASSERT_EQ(body->displayDataList.size(), 3u);
    const auto* skin = dynamic_cast<const studio::SpriteDisplayData*>(body->getDisplayData(0));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->displayName, "body.png");
    EXPECT_EQ(skin->skinData.x, 2.0f);
    // A skin without kX reads 0 here, while the JSON form gives 1 for the same case.
    EXPECT_EQ(skin->skinData.skewX, 0.0f);
    EXPECT_EQ(skin->skinData.skewY, 0.25f);
    EXPECT_EQ(body->getDisplayData(1)->displayType, studio::CS_DISPLAY_ARMATURE);
    // A particle display takes its name from "plist", resolved against the folder that holds the
    // configuration file.
    EXPECT_EQ(body->getDisplayData(2)->displayName, dir().path("fire.plist"));

    const studio::AnimationData* animation = registry()->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    const studio::MovementData* walk = animation->getMovement("walk");
    // "lp" as the string "0" reads false and a literal true reads true. A movement with no "lp" at
    // all ("idle") loops.
    EXPECT_FALSE(walk->loop);
    EXPECT_TRUE(animation->getMovement("run")->loop);
    EXPECT_TRUE(animation->getMovement("idle")->loop);
    EXPECT_EQ(walk->duration, 30);
    EXPECT_EQ(walk->durationTo, 5);
    EXPECT_EQ(walk->durationTween, 40);
    EXPECT_EQ(walk->scale, 0.5f);
    EXPECT_EQ(walk->tweenEasing, 2);
    const MovementBoneData* frames = walk->getMovementBoneData("body");
    EXPECT_EQ(frames->delay, 0.5f);
    const FrameData* frame = frames->getFrameData(0);
    EXPECT_EQ(frame->frameIndex, 3);
    EXPECT_EQ(frame->x, 2.0f);
    EXPECT_EQ(frame->tweenEasing, -1);
    EXPECT_EQ(frame->easingParamNumber, 8);
    // All eight easing parameters are kept, and their count is stored beside them.
    EXPECT_EQ(frame->easingParams, (std::vector<float>{0, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1, 1}));
    EXPECT_EQ(frame->blendFunc, (BlendFunc{770u, 1u}));
    EXPECT_FALSE(frame->isTween);
    EXPECT_EQ(frame->eventName, "hit");

    const studio::TextureData* texture = registry()->getTextureData("body");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 16.0f);
    EXPECT_EQ(texture->pivotX, 0.25f);
    // A missing pY keeps the centred default of 0.5.
    EXPECT_EQ(texture->pivotY, 0.5f);
    // Contour corners come back in the reverse of the file's order, as in the JSON form.
    EXPECT_EQ(texture->getContourData(0)->vertexList, (std::vector<Vec2>{Vec2(1, 1), Vec2(1, 0), Vec2(0, 0)}));
}

TEST_F(ArmatureBinaryTest, OlderVersionsCountFrameLengths) {
    // Version 0.2 makes the reader ignore "fi" and place each frame at the sum of the lengths
    // before it.
    loadTree("old.csb", R"({"armature_data": [{"s": "", "version": 0.2, "name": "a", "bone_data": []}],
      "animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [
        {"name": "b", "frame_data": [{"dr": 5, "fi": 2}, {"fi": 7}, {"dr": "99999999999999999999"}]}]}]}]})");
    const MovementBoneData* bone = registry()->getAnimationData("a")->getMovement("m")->getMovementBoneData("b");
    // Three frames in the file plus one closing frame. The indices trace as 0 (length 5), 5
    // (missing length), 6 (clamped length), then the closing frame, whose index 6 + 2147483647
    // also clamps.
    ASSERT_EQ(bone->frameList.size(), 4u);
    std::vector<int> indices;
    for (const FrameData* f : bone->frameList) indices.push_back(f->frameIndex);
    // A length missing reads 1; one beyond 32 bits saturates.
    EXPECT_EQ(indices, (std::vector<int>{0, 5, 6, 2147483647}));
    EXPECT_EQ(bone->getFrameData(2)->duration, 2147483647);
}

TEST_F(ArmatureBinaryTest, ShortRecordsAndFilesAreSkipped) {
    // The first armature has only three members and no leading string, and the test expects it
    // dropped. The second has the four members the binary reader takes.
    loadTree("short.csb", R"({"armature_data": [
        {"version": 1.0, "name": "three", "bone_data": []},
        {"s": "", "version": 1.0, "name": "a", "bone_data": [{"name": "b", "display_data": [
          {"name": "two", "displayType": 0},
          {"name": "bare", "displayType": 0, "skin_data": []},
          {"displayType": 0}]}]}]})");
    EXPECT_EQ(registry()->getArmatureData("three"), nullptr);
    const studio::BoneData* b = registry()->getArmatureData("a")->getBoneData("b");
    ASSERT_NE(b, nullptr);
    // Of the three sprite displays only "bare" survives, since its record has three members. The
    // two-member and one-member records are dropped.
    ASSERT_EQ(b->displayDataList.size(), 1u);
    EXPECT_EQ(b->getDisplayData(0)->displayName, "bare");
    // An empty skin_data leaves the skin at its default scale of 1.
    EXPECT_EQ(dynamic_cast<const studio::SpriteDisplayData*>(b->getDisplayData(0))->skinData.scaleX, 1.0f);

    const std::vector<uint8_t> image = binaryJsonImage(R"({"armature_data": []})");
    // An empty file, the first 40 bytes of a valid image, and an image whose root is an array must
    // each load without adding a record.
    load("empty.csb", "");
    load("header.csb", std::string(image.begin(), image.begin() + 40));
    load("array.csb", [] {
        const std::vector<uint8_t> a = binaryJsonImage("[1, 2]");
        return std::string(a.begin(), a.end());
    }());
    EXPECT_EQ(registry()->getArmatureData(""), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
