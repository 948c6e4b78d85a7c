/*
 * Checks the one-shot callback action CallFuncN in several ways. Most cases build an action
 * through the fixture, run it on a fresh node one frame per delta with runFrames, and compare the
 * log of frame markers, callback entries and probe lines. The other tests drive the action by hand
 * with startWithTarget and step. Two tests let the callback stop every action of its node, or
 * remove its node with cleanup, and then use the probes' death lines to check that the manager
 * releases everything without stepping or stopping it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "action_test_support.h"
#include "tessel/content/action_instant.h"
#include "tessel/content/action_interval_composite.h"

namespace tessel {
namespace test {
namespace {

using Strings = std::vector<std::string>;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Short builders, so that each case lambda fits on one line; both write into the fixture's log.
class InstantActionTest : public ActionTest {
public:
    CallFuncN* call(const std::string& entry) { return logCall(entry); }
    // A probe that logs under `name` and whose progress runs from 0 to 1 over `duration` seconds.
    ProgressProbe* p(const std::string& name, float duration) {
        return ProgressProbe::create(name, duration, &log);
    }
};

// `make` builds the action from the running fixture, so its probes and callbacks write into that
// fixture's log. `expected` is what runFrames returns for `deltas`.
struct CallbackCase {
    const char* name;
    std::function<FiniteTimeAction*(InstantActionTest&)> make;
    std::vector<float> deltas;
    Strings expected;
};

// In the delay case the first frame's 0.1 is dropped, and 0.25 + 0.25 reaches 0.5 on the third
// frame, so "cb" follows the third marker. In the spawn case "start:a" comes before the first
// marker, so the probe is started when the manager takes the spawn, while "cb" waits for the first
// update.
const CallbackCase kCallbackCases[] = {
    {"runs once on the next frame, then is dropped",
     [](InstantActionTest& t) { return t.call("cb"); },
     {0.1f, 0.1f},
     {"|", "cb", "done", "|"}},
    {"an empty function does nothing and is done after one step",
     [](InstantActionTest&) { return CallFuncN::create(std::function<void(Node*)>()); },
     {0.1f},
     {"|", "done"}},
    {"behind a 0.5 s delay it runs on the frame 0.5 s have accumulated",
     [](InstantActionTest& t) { return Sequence::create(DelayTime::create(0.5f), t.call("cb"), nullptr); },
     {0.1f, 0.25f, 0.25f, 0.25f},
     {"|", "|", "|", "cb", "done", "|"}},
    {"its reverse is a copy with the same callback",
     [](InstantActionTest& t) { return t.call("cb")->reverse(); },
     {0.1f},
     {"|", "cb", "done"}},
    {"its clone has the same callback",
     [](InstantActionTest& t) { return t.call("cb")->clone(); },
     {0.1f},
     {"|", "cb", "done"}},
    {"inside a spawn it runs on the spawn's first update only",
     [](InstantActionTest& t) { return Spawn::create(t.call("cb"), t.p("a", 1), nullptr); },
     {0.1f, 0.5f, 0.5f},
     {"start:a", "|", "cb", "a:0", "|", "a:0.5", "|", "a:1", "stop:a", "done"}},
};

TEST_F(InstantActionTest, CallbacksRunOnceWhenTheirTurnComes) {
    for (const CallbackCase& c : kCallbackCases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each comparison sees only its own run's entries.
        log.clear();
        EXPECT_EQ(runFrames(c.make(*this), c.deltas), c.expected);
    }
}

TEST_F(InstantActionTest, NodeCallbackReceivesTheNodeTheSequenceRunsOn) {
    Node* node = makeNode();
    std::vector<Node*> seen;
    auto* callback = CallFuncN::create([&seen](Node* n) { seen.push_back(n); });
    // The delay's first frame drops its delta and the second reaches 0.1, so the callback fires
    // once. The third frame runs after the sequence is gone and adds nothing.
    run(Sequence::create(DelayTime::create(0.1f), callback, nullptr), node);
    frames(3, 0.1f);
    EXPECT_EQ(seen, std::vector<Node*>{node});
}

TEST_F(InstantActionTest, StepIgnoresTheDeltaAndIsDoneAtOnce) {
    int calls = 0;
    CallFuncN* action = CallFuncN::create([&calls](Node*) { ++calls; });
    // Starting alone already reports done; the callback has not run yet and only runs on the step
    // below.
    action->startWithTarget(makeNode());
    EXPECT_TRUE(action->isDone());
    // A negative delta still runs the callback exactly once, so the delta plays no part.
    action->step(-3.0f);
    EXPECT_EQ(calls, 1);
}

// The callback may stop every action of its node: the sequence holding it
// finishes its own update safely and is released afterwards, and the node's
// other actions are released without being stopped.
TEST_F(InstantActionTest, CallbackStoppingItsNodesActions) {
    Node* node = makeNode();
    run(Sequence::create(CallFuncN::create([](Node* n) { n->stopAllActions(); }), p("a", 1), nullptr), node);
    run(p("other", 1), node);
    // Empties the pool so the manager's references are the only ones left, and releasing them
    // shows up as "dead:" lines.
    clearPool();
    log.clear();
    frame(0.1f);
    EXPECT_THAT(log, IsSupersetOf({"dead:a", "dead:other"}));
    EXPECT_THAT(log, Not(Contains("stop:other")));
    EXPECT_THAT(log, Not(Contains("other:0")));
    log.clear();
    // An empty log on the next frame shows nothing was left to step or release.
    frame(0.1f);
    EXPECT_TRUE(log.empty());
}

TEST_F(InstantActionTest, CallbackRemovingItsNodeWithCleanup) {
    Node* parent = makeNode();
    Node* child = makeNode();
    parent->addChild(child);
    run(Sequence::create(CallFuncN::create([](Node* n) { n->removeFromParentAndCleanup(true); }),
                         DelayTime::create(1.0f), p("a", 1), nullptr),
        child);
    // Added after the sequence, so it comes after the callback within the node's turn.
    run(p("later", 1), child);
    clearPool();
    log.clear();
    frame(0.1f);
    EXPECT_EQ(child->getParent(), nullptr);
    // The action added after the sequence is not stepped once its node is
    // cleaned up; both are released by the end of the node's turn.
    EXPECT_THAT(log, Not(Contains("later:0")));
    EXPECT_THAT(log, IsSupersetOf({"dead:a", "dead:later"}));
}

}  // namespace
}  // namespace test
}  // namespace tessel
