// Armature nodes in scene files: the armature file is loaded, the armature
// named after the file and its movement played or paused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scene_file_test.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/loader/missing_resource.h"

namespace tessel {
namespace {

class ArmatureNodeReaderTest : public test::SceneFileTest {
protected:
    // Needs TESSEL_TEST_DATA to be set. It copies the sprite sheet into the scratch folder beside
    // hero.ExportJson, whose config_file_path names parts.png.
    void SetUp() override {
        SceneFileTest::SetUp();
        const char* data = std::getenv("TESSEL_TEST_DATA");
        ASSERT_NE(data, nullptr);
        const std::string sheet = std::string(data) + "/armature/armature_parts";
        _scratch.write("anim/parts.plist", tessel::testing::ScratchDir::read(sheet + ".plist"));
        _scratch.write("anim/parts.png", tessel::testing::ScratchDir::read(sheet + ".png"));
        // idle lasts 10 frames and loops, while walk lasts 20 and doesn't loop. Any looping of
        // walk below therefore comes from the scene.
        _scratch.write("anim/hero.ExportJson", R"({"config_file_path": ["parts.png"],
          "armature_data": [{"name": "hero", "version": 1.0, "bone_data": [
            {"name": "b", "display_data": [{"name": "body.png"}]}]}],
          "animation_data": [{"name": "hero", "mov_data": [
            {"name": "idle", "dr": 10, "lp": true, "mov_bone_data": [{"name": "b", "frame_data": [{"fi": 0}, {"fi": 9, "x": 9}]}]},
            {"name": "walk", "dr": 20, "lp": false, "mov_bone_data": [{"name": "b", "frame_data": [{"fi": 0}, {"fi": 19, "x": 19}]}]}]}]})");
        // A file name with a backslash in it, as files from another system may have.
        _scratch.write("anim/odd\\hero.v2.ExportJson", R"({"armature_data": [{"name": "hero.v2", "version": 1.0, "bone_data": [
            {"name": "b"}]}], "animation_data": [{"name": "hero.v2", "mov_data": [{"name": "idle", "dr": 2}]}]})");
    }
    // Destroys the armature data singleton so that data loaded by one test is gone before the
    // next.
    void TearDown() override {
        studio::ArmatureDataManager::destroyInstance();
        SceneFileTest::TearDown();
    }
};

TEST_F(ArmatureNodeReaderTest, ArmaturesPlayOrPauseTheirMovementAndMissingFilesAreLabelled) {
    // Saved so the test can check that loading puts the search paths back.
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    Node* root = load(scene(R"(<Node Class="Node" Name="root"><Children>
        <Node Class="ArmatureNode" Name="looping" IsLoop="True" IsAutoPlay="True" CurrentAnimationName="walk">
          <Position X="5" Y="6"/><FileData Type="Normal" Path="anim/hero.ExportJson"/></Node>
        <Node Class="ArmatureNode" Name="once" IsAutoPlay="True" CurrentAnimationName="walk">
          <FileData Path="anim/hero.ExportJson"/></Node>
        <Node Class="ArmatureNode" Name="paused" IsLoop="True" CurrentAnimationName="idle">
          <FileData Path="anim/hero.ExportJson"/></Node>
        <Node Class="ArmatureNode" Name="missing"><FileData Path="anim/none.ExportJson"/></Node>
        <Node Class="ArmatureNode" Name="mixed" CurrentAnimationName="idle">
          <FileData Path="anim/odd\hero.v2.ExportJson"/></Node>
      </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    // The folder the armature files added is taken off again.
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), searchPaths);

    // The node is built as an armature and takes the file's base name, "hero".
    auto* looping = dynamic_cast<studio::Armature*>(root->getChildByName("looping"));
    ASSERT_NE(looping, nullptr);
    EXPECT_EQ(looping->getArmatureData()->name, "hero");
    EXPECT_EQ(looping->getPosition(), Vec2(5, 6));
    studio::ArmatureAnimation* animation = looping->getAnimation();
    EXPECT_EQ(animation->getMovementData()->name, "walk");
    EXPECT_TRUE(animation->isPlaying());
    // walk is marked as not looping in its file, yet IsLoop together with IsAutoPlay makes it play
    // with front looping.
    EXPECT_EQ(animation->getLoopType(), studio::ANIMATION_LOOP_FRONT);
    // The bone's display comes from body.png in the copied sprite sheet.
    ASSERT_NE(looping->getBone("b")->getDisplayRenderNode(), nullptr);

    auto* once = dynamic_cast<studio::Armature*>(root->getChildByName("once"));
    ASSERT_NE(once, nullptr);
    // Auto play without IsLoop leaves the loop type at ANIMATION_MAX.
    EXPECT_EQ(once->getAnimation()->getLoopType(), studio::ANIMATION_MAX);

    auto* paused = dynamic_cast<studio::Armature*>(root->getChildByName("paused"));
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(paused->getAnimation()->getMovementData()->name, "idle");
    // Without IsAutoPlay the named movement is set but paused at its start, at percent 0.
    EXPECT_TRUE(paused->getAnimation()->isPause());
    EXPECT_EQ(paused->getAnimation()->getCurrentPercent(), 0.0f);

    auto* missing = dynamic_cast<studio::Armature*>(root->getChildByName("missing"));
    ASSERT_NE(missing, nullptr);
    // A missing file still yields an armature. It has no bones and is labelled with its path
    // followed by "missed".
    EXPECT_EQ(studio::getMissingResourceText(missing), "anim/none.ExportJson missed");
    EXPECT_TRUE(missing->getBoneDic().empty());

    // The name runs from the last separator of either kind to the last '.'.
    auto* mixed = dynamic_cast<studio::Armature*>(root->getChildByName("mixed"));
    ASSERT_NE(mixed, nullptr);
    ASSERT_NE(mixed->getArmatureData(), nullptr);
    // In "anim/odd\hero.v2.ExportJson" the last separator is the backslash, which leaves
    // "hero.v2.ExportJson". Cutting at the last '.' gives "hero.v2".
    EXPECT_EQ(mixed->getArmatureData()->name, "hero.v2");
}

}  // namespace
}  // namespace tessel
