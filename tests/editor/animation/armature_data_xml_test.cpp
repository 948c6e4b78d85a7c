// Armature configuration files in their XML form.
#include <gtest/gtest.h>

#include <cmath>

#include "armature_data_fixture.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/animation/armatures/transform_help.h"

namespace tessel {
namespace test {
namespace {

using studio::FrameData;
using studio::MovementBoneData;

using ArmatureXmlTest = ArmatureDataTest;

// A body with an arm; "walk" moves the body and puts the arm 5 to the right
// of the body's frame in armature space.
const char* kHero = R"(<?xml version="1.0"?>
<skeleton version="1.5">
  <armatures>
    <armature name="hero">
      <b name="body" z="1"><d name="body.png"/></b>
      <b name="arm" parent="body" z="2"><d name="arm.png"/><d name="gun" isArmature="1"/><d/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="hero">
      <mov name="walk" dr="12" to="4" drTW="20" lp="0" twE="2">
        <b name="arm" sc="2" dl="0.5">
          <f x="15" y="-5" dr="6" evt="step" mov="inner" sd="s" sdE="e" tweenFrame="false" bd="8" dI="1" z="3"/>
          <f x="25" y="-5" dr="6" twR="1.5"/>
        </b>
        <b name="body" dl="0">
          <f x="10" y="5" kX="90" kY="90" cX="2" cY="0.5" dr="6" twE="NaN">
            <colorTransform a="0" aM="100"/>
          </f>
          <f x="20" y="5" dr="6" twE="2"><colorTransform b="10"/></f>
        </b>
      </mov>
      <mov name="idle" twE="5"/>
    </animation>
  </animations>
  <TextureAtlas>
    <SubTexture name="arm" pX="4" pY="6" width="16" height="8">
      <con><con_vt x="1" y="2"/><con_vt x="3"/></con>
    </SubTexture>
    <SubTexture name="bare"/>
  </TextureAtlas>
</skeleton>)";

TEST_F(ArmatureXmlTest, RecordsCarryTheFileValues) {
    load("hero.xml", kHero);
    studio::ArmatureData* armature = registry()->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    const studio::BoneData* arm = armature->getBoneData("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_EQ(arm->zOrder, 2);
    ASSERT_EQ(arm->displayDataList.size(), 3u);
    EXPECT_EQ(arm->getDisplayData(0)->displayType, studio::CS_DISPLAY_SPRITE);
    EXPECT_EQ(arm->getDisplayData(0)->displayName, "arm.png");
    EXPECT_EQ(arm->getDisplayData(1)->displayType, studio::CS_DISPLAY_ARMATURE);
    EXPECT_EQ(arm->getDisplayData(1)->displayName, "gun");
    // A bare <d/> still yields a display, with an empty name.
    EXPECT_EQ(arm->getDisplayData(2)->displayName, "");
    // Bone transforms live in the frames only.
    EXPECT_EQ(arm->x, 0.0f);

    const studio::MovementData* walk = registry()->getAnimationData("hero")->getMovement("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->duration, 12);
    EXPECT_EQ(walk->durationTo, 4);
    EXPECT_EQ(walk->durationTween, 20);
    EXPECT_FALSE(walk->loop);
    // twE 2 on the movement reads back as 3, while 5 on "idle" is kept as written.
    EXPECT_EQ(walk->tweenEasing, 3);
    EXPECT_EQ(registry()->getAnimationData("hero")->getMovement("idle")->tweenEasing, 5);

    const MovementBoneData* body = walk->getMovementBoneData("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->delay, 0.0f);
    // The bone's duration is the sum of its frame lengths, 6 + 6 = 12.
    EXPECT_EQ(body->duration, 12.0f);
    ASSERT_EQ(body->frameList.size(), 3u);
    const FrameData* f0 = body->getFrameData(0);
    EXPECT_EQ(f0->x, 10.0f);
    // y is negated, so the file's 5 reads -5.
    EXPECT_EQ(f0->y, -5.0f);
    // Degrees become radians: kX 90 gives π/2, and kY 90 gives -π/2 because the y skew is negated
    // as well.
    EXPECT_FLOAT_EQ(f0->skewX, 1.5707964f);
    EXPECT_FLOAT_EQ(f0->skewY, -1.5707964f);
    EXPECT_EQ(f0->scaleX, 2.0f);
    EXPECT_EQ(f0->scaleY, 0.5f);
    // twE "NaN" reads 0.
    EXPECT_EQ(f0->tweenEasing, 0);
    // 100 x 2.55 lies just below 255 in double precision.
    EXPECT_EQ(f0->a, 254);
    EXPECT_EQ(f0->r, 100);
    EXPECT_TRUE(f0->isUseColorInfo);
    const FrameData* f1 = body->getFrameData(1);
    // The second frame starts where the first ends, at 6.
    EXPECT_EQ(f1->frameIndex, 6);
    EXPECT_EQ(f1->tweenEasing, 3);
    EXPECT_EQ(f1->b, 10);
    // Channels the colour transform leaves out read 100 here, and only b takes the offset 10.
    EXPECT_EQ(f1->r, 100);
    EXPECT_EQ(f1->g, 100);
    EXPECT_EQ(f1->a, 100);
    // The closing copy of the last frame sits at the bone's duration.
    const FrameData* closing = body->getFrameData(2);
    EXPECT_EQ(closing->frameIndex, 12);
    EXPECT_EQ(closing->x, 20.0f);
    EXPECT_EQ(closing->b, 10);

    const MovementBoneData* armFrames = walk->getMovementBoneData("arm");
    ASSERT_NE(armFrames, nullptr);
    EXPECT_EQ(armFrames->scale, 2.0f);
    // dl is negated, so 0.5 reads -0.5.
    EXPECT_EQ(armFrames->delay, -0.5f);
    const FrameData* a0 = armFrames->getFrameData(0);
    EXPECT_EQ(a0->eventName, "step");
    EXPECT_EQ(a0->movementName, "inner");
    EXPECT_EQ(a0->soundName, "s");
    EXPECT_EQ(a0->soundEffectName, "e");
    EXPECT_FALSE(a0->isTween);
    // bd 8 reads as this pair. A frame without bd, checked below, gets premultiplied alpha.
    EXPECT_EQ(a0->blendFunc, (BlendFunc{0x302u, 1u}));
    EXPECT_EQ(a0->displayIndex, 1);
    EXPECT_EQ(a0->zOrder, 3);
    EXPECT_EQ(armFrames->getFrameData(1)->tweenRotate, 1.5f);
    EXPECT_EQ(armFrames->getFrameData(1)->blendFunc, BlendFunc::PREMULTIPLIED_ALPHA);

    const studio::TextureData* texture = registry()->getTextureData("arm");
    ASSERT_NE(texture, nullptr);
    // Each pivot is offset over size, with y measured from the other edge: pX 4 / width 16 = 0.25
    // and 1 - pY 6 / height 8 = 0.25.
    EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.25f);
    // The size serves the pivot only and is not stored in width.
    EXPECT_EQ(texture->width, 0.0f);
    ASSERT_EQ(texture->contourDataList.size(), 1u);
    // Contour y values are negated, and a missing y reads 0. Corners keep the file's order, unlike
    // the JSON form.
    EXPECT_EQ(texture->getContourData(0)->vertexList, (std::vector<Vec2>{Vec2(1, -2), Vec2(3, 0)}));
    // Without a size the pivot stays centred.
    EXPECT_EQ(registry()->getTextureData("bare")->pivotX, 0.5f);
}

TEST_F(ArmatureXmlTest, ChildFramesBecomeRelativeToTheParentFrameTheyStartIn) {
    load("hero.xml", kHero);
    const MovementBoneData* arm = registry()->getAnimationData("hero")->getMovement("walk")->getMovementBoneData("arm");
    // The body's first frame sits at (10, -5) turned a quarter (kX 90, kY
    // 90 skew x and y apart); the arm at (15, 5) in armature space.
    studio::BaseData parent;
    parent.x = 10.0f;
    parent.y = -5.0f;
    parent.skewX = 90 * 0.017453292f;
    parent.skewY = 90 * -0.017453292f;
    studio::BaseData expected;
    expected.x = 15.0f;
    expected.y = 5.0f;
    // The armature-space point (15, 5) is carried into the parent frame's space by the transform
    // helper and gives the value the reader must match.
    ASSERT_TRUE(studio::TransformHelper::transformFromParent(expected, parent));
    EXPECT_FLOAT_EQ(arm->getFrameData(0)->x, expected.x);
    EXPECT_FLOAT_EQ(arm->getFrameData(0)->y, expected.y);
    // The second arm frame starts at 6, inside the body's second frame,
    // which is only moved by (20, -5).
    EXPECT_NEAR(arm->getFrameData(1)->x, 5.0f, 1e-5);
    // The arm's second frame is at (25, 5); subtracting (20, -5) gives 25 - 20 = 5 and 5 - (-5) =
    // 10.
    EXPECT_NEAR(arm->getFrameData(1)->y, 10.0f, 1e-5);
}

TEST_F(ArmatureXmlTest, ChildFramesPassParentFramesOfNoLengthAndStayOnTheLastPastTheEnd) {
    // Parent frames at x 100..400: two of no length at 0 (the second keeps
    // the length before it), then 0..4, then 4..8 (again a kept length).
    // Child frames of two each at x 1000 start at 0, 2, 4, 6, 8, 10.
    load("spans.xml", R"(<skeleton>
  <armatures><armature name="a"><b name="top"/><b name="child" parent="top"/></armature></armatures>
  <animations><animation name="a"><mov name="m">
    <b name="child"><f x="1000" dr="2"/><f x="1000" dr="2"/><f x="1000" dr="2"/><f x="1000" dr="2"/>
                    <f x="1000" dr="2"/><f x="1000" dr="2"/></b>
    <b name="top"><f x="100" dr="0"/><f x="200"/><f x="300" dr="4"/><f x="400"/></b>
  </mov></animation></animations>
</skeleton>)");
    const MovementBoneData* child = registry()->getAnimationData("a")->getMovement("m")->getMovementBoneData("child");
    // Child frames at 0 and 2 fall in the parent frame at x 300, giving 1000 - 300 = 700. Those at
    // 4 and 6 fall in the frame at x 400, and those at 8 and 10 lie past the end and stay on it,
    // giving 600.
    const float expected[] = {700, 700, 600, 600, 600, 600};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(child->getFrameData(i)->x, expected[i], 1e-3) << i;
}

TEST_F(ArmatureXmlTest, SkewsAreUnwrappedFromTheEndAndVersionTwoUsesItsOwnKeys) {
    // Three radians written in degrees, so the two frames hold skews of 3 and -3 radians after
    // conversion.
    const double threeRadiansInDegrees = 3.0 / 0.017453292;
    char text[2048];
    std::snprintf(text, sizeof text, R"(<skeleton version="2.0">
  <armatures><armature name="a"><b name="bone"/></armature></armatures>
  <animations><animation name="a"><mov name="m">
    <b name="bone"><f tessel_x="4" tessel_y="2" x="99" kX="%.9f"/><f kX="-%.9f"/></b>
  </mov></animation></animations>
  <TextureAtlas><SubTexture name="t" tessel_pX="4" pX="99" tessel_pY="2" width="8" height="8"/></TextureAtlas>
</skeleton>)",
                  threeRadiansInDegrees, threeRadiansInDegrees);
    load("v2.xml", text);
    const MovementBoneData* bone = registry()->getAnimationData("a")->getMovement("m")->getMovementBoneData("bone");
    ASSERT_EQ(bone->frameList.size(), 3u);
    // Unwrapping runs from the last frame back: -3 stays, and 3 is shifted a full turn to lie
    // within π of it.
    EXPECT_NEAR(bone->getFrameData(0)->skewX, 3.0 - 2 * M_PI, 1e-5);
    EXPECT_NEAR(bone->getFrameData(1)->skewX, -3.0, 1e-5);
    // Version 2.0 reads tessel_x and tessel_y, so x 99 is ignored; y 2 is negated to -2.
    EXPECT_EQ(bone->getFrameData(0)->x, 4.0f);
    EXPECT_EQ(bone->getFrameData(0)->y, -2.0f);
    // tessel_pX 4 / 8 = 0.5 and 1 - tessel_pY 2 / 8 = 0.75; pX 99 is ignored.
    EXPECT_FLOAT_EQ(registry()->getTextureData("t")->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(registry()->getTextureData("t")->pivotY, 0.75f);
}

TEST_F(ArmatureXmlTest, ElementsTheFormatRequiresAreSkippedWhenMissing) {
    load("broken.xml", R"(<skeleton>
  <armatures>
    <armature><b name="lost"/></armature>
    <armature name="a"><b/><b name="top"/><b name="child" parent="top"/></armature>
  </armatures>
  <animations>
    <animation name="nobody"><mov name="m"><b name="top"><f/></b></mov></animation>
    <animation>
      <mov name="m"/>
    </animation>
    <animation name="a">
      <mov><b name="top"><f/></b></mov>
      <mov name="m">
        <b><f/></b>
        <b name="ghost"><f/></b>
        <b name="top"/>
        <b name="child"><f x="1"/></b>
        <b name="child"><f x="2"/></b>
      </mov>
    </animation>
  </animations>
</skeleton>)");
    const studio::ArmatureData* armature = registry()->getArmatureData("a");
    ASSERT_NE(armature, nullptr);
    // The unnamed armature and the unnamed bone are dropped, which leaves top and child.
    EXPECT_EQ(armature->boneDataDic.size(), 2u);
    // No animation "nobody" is registered; this file has no armature of that name.
    EXPECT_EQ(registry()->getAnimationData("nobody"), nullptr);
    const studio::AnimationData* animation = registry()->getAnimationData("a");
    ASSERT_NE(animation, nullptr);
    // The unnamed animation and the unnamed movement are both dropped.
    EXPECT_EQ(animation->movementNames, std::vector<std::string>{"m"});
    const studio::MovementData* m = animation->getMovement("m");
    // Only the child has frames; the first element of a name counts.
    ASSERT_EQ(m->movBoneDataDic.size(), 1u);
    EXPECT_EQ(m->getMovementBoneData("child")->getFrameData(0)->x, 1.0f);
}

TEST_F(ArmatureXmlTest, AParentPoseThatCannotBeInvertedLeavesChildFramesAsRead) {
    // top's one frame has a skew of NaN, so its pose cannot be inverted.
    load("nan.xml", R"(<skeleton>
  <armatures><armature name="a"><b name="top"/><b name="child" parent="top"/></armature></armatures>
  <animations><animation name="a"><mov name="m">
    <b name="top"><f kX="nan"/></b>
    <b name="child"><f x="7" y="3" kX="30" kY="30"/></b>
  </mov></animation></animations>
</skeleton>)");
    const FrameData* child =
        registry()->getAnimationData("a")->getMovement("m")->getMovementBoneData("child")->getFrameData(0);
    // x stays 7, and y gets only the usual negation; the skew gets only the degree conversion.
    EXPECT_EQ(child->x, 7.0f);
    EXPECT_EQ(child->y, -3.0f);
    EXPECT_FLOAT_EQ(child->skewX, 30 * 0.017453292f);
    EXPECT_EQ(child->scaleX, 1.0f);
}

TEST_F(ArmatureXmlTest, NumbersBeyondThirtyTwoBitsSaturate) {
    load("big.xml", R"(<skeleton>
  <armatures><armature name="a"><b name="bone"/></armature></armatures>
  <animations><animation name="a"><mov name="m" dr="99999999999">
    <b name="bone">
      <f dr="2000000000"><colorTransform aM="2000000000" rM="-2000000000"/></f>
      <f dr="2000000000"/>
    </b>
  </mov></animation></animations>
</skeleton>)");
    const studio::MovementData* m = registry()->getAnimationData("a")->getMovement("m");
    // The movement's 99999999999 clamps to 2147483647.
    EXPECT_EQ(m->duration, 2147483647);
    const MovementBoneData* bone = m->getMovementBoneData("bone");
    EXPECT_EQ(bone->getFrameData(0)->a, 2147483647);
    // Colour multipliers that scale past int range clamp, upward to the largest int and downward
    // to the smallest.
    EXPECT_EQ(bone->getFrameData(0)->r, -2147483647 - 1);
    EXPECT_EQ(bone->getFrameData(1)->frameIndex, 2000000000);
    // The closing frame would sit at 4000000000 and clamps to 2147483647.
    EXPECT_EQ(bone->getFrameData(2)->frameIndex, 2147483647);
}

TEST_F(ArmatureXmlTest, APathIsReadOnceUntilItIsForgottenAndOnlyKnownExtensionsAreRead) {
    const std::string path = load("once.xml", R"(<s><armatures><armature name="first"/></armatures></s>)");
    dir().write("once.xml", R"(<s><armatures><armature name="second"/></armatures></s>)");
    // Adding the same path again returns without rereading, even though its text has changed.
    studio::DataReaderHelper::getInstance()->addDataFromFile(path);
    EXPECT_NE(registry()->getArmatureData("first"), nullptr);
    EXPECT_EQ(registry()->getArmatureData("second"), nullptr);
    // removeConfigFile forgets the path, so the next add reads the new text.
    studio::DataReaderHelper::getInstance()->removeConfigFile(path);
    studio::DataReaderHelper::getInstance()->addDataFromFile(path);
    EXPECT_NE(registry()->getArmatureData("second"), nullptr);

    // The upper-case .XML extension is not recognised, so "upper" is never registered.
    load("upper.XML", R"(<s><armatures><armature name="upper"/></armatures></s>)");
    // A truncated XML file must load without breaking the run.
    load("garbage.xml", "<s><armatures><armature name=");
    EXPECT_EQ(registry()->getArmatureData("upper"), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
