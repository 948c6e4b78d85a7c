// Armature configuration files in their JSON form.
#include <gtest/gtest.h>

#include <string>

#include "armature_data_fixture.h"
#include "tessel/editor/animation/armatures/datas_movement.h"

namespace tessel {
namespace test {
namespace {

using studio::FrameData;
using studio::MovementBoneData;

using ArmatureJsonTest = ArmatureDataTest;

// The text begins with a UTF-8 byte order mark, which the reader must get past for the armature to
// appear at all.
const char* kHero = "\xEF\xBB\xBF" R"({
  "content_scale": 2,
  "armature_data": [{
    "name": "hero", "version": 1.1,
    "bone_data": [
      {"name": "body", "x": 3, "y": 4, "z": 2, "kX": 0.5, "kY": -0.5, "cX": 2,
       "color": {"a": 128, "r": 10},
       "display_data": [
         {"displayType": 0, "name": "body.png", "skin_data": [{"x": 1, "y": 2, "cX": 3, "kY": 0.25}]},
         {"displayType": 1, "name": "gun"},
         {"displayType": 2, "name": "ignored", "plist": "fire.plist"},
         {"displayType": 7, "name": "odd"},
         {"name": "plain.png"}]},
      {"name": "arm", "parent": "body"}]
  }],
  "animation_data": [{
    "name": "hero",
    "mov_data": [
      {"name": "walk", "lp": 1, "dr": 30, "to": 5, "drTW": 40, "sc": 0.5, "twE": 2,
       "mov_bone_data": [{"name": "body", "dl": 0.5, "frame_data": [
          {"fi": 3, "dr": 9, "x": 1, "twE": -1, "twEP": [0, 0.2, 0.3, 0.4, 0.5, 0.6, 1, 1], "dI": 1,
           "bd_src": 770, "bd_dst": 1, "tweenFrame": false, "evt": "hit"}]}]},
      {"name": "idle"}]
  }],
  "texture_data": [{
    "name": "body", "width": 16, "height": 8, "pX": 0.25, "pY": 0.75,
    "contour_data": [{"vertex": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}]}]
  }]
})";

TEST_F(ArmatureJsonTest, RecordsCarryTheFileValues) {
    load("hero.ExportJson", kHero);
    const studio::ArmatureData* armature = registry()->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->dataVersion, 1.1f);
    const studio::BoneData* body = armature->getBoneData("body");
    ASSERT_NE(body, nullptr);
    // Positions scale by "content_scale"; angles are taken as they are.
    EXPECT_EQ(body->x, 6.0f);
    EXPECT_EQ(body->y, 8.0f);
    EXPECT_EQ(body->zOrder, 2);
    EXPECT_EQ(body->skewX, 0.5f);
    // cX and cY are scale factors and are not multiplied by content_scale; a missing cY gives 1.
    EXPECT_EQ(body->scaleX, 2.0f);
    EXPECT_EQ(body->scaleY, 1.0f);
    EXPECT_TRUE(body->isUseColorInfo);
    EXPECT_EQ(body->a, 128);
    EXPECT_EQ(body->r, 10);
    // A colour object needs only the channels it names, so g, which is absent, keeps 255.
    EXPECT_EQ(body->g, 255);
    EXPECT_EQ(armature->getBoneData("arm")->parentName, "body");

    ASSERT_EQ(body->displayDataList.size(), 5u);
    const auto* skin = dynamic_cast<const studio::SpriteDisplayData*>(body->getDisplayData(0));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->displayName, "body.png");
    EXPECT_EQ(skin->skinData.x, 2.0f);
    EXPECT_EQ(skin->skinData.y, 4.0f);
    // Skin x and y are doubled by content_scale like bone positions, but skin scale cX 3 is taken
    // as written.
    EXPECT_EQ(skin->skinData.scaleX, 3.0f);
    EXPECT_EQ(skin->skinData.scaleY, 1.0f);
    // A skin without "kX" gets 1, not 0.
    EXPECT_EQ(skin->skinData.skewX, 1.0f);
    EXPECT_EQ(skin->skinData.skewY, 0.25f);
    EXPECT_EQ(body->getDisplayData(1)->displayType, studio::CS_DISPLAY_ARMATURE);
    EXPECT_EQ(body->getDisplayData(1)->displayName, "gun");
    EXPECT_EQ(body->getDisplayData(2)->displayType, studio::CS_DISPLAY_PARTICLE);
    // The particle's name comes from "plist" resolved against the file's folder. Its own "name"
    // member is ignored.
    EXPECT_EQ(body->getDisplayData(2)->displayName, dir().path("fire.plist"));
    // An unknown type 7 is kept as a sprite display with no name. A display without any
    // displayType becomes a sprite.
    EXPECT_EQ(body->getDisplayData(3)->displayType, 7);
    EXPECT_EQ(body->getDisplayData(3)->displayName, "");
    EXPECT_NE(dynamic_cast<const studio::SpriteDisplayData*>(body->getDisplayData(3)), nullptr);
    EXPECT_EQ(body->getDisplayData(4)->displayType, studio::CS_DISPLAY_SPRITE);

    const studio::AnimationData* animation = registry()->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    const studio::MovementData* walk = animation->getMovement("walk");
    // "lp" 1 is no literal true.
    EXPECT_FALSE(walk->loop);
    EXPECT_TRUE(animation->getMovement("idle")->loop);
    EXPECT_EQ(walk->duration, 30);
    EXPECT_EQ(walk->durationTo, 5);
    EXPECT_EQ(walk->durationTween, 40);
    EXPECT_EQ(walk->scale, 0.5f);
    EXPECT_EQ(walk->tweenEasing, 2);
    const MovementBoneData* frames = walk->getMovementBoneData("body");
    EXPECT_EQ(frames->delay, 0.5f);
    ASSERT_EQ(frames->frameList.size(), 1u);
    const FrameData* frame = frames->getFrameData(0);
    EXPECT_EQ(frame->frameIndex, 3);
    // Version 1.1 places frames by "fi" and ignores "dr", so the frame keeps the default length 1
    // although the file says 9.
    EXPECT_EQ(frame->duration, 1);
    EXPECT_EQ(frame->x, 2.0f);
    EXPECT_EQ(frame->tweenEasing, -1);
    EXPECT_EQ(frame->easingParamNumber, 8);
    EXPECT_EQ(frame->easingParams, (std::vector<float>{0, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1, 1}));
    EXPECT_EQ(frame->displayIndex, 1);
    EXPECT_EQ(frame->blendFunc, (BlendFunc{770u, 1u}));
    EXPECT_FALSE(frame->isTween);
    EXPECT_EQ(frame->eventName, "hit");
    EXPECT_FALSE(frame->isUseColorInfo);
    // The bone's duration stays 0 at this version; only the oldest files sum frame lengths into
    // it.
    EXPECT_EQ(frames->duration, 0.0f);

    const studio::TextureData* texture = registry()->getTextureData("body");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 16.0f);
    EXPECT_EQ(texture->pivotX, 0.25f);
    // Pivots are read here as fractions directly, whereas the XML form divides offsets by the
    // texture size.
    EXPECT_EQ(texture->pivotY, 0.75f);
    // Corners are kept in the reverse of the file's order.
    EXPECT_EQ(texture->getContourData(0)->vertexList, (std::vector<Vec2>{Vec2(1, 1), Vec2(1, 0), Vec2(0, 0)}));
}

TEST_F(ArmatureJsonTest, OlderVersionsCountFrameLengthsAndCloseTheBone) {
    // Version 0.2 builds indices 0 and 5 from lengths 5 and 3, adds a closing frame at 8 and sets
    // the bone's duration to 8. Versions 0.3 and 1.0 use "fi" values 2 and 7 with no closing
    // frame.
    struct Case {
        const char* version;
        std::vector<int> frameIndices;
        float duration;
        // The frames' kX values 3 and -3 lie more than π apart. Up to 0.3 the first skew is
        // shifted a full turn to 3 - 2π, which lies within π of -3; at 1.0 it stays 3.
        float firstSkew;
    } cases[] = {
        {"0.2", {0, 5, 8}, 8.0f, static_cast<float>(3.0 - 2 * M_PI)},
        {"0.3", {2, 7}, 0.0f, static_cast<float>(3.0 - 2 * M_PI)},
        {"1.0", {2, 7}, 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        // The version is spliced in without quotes so that it parses as a number.
        const std::string text = std::string(R"({"armature_data": [{"name": "a", "version": )") + c.version +
                                 R"(}], "animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [
              {"name": "b", "frame_data": [{"dr": 5, "fi": 2, "kX": 3.0}, {"dr": 3, "fi": 7, "kX": -3.0}]}]}]}]})";
        // Each case uses its own file name because a path already read is not read again; the
        // later file replaces armature "a".
        load(std::string("v") + c.version + ".json", text);
        const MovementBoneData* bone =
            registry()->getAnimationData("a")->getMovement("m")->getMovementBoneData("b");
        std::vector<int> indices;
        for (const FrameData* f : bone->frameList) indices.push_back(f->frameIndex);
        EXPECT_EQ(indices, c.frameIndices) << c.version;
        EXPECT_EQ(bone->duration, c.duration) << c.version;
        EXPECT_FLOAT_EQ(bone->getFrameData(0)->skewX, c.firstSkew) << c.version;
        // Only version 0.2 has the closing frame, a copy of the last frame whose skew of -3 is
        // left unchanged.
        if (c.frameIndices.size() == 3) {
            EXPECT_EQ(bone->getFrameData(2)->skewX, -3.0f);
        }
    }
}

TEST_F(ArmatureJsonTest, TheColourRuleFollowsTheArmatureVersion) {
    struct Case {
        const char* version;
        const char* bone;
        bool used;
        int alpha;
    } cases[] = {
        {"1.1", R"({"name": "b", "color": {"a": 7}})", true, 7},
        {"1.1", R"({"name": "b", "color": null})", false, 255},
        // Older files wrote colours as the first element of an array node;
        // an object node has none.
        {"1.0", R"({"name": "b", "color": {"a": 7}})", false, 255},
    };
    // The counter gives each case a fresh path so the reader does not skip it as already loaded.
    int file = 0;
    for (const Case& c : cases) {
        load("colour" + std::to_string(file++) + ".json",
             std::string(R"({"armature_data": [{"name": "a", "version": )") + c.version + R"(, "bone_data": [)" +
                 c.bone + "]}]}");
        const studio::BoneData* bone = registry()->getArmatureData("a")->getBoneData("b");
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->isUseColorInfo, c.used) << c.version << " " << c.bone;
        // When the colour is not used, alpha keeps its default of 255.
        EXPECT_EQ(bone->a, c.alpha) << c.version << " " << c.bone;
    }
}

TEST_F(ArmatureJsonTest, MembersOfTheWrongTypeReadAsDefaults) {
    // Every member below has the wrong type, and the reader is expected to fall back to defaults
    // rather than stop.
    load("types.json", R"({"content_scale": "big",
      "armature_data": [{"name": 5, "version": "new", "bone_data": {"x": 1}},
                        {"name": "a", "bone_data": [7, {"name": "b", "x": "far", "z": 3000000000, "display_data": 4}]}],
      "animation_data": [{"name": "a", "mov_data": [{"name": "m", "dr": "ten", "lp": "yes",
          "mov_bone_data": [{"name": "b", "frame_data": [{"dr": [], "twEP": [1, "x", null]}, "frame"]}]}]}],
      "texture_data": "none",
      "config_file_path": [3]})");
    const studio::ArmatureData* unnamed = registry()->getArmatureData("");
    ASSERT_NE(unnamed, nullptr);
    // A numeric name 5 gives the empty name, and a string "version" reads the default 0.1.
    EXPECT_FLOAT_EQ(unnamed->dataVersion, 0.1f);
    EXPECT_TRUE(unnamed->boneDataDic.empty());
    const studio::BoneData* b = registry()->getArmatureData("a")->getBoneData("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, 0.0f);
    // z 3000000000 lies beyond int range and reads 0 here, whereas the XML form saturates such
    // values.
    EXPECT_EQ(b->zOrder, 0);
    EXPECT_TRUE(b->displayDataList.empty());
    const studio::MovementData* m = registry()->getAnimationData("a")->getMovement("m");
    EXPECT_EQ(m->duration, 0);
    // mov "dr" given as "ten" reads 0, and "lp" given as the string "yes" is not a literal true.
    EXPECT_FALSE(m->loop);
    const MovementBoneData* frames = m->getMovementBoneData("b");
    ASSERT_EQ(frames->frameList.size(), 3u);
    // "dr" given as an array reads the default length 1.
    EXPECT_EQ(frames->getFrameData(0)->duration, 1);
    // Non-numeric easing parameters read 0 but keep their slots, so the count stays 3.
    EXPECT_EQ(frames->getFrameData(0)->easingParams, (std::vector<float>{1, 0, 0}));
}

TEST_F(ArmatureJsonTest, TextThatDoesNotParseAddsNothing) {
    // A truncated object and an empty file must both add nothing, not even part of the broken
    // file.
    load("broken.json", R"({"armature_data": [{"name": "a"})");
    load("empty.json", "");
    EXPECT_EQ(registry()->getArmatureData("a"), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
