/*
 * Tests AnimationCurve lookups over a small key table, Animation3D built straight from key data,
 * and the Animate3D action driven by hand under a headless director. The action tests load the
 * sample model strip_0_6.c3b and its "wave" and "stretch" animations. They cover the cache keyed
 * by full path and animation id, the configured quality, cross-fading between two actions on one
 * target, and plain node targets. They also step actions after the bones or nodes they were bound
 * to have been freed. The fixture clears the shared Animate3D transition records after each test,
 * so fades never carry over between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model_files.h"
#include "support/headless_director.h"
#include "tessel/3d/animate3d.h"
#include "tessel/3d/animation3d.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/file_utils.h"

namespace tessel {
namespace {

// Three keys of three floats: 0 at time 0, 10 at 0.5 and 20 at 1. LINEAR at 0.25 lies halfway from
// 0 to 10, giving 5, and 0.75 gives 15. NEAR at 0.2 takes the key at 0, while 0.3 takes the key at
// 0.5. Times outside the table take the first or last key (-1 gives 0, 2 gives 20). QUAT_SLERP on
// a three-float curve interpolates linearly.
TEST(AnimationCurveTest, EvaluateTable) {
    const float times[] = {0, 0.5f, 1};
    const float values[] = {0, 0, 0, 10, 10, 10, 20, 20, 20};
    AnimationCurve<3>* curve = AnimationCurve<3>::create(times, values, 3);
    curve->retain();
    struct Case {
        float time;
        EvaluateType type;
        float expected;
    } const cases[] = {
        {0.25f, EvaluateType::LINEAR, 5},  {0.2f, EvaluateType::NEAR, 0},   {0.3f, EvaluateType::NEAR, 10},
        {0.75f, EvaluateType::LINEAR, 15}, {-1, EvaluateType::LINEAR, 0},    {2, EvaluateType::NEAR, 20},
        {0.5f, EvaluateType::LINEAR, 10},  {0.25f, EvaluateType::QUAT_SLERP, 5},  // three floats go linear
    };
    for (const auto& c : cases) {
        // The fourth float is a sentinel; it must still read -7 afterwards.
        float out[4] = {-7, -7, -7, -7};
        curve->evaluate(c.time, out, c.type);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.expected) << c.time << " type " << int(c.type);
        EXPECT_EQ(out[3], -7.0f) << "a three-float curve writes three floats";
    }
    float out[3] = {-7, -7, -7};
    // Nothing is expected of a NaN time; the call only has to return.
    curve->evaluate(std::numeric_limits<float>::quiet_NaN(), out, EvaluateType::LINEAR);
    // The index is that of the key opening the interval that holds the time: 0.5 ≤ 0.75 < 1 gives
    // key 1.
    EXPECT_EQ(curve->determineIndex(0.75f), 1);
    curve->release();

    // Rotations slerp: halfway between identity and a half turn about z.
    const float qtimes[] = {0, 1};
    // Quaternions are stored as x, y, z, w: identity, then (0, 0, 1, 0). Halfway is a quarter
    // turn, so z and w both equal sqrt(0.5), about 0.7071.
    const float quats[] = {0, 0, 0, 1, 0, 0, 1, 0};
    AnimationCurve<4>* rot = AnimationCurve<4>::create(qtimes, quats, 2);
    float q[4];
    rot->evaluate(0.5f, q, EvaluateType::QUAT_SLERP);
    EXPECT_NEAR(q[2], std::sqrt(0.5f), 1e-3);
    EXPECT_NEAR(q[3], std::sqrt(0.5f), 1e-3);
}

TEST(Animation3DTest, KeysAreSortedAndTimesThatAreNotNumbersDropped) {
    Animation3DData data;
    data.totalTime = 2;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The keys are out of order and one time is NaN. A count of 3 shows the NaN key dropped. 0.75
    // evaluating to 15, halfway between the 0.5 key (10) and the 1 key (20), shows the rest
    // sorted.
    data.translationKeys["b"] = {{1, Vec3(20, 0, 0)}, {nan, Vec3(99, 0, 0)}, {0, Vec3(0, 0, 0)}, {0.5f, Vec3(10, 0, 0)}};
    data.rotationKeys["r"] = {{0, Quaternion()}};
    // An empty key list makes no curve, so bone "b" has a translation curve only.
    data.scaleKeys["b"] = {};
    Animation3D* animation = Animation3D::create("", "");  // no such file
    EXPECT_EQ(animation, nullptr);

    // A local subclass reaches init(data) directly, since create needs a file. new plus
    // autorelease leaves the object to the pool as create would.
    struct Made : Animation3D {
        static Animation3D* make() {
            auto* a = new Made();
            a->autorelease();
            return a;
        }
    };
    Animation3D* made = Made::make();
    ASSERT_TRUE(made->init(data));
    EXPECT_EQ(made->getDuration(), 2.0f);
    const Animation3D::Curves* b = made->getBoneCurveByName("b");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->translateCurve, nullptr);
    EXPECT_EQ(b->rotCurve, nullptr);
    EXPECT_EQ(b->scaleCurve, nullptr);
    EXPECT_EQ(b->translateCurve->getCount(), 3);
    float out[3];
    b->translateCurve->evaluate(0.75f, out, EvaluateType::LINEAR);
    EXPECT_FLOAT_EQ(out[0], 15);
    // A bone with only rotation keys still gets an entry.
    EXPECT_NE(made->getBoneCurveByName("r"), nullptr);
}

class Animate3DTest : public test::HeadlessDirectorTest {
protected:
    // Transition records are static, so they are cleared before the director goes down and no fade
    // reaches the next test.
    void TearDown() override {
        Animate3D::clearTransitions();
        HeadlessDirectorTest::TearDown();
    }
    Sprite3D* strip() {
        Sprite3D* sprite = Sprite3D::create(test::modelPath("strip_0_6.c3b"));
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }
};

// Reaches the configuration's protected quality through a member pointer.
struct ConfigurationQuality : Configuration {
    // A derived class may form &Derived::member for a protected base member and apply it to any
    // base object, here the shared Configuration instance.
    static void set(int quality) {
        Configuration::getInstance()->*(&ConfigurationQuality::_animate3DQuality) = quality;
    }
};

// Creating the same path and id twice returns the cached object, stored under the full path plus
// "#" plus the id. Another id gives another object; an unknown id gives null.
TEST_F(Animate3DTest, CacheKeyAndQuality) {
    const std::string path = test::modelPath("strip_0_6.c3b");
    Animation3D* wave = Animation3D::create(path, "wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(Animation3D::create(path, "wave"), wave);
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimation(FileUtils::getInstance()->fullPathForFilename(path) +
                                                            "#wave"),
              wave);
    EXPECT_NE(Animation3D::create(path, "stretch"), wave);
    EXPECT_EQ(Animation3D::create(path, "none"), nullptr);

    // Quality LOW: rotations jump to the nearer key.
    for (int quality : {1, 2}) {
        // Each pass gets a fresh sprite and action, so the two qualities never share bound state.
        ConfigurationQuality::set(quality);
        Sprite3D* sprite = strip();
        Animate3D* action = Animate3D::create(wave);
        action->startWithTarget(sprite);
        action->update(0.2f);  // between keys 0 and 0.5: 40 % of the way
        Bone3D* bone = sprite->getSkeleton()->getBoneByName("bone1");
        ASSERT_EQ(bone->getBlendStates().size(), 1u);
        const float z = bone->getBlendStates()[0].localRot.z;
        // At 40 % between the keys at 0 and 0.5, quality 1 snaps to the nearer key at 0, so z
        // stays 0. Quality 2 interpolates toward the 0.5 key's z of about 0.2588, landing inside
        // (0.05, 0.2).
        if (quality == 1) {
            EXPECT_EQ(z, 0.0f);
        } else {
            EXPECT_GT(z, 0.05f);
            EXPECT_LT(z, 0.2f);
        }
        // A rotation-only bone keeps the default translation and scale.
        EXPECT_EQ(bone->getBlendStates()[0].localTranslate, Vec3(0, 0, 0));
        EXPECT_EQ(bone->getBlendStates()[0].localScale, Vec3(1, 1, 1));
        action->stop();
    }
    // The loop's last value is set again, so the shared configuration is left at quality 2 for
    // later tests.
    ConfigurationQuality::set(2);
}

TEST_F(Animate3DTest, CrossFade) {
    const std::string path = test::modelPath("strip_0_6.c3b");
    Sprite3D* sprite = strip();
    Animate3D* first = Animate3D::create(Animation3D::create(path, "wave"));
    // Starting a second action on a running target puts the first in FADE_OUT and the second in
    // FADE_IN.
    Animate3D* second = Animate3D::create(Animation3D::create(path, "stretch"));  // 2 s long
    first->startWithTarget(sprite);
    EXPECT_EQ(first->getState(), Animate3DState::RUNNING);
    second->startWithTarget(sprite);
    EXPECT_EQ(first->getState(), Animate3DState::FADE_OUT);
    EXPECT_EQ(second->getState(), Animate3DState::FADE_IN);
    // The first update leaves the weight at 0. Later updates count from that fraction: 0.035 −
    // 0.01 = 0.025 of 2 s, or 0.05 s, gives weight 0.5. 0.0601 − 0.01 of 2 s is 0.1002 s, past a
    // 0.1 s fade, so the weight is 1 and the state RUNNING.
    second->update(0.01f);
    EXPECT_EQ(second->getWeight(), 0.0f);
    second->update(0.035f);  // 0.025 of 2 s: 0.05 s
    EXPECT_NEAR(second->getWeight(), 0.5f, 1e-4);
    second->update(0.0601f);
    EXPECT_EQ(second->getWeight(), 1.0f);
    EXPECT_EQ(second->getState(), Animate3DState::RUNNING);

    // Stopping the fading-out action clears the target: a third action
    // starts without a cross-fade.
    Animate3D* third = Animate3D::create(Animation3D::create(path, "wave"));
    Animate3D* fourth = Animate3D::create(Animation3D::create(path, "wave"));
    Sprite3D* other = strip();
    third->startWithTarget(other);
    fourth->startWithTarget(other);
    EXPECT_EQ(fourth->getState(), Animate3DState::FADE_IN);
    // With third stopped, fifth finds no fading-out action recorded for other and starts at full
    // weight.
    third->stop();
    Animate3D* fifth = Animate3D::create(Animation3D::create(path, "wave"));
    fifth->startWithTarget(other);
    EXPECT_EQ(fifth->getState(), Animate3DState::RUNNING);
    EXPECT_EQ(fifth->getWeight(), 1.0f);
    // Every action is stopped so none stays bound to a sprite when the fixture tears down.
    first->stop();
    second->stop();
    fourth->stop();
    fifth->stop();
}

// The target is a plain node, so the named node is found two levels down, through holder. In
// stretch, bone0's translation goes from 0 to x = 1, so m[12], the x translation, reads 0.5 at
// half the animation and 1 at its end.
TEST_F(Animate3DTest, PlainNodeTargetMovesNamedDescendants) {
    Node* root = Node::create();
    Node* holder = Node::create();
    Node* bone0 = Node::create();
    bone0->setName("bone0");
    holder->addChild(bone0);
    root->addChild(holder);
    Animate3D* action = Animate3D::create(Animation3D::create(test::modelPath("strip_0_6.c3b"), "stretch"));
    action->startWithTarget(root);
    action->update(0.5f);
    EXPECT_NEAR(bone0->getNodeToParentTransform().m[12], 0.5f, 1e-5);
    action->update(1.0f);
    EXPECT_NEAR(bone0->getNodeToParentTransform().m[12], 1.0f, 1e-5);
    action->stop();
}

// What a step writes to after the bones or nodes it was bound to are gone:
// the sanitizers report any touch of the freed ones.
TEST_F(Animate3DTest, StepsAfterTheBoundBonesOrNodesAreFreed) {
    const std::string path = test::modelPath("strip_0_6.c3b");
    // Clearing the current pool frees every autoreleased object with no other owner before the
    // next step.
    const auto drain = [] { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); };

    // The sprite loads its model again: a new skeleton replaces the bound one.
    Sprite3D* sprite = strip();
    // The retains keep the sprite and the action alive through each drain.
    sprite->retain();
    Animate3D* wave = Animate3D::create(Animation3D::create(path, "wave"));
    wave->retain();
    wave->startWithTarget(sprite);
    wave->update(0.2f);
    // Reloading the model builds a new skeleton. The drain frees the old one, and the next update
    // must animate bone1 of the new skeleton.
    ASSERT_TRUE(sprite->initWithFile(path));
    drain();
    wave->update(0.4f);
    Bone3D* bone = sprite->getSkeleton()->getBoneByName("bone1");
    ASSERT_EQ(bone->getBlendStates().size(), 1u) << "the new skeleton is animated";
    EXPECT_GT(bone->getBlendStates()[0].localRot.z, 0.05f);
    wave->stop();
    wave->release();
    sprite->release();

    // The animated child of a plain node is removed and freed.
    Node* root = Node::create();
    root->retain();
    Node* bone0 = Node::create();
    bone0->setName("bone0");
    root->addChild(bone0);
    Animate3D* stretch = Animate3D::create(Animation3D::create(path, "stretch"));
    stretch->retain();
    stretch->startWithTarget(root);
    stretch->update(0.5f);
    // With cleanup, bone0 is left to the pool and freed by the drain. Nothing is asserted after
    // this; only the sanitizers can report a touch.
    root->removeChild(bone0, true);
    drain();
    stretch->update(1.0f);
    stretch->stop();
    stretch->release();
    root->release();
}

}  // namespace
}  // namespace tessel
