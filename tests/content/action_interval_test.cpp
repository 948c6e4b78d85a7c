/*
 * Checks the interval-action timing rule and the composites built on it. A ProgressProbe is
 * stepped by hand to show that the first step drops its delta, that progress is elapsed time over
 * duration clamped to [0, 1], and that a zero duration becomes FLT_EPSILON. Sequence, Spawn and
 * RepeatForever run on a node through runFrames, and each case's log is compared with the expected
 * order of start, progress, stop and "done" entries. Further tests check list folding, null
 * results for missing members or reverses, durations, clones, and the release of members.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "action_test_support.h"
#include "tessel/content/action_interval.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/content/action_property_move.h"

namespace tessel {
namespace test {
namespace {

using Strings = std::vector<std::string>;

// Adds a probe builder that writes into the fixture's log.
class IntervalActionTest : public ActionTest {
protected:
    ProgressProbe* probe(const std::string& name, float duration) {
        return ProgressProbe::create(name, duration, &log);
    }
};

// ---- the timing rule ---------------------------------------------------------

struct TimingCase {
    const char* name;
    // In seconds; 0 is allowed and tests the epsilon rule.
    float duration;
    std::vector<float> deltas;
    std::vector<float> progress;  // one per delta
    std::vector<bool> done;       // after each delta
};

// Traces: with duration 1, the deltas 0.1 (dropped), 0.25 and 0.75 give elapsed times 0, 0.25 and
// 1.0. With duration 0.5, 0.3 then 0.3 gives 0.6 and then 1.2, which clamps to 1. A zero duration
// lasts FLT_EPSILON, so a 0 delta leaves progress at 0 and the next 0.016 ends it.
const TimingCase kTimingCases[] = {
    {"first step drops its delta", 1.0f, {5.0f}, {0.0f}, {false}},
    {"reaches 1 on the frame the time adds up", 1.0f, {0.1f, 0.25f, 0.75f}, {0.0f, 0.25f, 1.0f},
     {false, false, true}},
    {"overshoot clamps to 1", 0.5f, {0.1f, 0.3f, 0.3f}, {0.0f, 0.6f, 1.0f}, {false, false, true}},
    {"zero duration lasts FLT_EPSILON: a zero delta does not end it", 0.0f, {0.016f, 0.0f, 0.016f},
     {0.0f, 0.0f, 1.0f}, {false, false, true}},
    {"negative delta clamps to 0", 1.0f, {0.1f, -0.5f}, {0.0f, 0.0f}, {false, false}},
};

TEST_F(IntervalActionTest, ProgressFollowsAccumulatedTime) {
    for (const TimingCase& c : kTimingCases) {
        SCOPED_TRACE(c.name);
        // A fresh probe per case, so its progress list holds only this case's steps.
        ProgressProbe* p = probe("p", c.duration);
        p->startWithTarget(makeNode());
        std::vector<bool> done;
        for (float dt : c.deltas) {
            p->step(dt);
            done.push_back(p->isDone());
        }
        // FloatEq compares each recorded progress with a small tolerance in units of float
        // precision.
        EXPECT_THAT(p->progress(), ::testing::Pointwise(::testing::FloatEq(), c.progress));
        EXPECT_EQ(done, c.done);
    }
}

TEST_F(IntervalActionTest, RestartShowsProgressZeroAgain) {
    ProgressProbe* p = probe("p", 1.0f);
    Node* node = makeNode();
    p->startWithTarget(node);
    p->step(0.0f);
    p->step(0.5f);
    // Restarting resets the elapsed time and restores the first-step rule, so the 0.7 below is
    // dropped and logs 0 again.
    p->startWithTarget(node);
    p->step(0.7f);
    EXPECT_THAT(p->progress(), ::testing::ElementsAre(0.0f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(p->getElapsed(), 0.0f);
}

TEST_F(IntervalActionTest, ZeroDelayLastsOneEpsilonAndFinishesOnTheNextFrame) {
    DelayTime* delay = DelayTime::create(0.0f);
    // Compared exactly: the zero duration is replaced by FLT_EPSILON itself.
    EXPECT_EQ(delay->getDuration(), FLT_EPSILON);
    // The first 0.016 is dropped and the second exceeds FLT_EPSILON, so "done" follows the second
    // marker.
    EXPECT_THAT(runFrames(delay, {0.016f, 0.016f, 0.016f}), ::testing::ElementsAre("|", "|", "done", "|"));
}

// ---- sequences, spawns and repeats run on a node -----------------------------

class CompositeRunTest : public IntervalActionTest {
public:
    // Short names for the case lambdas.
    ProgressProbe* p(const std::string& name, float duration) { return probe(name, duration); }
    CallFuncN* call(const std::string& entry) { return logCall(entry); }
};

using T = CompositeRunTest;

// Same shape as the timing cases, but the action is built from the fixture so its members log into
// it.
struct CompositeCase {
    const char* name;
    std::function<FiniteTimeAction*(T&)> make;
    std::vector<float> deltas;
    Strings expected;
};

// Trace of the first case, a sequence of two 1 s members (2 s in all): frame 1 drops its 0.6. Then
// the elapsed times 0.6, 1.2, 1.8 and 2.4 give a:0.6; then a:1, b starts and b:0.2; then b:0.8;
// then b:1 and done. In the repeat cases, 1.2 s of elapsed time becomes a:1 and a restart at 0.2,
// and 2.5 s becomes a:1, a restart and 0.5. In the reversed spawn, -a sits behind a 2 s delay and
// starts only when 3 s are reached.
const CompositeCase kCompositeCases[] = {
    {"sequence hands over when a frame crosses the split",
     [](T& t) { return Sequence::create(t.p("a", 1), t.p("b", 1), nullptr); },
     {0.6f, 0.6f, 0.6f, 0.6f, 0.6f},
     {"|", "start:a", "a:0", "|", "a:0.6", "|", "a:1", "stop:a", "start:b", "b:0.2", "|", "b:0.8", "|", "b:1",
      "stop:b", "done"}},
    {"a frame jumping over a whole member starts it, finishes it and stops it",
     [](T& t) { return Sequence::create(t.p("a", 1), t.p("b", 1), t.p("c", 2), nullptr); },
     {0.1f, 3.0f},
     {"|", "start:a", "a:0", "|", "a:1", "stop:a", "start:b", "b:1", "stop:b", "start:c", "c:0.5"}},
    {"delay then callback: the callback runs once when the time adds up",
     [](T& t) { return Sequence::create(DelayTime::create(1), t.call("cb"), nullptr); },
     {0.1f, 0.5f, 0.5f, 0.5f},
     {"|", "|", "|", "cb", "done", "|"}},
    {"callback then move: the callback runs with the move's first frame",
     [](T& t) { return Sequence::create(t.call("cb"), t.p("a", 1), nullptr); },
     {0.1f, 0.5f},
     {"|", "cb", "start:a", "a:0", "|", "a:0.5"}},
    {"two callbacks both run on the first frame, in order",
     [](T& t) { return Sequence::create(t.call("1"), t.call("2"), nullptr); },
     {0.1f, 0.1f, 0.1f},
     {"|", "1", "2", "|", "done", "|"}},
    {"one action is paired with an empty action and lasts as long",
     [](T& t) { return Sequence::create(t.p("a", 1)); },
     {0.1f, 0.5f, 0.5f},
     {"|", "start:a", "a:0", "|", "a:0.5", "|", "a:1", "stop:a", "done"}},
    {"reversed sequence runs the reversed members backwards",
     [](T& t) { return Sequence::create(t.p("a", 1), t.p("b", 1), nullptr)->reverse(); },
     {0.1f, 1.5f, 0.5f},
     {"|", "start:-b", "-b:0", "|", "-b:1", "stop:-b", "start:-a", "-a:0.5", "|", "-a:1", "stop:-a", "done"}},
    {"spawn lasts as long as its longest member; the shorter one waits at its end",
     [](T& t) { return Spawn::create(t.p("a", 1), t.p("b", 3), nullptr); },
     {0.1f, 1.5f, 1.5f},
     {"start:b", "|", "start:a", "a:0", "b:0", "|", "a:1", "stop:a", "b:0.5", "|", "b:1", "stop:b", "done"}},
    {"spawn of two callbacks runs each once",
     [](T& t) { return Spawn::create(t.call("1"), t.call("2"), nullptr); },
     {0.1f, 0.1f, 0.1f},
     {"|", "1", "2", "|", "done", "|"}},
    {"reversed spawn keeps the padding delay in front of the shorter member",
     [](T& t) { return Spawn::create(t.p("a", 1), t.p("b", 3), nullptr)->reverse(); },
     {0.1f, 1.5f, 1.5f},
     {"start:-b", "|", "-b:0", "|", "-b:0.5", "|", "start:-a", "-a:1", "-b:1", "stop:-a", "stop:-b", "done"}},
    {"repeat carries the overshoot into the next round",
     [](T& t) { return RepeatForever::create(t.p("a", 1)); },
     {0.1f, 0.6f, 0.6f},
     {"start:a", "|", "a:0", "|", "a:0.6", "|", "a:1", "start:a", "a:0", "a:0.2"}},
    {"repeat reduces an overshoot of more than one round to its remainder",
     [](T& t) { return RepeatForever::create(t.p("a", 1)); },
     {0.1f, 2.5f},
     {"start:a", "|", "a:0", "|", "a:1", "start:a", "a:0", "a:0.5"}},
    {"reversed repeat repeats the reversed inner action",
     [](T& t) { return RepeatForever::create(t.p("a", 1))->reverse(); },
     {0.1f},
     {"start:-a", "|", "-a:0"}},
};

TEST_F(CompositeRunTest, RunsMembersAsScheduled) {
    for (const CompositeCase& c : kCompositeCases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(runFrames(c.make(*this), c.deltas), c.expected);
    }
}

// Progress may run backwards (an easing below its start, a reversed
// timeline): stepping from the second member back into the first ends the
// second at its start and starts the first again.
TEST_F(CompositeRunTest, SequenceSteppingBackIntoItsFirstMember) {
    // update() is called directly with overall progress, so no delta is dropped. With 2 s in all,
    // 0.75 means 1.5 s (inside b at 0.5) and 0.25 means 0.5 s (back inside a). Each crossing ends
    // the member being left and starts the one being entered.
    Sequence* sequence = Sequence::create(p("a", 1), p("b", 1), nullptr);
    sequence->startWithTarget(makeNode());
    sequence->update(0.75f);
    sequence->update(0.25f);
    sequence->update(0.75f);
    EXPECT_EQ(log, (Strings{"start:a", "a:1", "stop:a", "start:b", "b:0.5", "b:0", "stop:b", "start:a", "a:0.5",
                            "a:1", "stop:a", "start:b", "b:0.5"}));
}

TEST_F(CompositeRunTest, SpawnTakesTheLongestDuration) {
    EXPECT_FLOAT_EQ(Spawn::create(p("a", 1), p("b", 3), nullptr)->getDuration(), 3.0f);
    EXPECT_FLOAT_EQ(Spawn::create(p("a", 3), p("b", 1), nullptr)->getDuration(), 3.0f);
    // Both members are instant; the spawn still comes out at FLT_EPSILON rather than 0, as zero
    // durations do.
    EXPECT_EQ(Spawn::create(call("1"), call("2"), nullptr)->getDuration(), FLT_EPSILON);
}

TEST_F(CompositeRunTest, ListsFoldFromTheLeftAndEndAtTheFirstNull) {
    // (a, b, c) behaves as the pair ((a, b), c).
    const std::vector<float> deltas = {0.1f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f};
    Strings folded = runFrames(Sequence::create(p("a", 1), p("b", 1), p("c", 1), nullptr), deltas);
    log.clear();
    // Builds the left fold by hand, with fresh probes of the same names so the two logs can match.
    Strings pairs = runFrames(Sequence::createPair(Sequence::createPair(p("a", 1), p("b", 1)), p("c", 1)), deltas);
    EXPECT_EQ(folded, pairs);

    // The null ends the list: c is ignored, so a + b gives 3.
    EXPECT_FLOAT_EQ(Sequence::create(p("a", 1), p("b", 2), nullptr, p("c", 4))->getDuration(), 3.0f);
    Vector<FiniteTimeAction*> list{p("a", 1), p("b", 2), p("c", 4)};
    // The list form has no terminator: a sequence adds 1 + 2 + 4 = 7, and a spawn takes the
    // longest, 4.
    EXPECT_FLOAT_EQ(Sequence::create(list)->getDuration(), 7.0f);
    EXPECT_FLOAT_EQ(Spawn::create(list)->getDuration(), 4.0f);
    Vector<FiniteTimeAction*> one{p("a", 2)};
    // A single member keeps its own duration in either composite.
    EXPECT_FLOAT_EQ(Sequence::create(one)->getDuration(), 2.0f);
    EXPECT_FLOAT_EQ(Spawn::create(one)->getDuration(), 2.0f);
}

TEST_F(CompositeRunTest, MissingMembersGiveNull) {
    Vector<FiniteTimeAction*> empty;
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::create(empty), nullptr);
    EXPECT_EQ(Sequence::createPair(p("a", 1), nullptr), nullptr);
    EXPECT_EQ(Spawn::create(nullptr), nullptr);
    EXPECT_EQ(Spawn::create(empty), nullptr);
    EXPECT_EQ(Spawn::createPair(nullptr, p("a", 1)), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
}

// A composite holding an action without a reverse has no reverse either
// (instead of a pair with a missing member).
TEST_F(CompositeRunTest, ReverseIsNullWhenAMemberHasNone) {
    // MoveTo serves as a member whose reverse is null.
    auto moveTo = [] { return MoveTo::create(1.0f, Vec2(5.0f, 5.0f)); };
    EXPECT_EQ(Sequence::create(p("a", 1), moveTo(), nullptr)->reverse(), nullptr);
    EXPECT_EQ(Spawn::create(moveTo(), p("a", 1), nullptr)->reverse(), nullptr);
    EXPECT_EQ(RepeatForever::create(moveTo())->reverse(), nullptr);
}

TEST_F(CompositeRunTest, SimpleActionsReverseAndCopyIntoTheirOwnKind) {
    DelayTime* delay = DelayTime::create(2.0f);
    EXPECT_FLOAT_EQ(delay->reverse()->getDuration(), 2.0f);
    EXPECT_FLOAT_EQ(delay->clone()->getDuration(), 2.0f);
    // ExtraAction has duration 0 and reports done at once, yet its reverse and clone are still
    // real objects.
    ExtraAction* extra = ExtraAction::create();
    EXPECT_NE(extra->reverse(), nullptr);
    EXPECT_NE(extra->clone(), nullptr);
    EXPECT_EQ(extra->getDuration(), 0.0f);
    EXPECT_TRUE(extra->isDone());

    // A copy runs like the original with its own copies of the members.
    Sequence* original = Sequence::create(p("a", 1), p("b", 1), nullptr);
    Strings copied = runFrames(original->clone(), {0.1f, 1.5f});
    // The primes come from ProgressProbe::clone and show that the members were copied. After the
    // dropped 0.1, 1.5 s gives a':1 and b':0.5.
    EXPECT_EQ(copied, (Strings{"|", "start:a'", "a':0", "|", "a':1", "stop:a'", "start:b'", "b':0.5"}));
}

TEST_F(CompositeRunTest, ReleasesItsMembersWhenDone) {
    runFrames(Sequence::create(p("a", 1), p("b", 1), nullptr), {0.1f, 2.0f});
    // Reads the fixture's log, not runFrames' return value: that value leaves out "dead:" lines,
    // but the log keeps them.
    EXPECT_THAT(log, ::testing::IsSupersetOf({"dead:a", "dead:b"}));
}

}  // namespace
}  // namespace test
}  // namespace tessel
