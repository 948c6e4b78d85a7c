#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/content/action_instant.h"
#include "tessel/content/action_interval.h"
#include "tessel/core/action.h"
#include "tessel/core/action_manager.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/scene/node.h"

namespace tessel {
namespace test {

// A fresh director and action manager per test; nodes made here are kept
// alive by the fixture and released at the end.
class ActionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Node* makeNode();
    // Hands the action to the manager for the node, not paused, as running
    // it on a node in the running scene does.
    template <class A>
    A* run(A* action, Node* node) {
        manager()->addAction(action, node, false);
        return action;
    }
    // One action-manager pass with the frame's delta.
    void frame(float dt) { manager()->update(dt); }
    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) frame(dt);
    }
    // Releases what the current autorelease pool holds, as a frame end does.
    static void clearPool();
    ActionManager* manager() { return director->getActionManager(); }

    // A callback action that writes `entry` into the log.
    CallFuncN* logCall(const std::string& entry);
    // Runs the action on a fresh node for one frame per delta and returns
    // the log (deaths left out), with "|" before each frame and "done" once
    // the manager has dropped the action.
    std::vector<std::string> runFrames(FiniteTimeAction* action, const std::vector<float>& deltas);

    Director* director = nullptr;
    std::vector<Node*> nodes;
    // Outlives every action: probes write into it when they die.
    std::vector<std::string> log;
};

// An interval action that records every progress it is given, under a name,
// into a shared log ("a:0", "a:0.5", "start:a", "stop:a", "dead:a").
class ProgressProbe : public ActionInterval {
public:
    static ProgressProbe* create(const std::string& name, float duration, std::vector<std::string>* log);
    ~ProgressProbe() override;

    ProgressProbe* clone() const override { return create(_name + "'", _duration, _log); }
    ProgressProbe* reverse() const override { return create("-" + _name, _duration, _log); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    const std::string& name() const { return _name; }
    const std::vector<float>& progress() const { return _progress; }

private:
    std::string _name;
    std::vector<std::string>* _log = nullptr;
    std::vector<float> _progress;
};

// "%g" of a float, so that logs read like the numbers written in the tests.
std::string num(float value);

}  // namespace test
}  // namespace tessel
