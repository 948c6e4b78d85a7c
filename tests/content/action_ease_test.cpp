/*
 * Checks the easing wrappers against the tween functions they stand for, using probes that record
 * every progress value handed to them and log starts, updates and stops. A table built by the EASE
 * macro pairs each class with its expected curve and the type its reverse must have. The table
 * tests run every entry through update, reverse and clone. Further tests cover null inner actions,
 * the elastic period, Bézier control values, real moves of a node, the wrapper's own clock and
 * easing a whole sequence.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "action_test_support.h"
#include "tessel/content/action_ease.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/content/action_property_move.h"
#include "tessel/content/tween_function.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;

// One easing class: how to wrap an inner action in it, the value it must pass on for a given t,
// and the dynamic type of its reverse.
struct EaseCase {
    const char* name;
    std::function<ActionEase*(ActionInterval*)> make;
    std::function<float(float)> curve;
    std::type_index reverseType;
};

// Curve is an expression in t, captured in a lambda. Reverse is a class name turned into a
// type_index, to compare with typeid of the reversed action.
#define EASE(Class, Curve, Reverse)                                                   \
    EaseCase {                                                                        \
        #Class, [](ActionInterval* inner) -> ActionEase* { return Class::create(inner); }, \
            [](float t) { return Curve; }, std::type_index(typeid(Reverse))           \
    }

// Exponential, sine, elastic, bounce and back reverse into their mirror (In into Out), while
// in-outs and the polynomial and circle classes reverse into their own type. Elastic curves use
// 0.3, the period create gives when none is passed.
const EaseCase kEaseCases[] = {
    EASE(EaseExponentialIn, easeExpoIn(t), EaseExponentialOut),
    EASE(EaseExponentialOut, easeExpoOut(t), EaseExponentialIn),
    EASE(EaseExponentialInOut, easeExpoInOut(t), EaseExponentialInOut),
    EASE(EaseSineIn, easeSineIn(t), EaseSineOut),
    EASE(EaseSineOut, easeSineOut(t), EaseSineIn),
    EASE(EaseSineInOut, easeSineInOut(t), EaseSineInOut),
    EASE(EaseElasticIn, easeElasticIn(t, 0.3f), EaseElasticOut),
    EASE(EaseElasticOut, easeElasticOut(t, 0.3f), EaseElasticIn),
    EASE(EaseElasticInOut, easeElasticInOut(t, 0.3f), EaseElasticInOut),
    EASE(EaseBounceIn, easeBounceIn(t), EaseBounceOut),
    EASE(EaseBounceOut, easeBounceOut(t), EaseBounceIn),
    EASE(EaseBounceInOut, easeBounceInOut(t), EaseBounceInOut),
    EASE(EaseBackIn, easeBackIn(t), EaseBackOut),
    EASE(EaseBackOut, easeBackOut(t), EaseBackIn),
    EASE(EaseBackInOut, easeBackInOut(t), EaseBackInOut),
    EASE(EaseQuadraticActionIn, easeQuadIn(t), EaseQuadraticActionIn),
    EASE(EaseQuadraticActionOut, easeQuadOut(t), EaseQuadraticActionOut),
    EASE(EaseQuadraticActionInOut, easeQuadInOut(t), EaseQuadraticActionInOut),
    EASE(EaseQuarticActionIn, easeQuartIn(t), EaseQuarticActionIn),
    EASE(EaseQuarticActionInOut, easeQuartInOut(t), EaseQuarticActionInOut),
    EASE(EaseQuinticActionIn, easeQuintIn(t), EaseQuinticActionIn),
    EASE(EaseQuinticActionOut, easeQuintOut(t), EaseQuinticActionOut),
    EASE(EaseQuinticActionInOut, easeQuintInOut(t), EaseQuinticActionInOut),
    EASE(EaseCircleActionIn, easeCircIn(t), EaseCircleActionIn),
    EASE(EaseCircleActionOut, easeCircOut(t), EaseCircleActionOut),
    EASE(EaseCircleActionInOut, easeCircInOut(t), EaseCircleActionInOut),
    EASE(EaseCubicActionIn, easeCubicIn(t), EaseCubicActionIn),
    EASE(EaseCubicActionOut, easeCubicOut(t), EaseCubicActionOut),
    EASE(EaseCubicActionInOut, easeCubicInOut(t), EaseCubicActionInOut),
};

#undef EASE

class EaseActionTest : public ActionTest {
protected:
    // Probes default to two seconds and write into the fixture's log, which the clock and sequence
    // tests compare.
    ProgressProbe* p(const std::string& name, float duration = 2.0f) {
        return ProgressProbe::create(name, duration, &log);
    }
    // The wrapped action of every ease built here is a probe, so the cast holds. As the tests
    // below expect, reversing a probe prefixes its name with '-' and cloning appends a quote,
    // which tells which inner action a wrapper holds.
    static const std::string& innerName(const ActionEase* ease) {
        return static_cast<const ProgressProbe*>(ease->getWrappedAction())->name();
    }
};

// Both ends and points between them, so a curve that misses 0 or 1, or is off in the middle, is
// caught.
const float kSamples[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f};

TEST_F(EaseActionTest, EachClassHandsItsCurveToTheInnerAction) {
    for (const EaseCase& c : kEaseCases) {
        SCOPED_TRACE(c.name);
        ProgressProbe* inner = p("a");
        ActionEase* ease = c.make(inner);
        ASSERT_NE(ease, nullptr);
        // The wrapper takes its duration from the inner action.
        EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
        EXPECT_EQ(ease->getWrappedAction(), inner);
        ease->startWithTarget(makeNode());
        std::vector<float> expected;
        for (float t : kSamples) {
            ease->update(t);
            expected.push_back(c.curve(t));
        }
        // Exact float equality: the wrapper must call the same tween function with the same
        // argument, not an approximation.
        EXPECT_EQ(inner->progress(), expected);
    }
}

TEST_F(EaseActionTest, EachClassReversesIntoItsPartnerAroundTheReversedInner) {
    for (const EaseCase& c : kEaseCases) {
        SCOPED_TRACE(c.name);
        ActionEase* ease = c.make(p("a"));
        ActionEase* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(std::type_index(typeid(*reversed)), c.reverseType);
        // The reversed wrapper holds the inner action's reverse, a new probe named "-a", not the
        // original probe.
        EXPECT_EQ(innerName(reversed), "-a");

        ActionEase* copy = ease->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::type_index(typeid(*copy)), std::type_index(typeid(*ease)));
        // Cloning copies the inner action too.
        EXPECT_EQ(innerName(copy), "a'");
    }
}

TEST_F(EaseActionTest, ReverseNeedsAnInnerReverseAndCreationAnInnerAction) {
    // The expected nullptr means a wrapper must not be built when the inner action gives no
    // reverse.
    EXPECT_EQ(EaseSineIn::create(MoveTo::create(1, Vec2(1, 1)))->reverse(), nullptr);
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseElasticIn::create(nullptr, 0.5f), nullptr);
    EXPECT_EQ(EaseBezierAction::create(nullptr), nullptr);
}

TEST_F(EaseActionTest, ElasticPeriodIsKeptByCloneAndReverse) {
    EXPECT_FLOAT_EQ(EaseElasticOut::create(p("a"))->getPeriod(), 0.3f);
    EaseElasticOut* ease = EaseElasticOut::create(p("a"), 0.5f);
    EXPECT_FLOAT_EQ(ease->getPeriod(), 0.5f);
    EXPECT_FLOAT_EQ(ease->clone()->getPeriod(), 0.5f);
    // reverse returns ActionEase*, hence the cast to reach getPeriod.
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(ease->reverse())->getPeriod(), 0.5f);

    ProgressProbe* inner = static_cast<ProgressProbe*>(ease->getWrappedAction());
    ease->startWithTarget(makeNode());
    ease->update(0.3f);
    // The value handed on uses the set period of 0.5, not the default.
    EXPECT_THAT(inner->progress(), ElementsAre(easeElasticOut(0.3f, 0.5f)));
}

TEST_F(EaseActionTest, BezierReverseRunsTheValuesBackwards) {
    EaseBezierAction* ease = EaseBezierAction::create(p("a"));
    ProgressProbe* inner = static_cast<ProgressProbe*>(ease->getWrappedAction());
    ease->startWithTarget(makeNode());
    ease->update(0.4f);  // before the values are set: a straight line
    ease->setControlValues(0.0f, 0.2f, 0.7f, 1.0f);
    ease->update(0.25f);

    // By now the control values are 0, 0.2, 0.7 and 1; reverse must take them in the opposite
    // order, and clone in the same order.
    EaseBezierAction* reversed = ease->reverse();
    EaseBezierAction* copy = ease->clone();
    ProgressProbe* reversedInner = static_cast<ProgressProbe*>(reversed->getWrappedAction());
    ProgressProbe* copyInner = static_cast<ProgressProbe*>(copy->getWrappedAction());
    reversed->startWithTarget(makeNode());
    copy->startWithTarget(makeNode());
    reversed->update(0.25f);
    copy->update(0.25f);

    ASSERT_EQ(inner->progress().size(), 2u);
    // The first value, taken before any control values were set, is t itself within 1e-6.
    EXPECT_NEAR(inner->progress()[0], 0.4f, 1e-6f);
    EXPECT_EQ(inner->progress()[1], cubicBezierValue(0.0f, 0.2f, 0.7f, 1.0f, 0.25f));
    EXPECT_THAT(reversedInner->progress(), ElementsAre(cubicBezierValue(1.0f, 0.7f, 0.2f, 0.0f, 0.25f)));
    EXPECT_THAT(copyInner->progress(), ElementsAre(cubicBezierValue(0.0f, 0.2f, 0.7f, 1.0f, 0.25f)));
}

struct MoveCase {
    const char* name;
    std::function<ActionEase*(ActionInterval*)> make;
    float t;
    float x;  // after a move of 100 points along x
};

// Worked values for a 100-point move: exponential in gives 0.999 at t = 1, so 99.9. Bounce out at
// 0.5 falls in its second arc, 7.5625 × (0.5 − 1.5/2.75)² + 0.75 = 0.765625. Sine in reversed
// wraps the reversed move of −100 and reaches its end at t = 1.
const MoveCase kMoveCases[] = {
    {"exponential in stops 0.1 point short", [](ActionInterval* m) -> ActionEase* { return EaseExponentialIn::create(m); },
     1.0f, 99.9f},
    {"back in starts behind the start", [](ActionInterval* m) -> ActionEase* { return EaseBackIn::create(m); }, 0.5f,
     -8.76975f},
    {"bounce out covers 76.5625 % at half time",
     [](ActionInterval* m) -> ActionEase* { return EaseBounceOut::create(m); }, 0.5f, 76.5625f},
    {"sine in reversed is sine out back to the start",
     [](ActionInterval* m) -> ActionEase* { return EaseSineIn::create(m)->reverse(); }, 1.0f, -100.0f},
};

TEST_F(EaseActionTest, EasedMovesReachTheEasedPosition) {
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        // update is called directly, with no frames, so the node's x is the eased fraction times
        // 100.
        ActionEase* ease = c.make(MoveBy::create(1, Vec3(100, 0, 0)));
        ease->startWithTarget(node);
        ease->update(c.t);
        EXPECT_NEAR(node->getPosition3D().x, c.x, 1e-3f);
    }
}

// Steps the easing action's own clock; the inner action is only updated.
TEST_F(EaseActionTest, RunsOnItsOwnClockAndStopsItsInnerAction) {
    Node* node = makeNode();
    ProgressProbe* inner = p("a", 1.0f);
    run(EaseQuadraticActionIn::create(inner), node);
    // The first frame counts as time zero, so its 0.1 s is not added: the log shows a:0, not
    // a:0.01. Then 0.5 s gives 0.5² = 0.25, and 1.0 s gives 1, after which the wrapper stops the
    // probe.
    frame(0.1f);
    frame(0.5f);
    frame(0.5f);
    EXPECT_THAT(log, ElementsAre("start:a", "a:0", "a:0.25", "a:1", "stop:a"));
    // The probe's own elapsed time stays at zero because the probe is only updated, never stepped.
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.0f);
}

// The curve applies to the whole sequence: its split is reached at the eased
// progress.
TEST_F(EaseActionTest, EasingASequenceMovesItsSplit) {
    // The sequence lasts 2 s, with its split at progress 0.5, where a ends and b starts.
    ActionEase* ease = EaseQuadraticActionIn::create(Sequence::create(p("a", 1), p("b", 1), nullptr));
    ease->startWithTarget(makeNode());
    ease->update(0.5f);   // eased 0.25: half of a
    ease->update(0.75f);  // eased 0.5625: b at 0.125
    // a is sent 1 and stopped before b starts, so no part of a is skipped when one update jumps
    // past the split.
    EXPECT_THAT(log, ElementsAre("start:a", "a:0.5", "a:1", "stop:a", "start:b", "b:0.125"));
}

}  // namespace
}  // namespace test
}  // namespace tessel
