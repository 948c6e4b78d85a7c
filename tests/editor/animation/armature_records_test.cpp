// Armature records and the transform helpers: differences between poses,
// copies of key frames, the movement list and the node/matrix conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/animation/armatures/transform_help.h"

namespace tessel {
namespace {

using studio::BaseData;
using studio::FrameData;
using studio::TransformHelper;

// Each case leaves `from` at its defaults and sets only the target skews, its turns and the limit
// flag. The expected results show the rule. Without the limit, 4 stays 4. With it, a skew above
// pi, such as 4, drops by one float 2π, and one below -pi, such as -4, rises by one. A skew of 3
// lies inside and is kept.
TEST(ArmatureRecordsTest, SubtractWrapsSkewsOnceAndAddsWholeTurns) {
    // Held in double so that, in the last case, the whole turn is added to the already wrapped
    // float before the cast back.
    const double twoPi = 2.0 * M_PI;
    struct Case {
        float skewTo;
        float tweenRotate;
        bool limit;
        float skewX;
        float skewY;
    } cases[] = {
        {4.0f, 0.0f, false, 4.0f, 4.0f},
        {4.0f, 0.0f, true, 4.0f - 6.2831855f, 4.0f - 6.2831855f},
        {-4.0f, 0.0f, true, -4.0f + 6.2831855f, -4.0f + 6.2831855f},
        {3.0f, 0.0f, true, 3.0f, 3.0f},
        // Turns come after the wrap: x gains them, y loses them.
        {4.0f, 1.0f, true, static_cast<float>((4.0f - 6.2831855f) + twoPi),
         static_cast<float>((4.0f - 6.2831855f) - twoPi)},
    };
    // Every record is new on each pass, so the differences come only from the case and the fixed
    // fields below.
    for (const Case& c : cases) {
        BaseData from, to, difference;
        to.skewX = to.skewY = c.skewTo;
        to.tweenRotate = c.tweenRotate;
        to.x = 3.0f;
        to.scaleY = 4.0f;
        to.zOrder = 7;
        difference.zOrder = 2;
        // The result goes into the receiver, `difference`; `from` and `to` are only read.
        difference.subtract(&from, &to, c.limit);
        EXPECT_FLOAT_EQ(difference.skewX, c.skewX) << c.skewTo << " " << c.limit << " " << c.tweenRotate;
        EXPECT_FLOAT_EQ(difference.skewY, c.skewY) << c.skewTo << " " << c.limit << " " << c.tweenRotate;
        EXPECT_FLOAT_EQ(difference.x, 3.0f);
        // The default scale is 1, so 4 minus 1 gives 3; x is 3 minus the default 0.
        EXPECT_FLOAT_EQ(difference.scaleY, 3.0f);
        // zOrder is not a difference: the receiver keeps its own 2 rather than 7 minus 0.
        EXPECT_EQ(difference.zOrder, 2);
        // The target's turns go into the skews, not into the difference's tweenRotate.
        EXPECT_FLOAT_EQ(difference.tweenRotate, 0.0f);
    }
}

// With no record using colour, the flag stays off and r and a keep their zeroes. Once any one of
// the three has the flag, the result takes it and gets target minus source: r is 50 - 10 = 40, and
// a is 100 - 255 = -155 against the default alpha.
TEST(ArmatureRecordsTest, ColourDifferencesOnlyWhenARecordUsesColour) {
    BaseData from, to, difference;
    from.r = 10;
    to.r = 50;
    to.a = 100;
    difference.subtract(&from, &to, false);
    EXPECT_FALSE(difference.isUseColorInfo);
    EXPECT_EQ(difference.r, 0);
    EXPECT_EQ(difference.a, 0);

    // The outer addresses only pick which fresh record gets the flag; the outer records are not
    // touched again.
    for (BaseData* user : {&from, &to, &difference}) {
        BaseData f, t, d;
        f.r = 10;
        t.r = 50;
        t.a = 100;
        if (user == &from) f.isUseColorInfo = true;
        if (user == &to) t.isUseColorInfo = true;
        if (user == &difference) d.isUseColorInfo = true;
        d.subtract(&f, &t, false);
        EXPECT_TRUE(d.isUseColorInfo);
        EXPECT_EQ(d.r, 40);
        EXPECT_EQ(d.a, -155);
        EXPECT_EQ(d.g, 0);
    }
}

// A frame copy takes the pose, colour, timing, easing, blend and tween fields. The target keeps
// its own frameIndex and eventName.
TEST(ArmatureRecordsTest, FrameCopyKeepsPositionInTimeAndNames) {
    FrameData source;
    source.x = 5.0f;
    source.a = 9;
    source.isUseColorInfo = true;
    source.frameIndex = 40;
    source.duration = 6;
    source.displayIndex = 2;
    source.tweenEasing = -1;
    source.easingParamNumber = 2;
    source.easingParams = {0.25f, 0.75f};
    source.blendFunc = BlendFunc::ADDITIVE_ALPHA;
    source.isTween = false;
    source.eventName = "hit";
    source.movementName = "jump";

    FrameData target;
    target.frameIndex = 3;
    target.eventName = "mine";
    target.copy(&source);
    EXPECT_FLOAT_EQ(target.x, 5.0f);
    EXPECT_EQ(target.a, 9);
    EXPECT_TRUE(target.isUseColorInfo);
    EXPECT_EQ(target.duration, 6);
    EXPECT_EQ(target.displayIndex, 2);
    EXPECT_EQ(target.tweenEasing, -1);
    ASSERT_EQ(target.easingParamNumber, 2);
    EXPECT_EQ(target.easingParams, source.easingParams);
    // The easing values are equal but held in a separate buffer, so changing one frame's list does
    // not alter the other's.
    EXPECT_NE(target.easingParams.data(), source.easingParams.data());
    EXPECT_EQ(target.blendFunc, BlendFunc::ADDITIVE_ALPHA);
    EXPECT_FALSE(target.isTween);
    EXPECT_EQ(target.frameIndex, 3);
    EXPECT_EQ(target.eventName, "mine");
    // movementName is not taken from the source: "jump" does not come over, and the target's empty
    // name stays.
    EXPECT_EQ(target.movementName, "");

    // From a plain record only the pose and colour come over.
    BaseData plain;
    plain.y = -2.0f;
    // Through a BaseData source, the whole pose is replaced: x falls back to the plain record's 0.
    // The FrameData-only fields keep their earlier values.
    target.copy(&plain);
    EXPECT_FLOAT_EQ(target.y, -2.0f);
    EXPECT_FLOAT_EQ(target.x, 0.0f);
    EXPECT_EQ(target.duration, 6);
    EXPECT_EQ(target.easingParamNumber, 2);
}

// Adding twice under one name keeps one dictionary entry, and the later movement wins. The name
// list grows by one on each add, duplicates included.
TEST(ArmatureRecordsTest, AMovementAddedTwiceIsListedTwiceAndStoredOnce) {
    studio::AnimationData* animation = studio::AnimationData::create();
    studio::MovementData* first = studio::MovementData::create();
    studio::MovementData* second = studio::MovementData::create();
    first->name = second->name = "walk";
    animation->addMovement(first);
    animation->addMovement(second);
    EXPECT_EQ(animation->movementDataDic.size(), 1u);
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "walk"}));
    // `first` is back to a count of 1, so the dictionary did not keep its hold on the replaced
    // entry.
    EXPECT_EQ(first->getReferenceCount(), 1u);
}

// The expected values give the mapping: a = scaleX·cos(skewY), b = scaleX·sin(skewY), c =
// scaleY·sin(skewX), d = scaleY·cos(skewX). For example, skewY 0.2 and scaleX 1.5 give a = 1.5·cos
// 0.2.
TEST(ArmatureTransformTest, NodeFormAndMatricesConvertBothWays) {
    struct Case {
        float skewX, skewY, scaleX, scaleY;
        float a, b, c, d;
    } cases[] = {
        // A rotation: equal and opposite skews.
        {0.5f, -0.5f, 2.0f, 3.0f, static_cast<float>(std::cos(0.5) * 2), static_cast<float>(-std::sin(0.5) * 2),
         static_cast<float>(std::sin(0.5) * 3), static_cast<float>(std::cos(0.5) * 3)},
        // A skew: each axis turned on its own.
        {0.3f, 0.2f, 1.5f, 0.5f, static_cast<float>(1.5 * std::cos(0.2)), static_cast<float>(1.5 * std::sin(0.2)),
         static_cast<float>(0.5 * std::sin(0.3)), static_cast<float>(0.5 * std::cos(0.3))},
    };
    for (const Case& c : cases) {
        BaseData node;
        node.skewX = c.skewX;
        node.skewY = c.skewY;
        node.scaleX = c.scaleX;
        node.scaleY = c.scaleY;
        node.x = 7.0f;
        node.y = -4.0f;
        AffineTransform affine;
        Mat4 matrix;
        TransformHelper::nodeToMatrix(node, affine);
        TransformHelper::nodeToMatrix(node, matrix);
        EXPECT_FLOAT_EQ(affine.a, c.a);
        EXPECT_FLOAT_EQ(affine.b, c.b);
        EXPECT_FLOAT_EQ(affine.c, c.c);
        EXPECT_FLOAT_EQ(affine.d, c.d);
        // The Mat4 form must hold the very same floats as the affine form, in column-major places:
        // a and b in m[0] and m[1], c and d in m[4] and m[5], translation in m[12] and m[13].
        EXPECT_EQ(matrix.m[0], affine.a);
        EXPECT_EQ(matrix.m[1], affine.b);
        EXPECT_EQ(matrix.m[4], affine.c);
        EXPECT_EQ(matrix.m[5], affine.d);
        EXPECT_EQ(matrix.m[12], 7.0f);
        EXPECT_EQ(matrix.m[13], -4.0f);
        EXPECT_EQ(matrix.m[10], 1.0f);

        // The reverse conversion, from either matrix kind, must recover the skews and scales
        // within 1e-6 and the translation exactly.
        BaseData back, backFromMat4;
        TransformHelper::matrixToNode(affine, back);
        TransformHelper::matrixToNode(matrix, backFromMat4);
        for (const BaseData* b : {&back, &backFromMat4}) {
            EXPECT_NEAR(b->skewX, c.skewX, 1e-6);
            EXPECT_NEAR(b->skewY, c.skewY, 1e-6);
            EXPECT_NEAR(b->scaleX, c.scaleX, 1e-6);
            EXPECT_NEAR(b->scaleY, c.scaleY, 1e-6);
            EXPECT_EQ(b->x, 7.0f);
            EXPECT_EQ(b->y, -4.0f);
        }
    }
}

// The node is re-expressed in the parent's frame. The offset is taken from the parent's origin,
// turned back by the parent's rotation and divided by its scale. With scale 2, (12, 5) becomes (6,
// 2.5) and scaleX 1/2.
TEST(ArmatureTransformTest, TransformFromParentMakesTheNodeParentRelative) {
    struct Case {
        float parentX, parentSkew, parentScale;
        float x, y, skewX;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 12.0f, 5.0f, 0.25f},  // identity parent: unchanged
        {10.0f, 0.0f, 1.0f, 2.0f, 5.0f, 0.25f},  // parent moved by (10, 0)
        // A parent turned a quarter clockwise: the offset (12, 5) reads
        // (-5, 12) along the parent's axes, and the turn comes off the skew.
        {0.0f, static_cast<float>(M_PI / 2), 1.0f, -5.0f, 12.0f, static_cast<float>(0.25 - M_PI / 2)},
        {0.0f, 0.0f, 2.0f, 6.0f, 2.5f, 0.25f},  // parent scaled by 2
    };
    for (const Case& c : cases) {
        BaseData node, parent;
        node.x = 12.0f;
        node.y = 5.0f;
        node.skewX = 0.25f;
        node.skewY = -0.25f;
        node.zOrder = 4;
        parent.x = c.parentX;
        parent.skewX = c.parentSkew;
        parent.skewY = -c.parentSkew;
        parent.scaleX = parent.scaleY = c.parentScale;
        ASSERT_TRUE(TransformHelper::transformFromParent(node, parent));
        EXPECT_NEAR(node.x, c.x, 1e-5) << c.parentX << " " << c.parentSkew << " " << c.parentScale;
        EXPECT_NEAR(node.y, c.y, 1e-5) << c.parentX << " " << c.parentSkew << " " << c.parentScale;
        EXPECT_NEAR(node.skewX, c.skewX, 1e-6);
        // Both skews lose the parent's turn. The node's skewY of -0.25, less the parent's
        // -parentSkew, stays the negative of the new skewX.
        EXPECT_NEAR(node.skewY, -c.skewX, 1e-6);
        EXPECT_NEAR(node.scaleX, 1.0f / c.parentScale, 1e-6);
        // zOrder is untouched by the conversion.
        EXPECT_EQ(node.zOrder, 4);
    }
}

// A zero or NaN scaleX leaves the parent matrix with a zero or NaN determinant. The call must
// report false and write nothing into the node.
TEST(ArmatureTransformTest, ASingularParentLeavesTheNodeAsItWas) {
    for (float scale : {0.0f, NAN}) {
        BaseData node, parent;
        node.x = 12.0f;
        node.skewX = 0.25f;
        parent.scaleX = scale;
        parent.x = 3.0f;
        EXPECT_FALSE(TransformHelper::transformFromParent(node, parent));
        EXPECT_EQ(node.x, 12.0f);
        EXPECT_EQ(node.skewX, 0.25f);
        EXPECT_EQ(node.scaleX, 1.0f);
    }
}

}  // namespace
}  // namespace tessel
