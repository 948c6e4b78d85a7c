// An armature drawn on the headless view: three bones with the coloured
// skins of the test sheet, in two poses of one movement.
#include <gtest/gtest.h>

#include <string>

#include "armature_runtime_fixture.h"
#include "support/frame_capture.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {
namespace {

using ArmaturePixelsTest = ArmatureRuntimeTest;

void expectPixel(const std::array<uint8_t, 4>& pixel, const std::array<uint8_t, 3>& rgb, const char* what) {
    EXPECT_EQ(pixel[0], rgb[0]) << what;
    EXPECT_EQ(pixel[1], rgb[1]) << what;
    EXPECT_EQ(pixel[2], rgb[2]) << what;
}

TEST_F(ArmaturePixelsTest, ThreeSkinnedBonesInTwoPosesOfOneMovement) {
    // The arm swings from the body's right to its left and the head from
    // above to below over ten frames.
    registerJson(armatureJson("puppet",
                              R"({"name": "body", "z": 0, "display_data": [{"name": "body.png"}]},
                                 {"name": "head", "parent": "body", "z": 1, "display_data": [{"name": "head.png"}]},
                                 {"name": "arm", "parent": "body", "z": 2, "display_data": [{"name": "arm.png"}]})",
                              R"({"name": "swing", "dr": 11, "mov_bone_data": [
                                   {"name": "body", "frame_data": [{"fi": 0}]},
                                   {"name": "head", "frame_data": [{"fi": 0, "y": 16}, {"fi": 10, "y": -16}]},
                                   {"name": "arm", "frame_data": [{"fi": 0, "x": 16}, {"fi": 10, "x": -16}]}]})"));
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    studio::Armature* puppet = studio::Armature::create("puppet");
    ASSERT_NE(puppet, nullptr);
    puppet->setPosition(32, 24);
    scene->addChild(puppet);
    puppet->getAnimation()->play("swing");

    const std::array<uint8_t, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    struct Pose {
        int frame;
        const char* png;
        int armX, headY;
    } poses[] = {{0, "armature_pose_first.png", 48, 40}, {10, "armature_pose_last.png", 16, 8}};
    for (const Pose& pose : poses) {
        puppet->getAnimation()->gotoAndPause(pose.frame);
        stepFrame();
        testing::saveFramePng(pose.png, kWidth, kHeight);
        expectPixel(readPixel(32, 24), green, "body");
        expectPixel(readPixel(pose.armX, 24), blue, "arm");
        expectPixel(readPixel(32, pose.headY), red, "head");
        expectPixel(readPixel(64 - pose.armX, 24), black, "where the arm is not");
        expectPixel(readPixel(32, 48 - pose.headY), black, "where the head is not");
    }
}

}  // namespace
}  // namespace test
}  // namespace tessel
