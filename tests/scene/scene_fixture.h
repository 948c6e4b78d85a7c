#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/core/action.h"
#include "tessel/core/action_manager.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/scheduler.h"
#include "tessel/scene/node.h"

namespace tessel {
namespace test {

// What the probes below saw, in order ("step:a", "stop:a", "dead:a", ...).
extern std::vector<std::string>* g_events;

inline void note(const std::string& event) {
    if (g_events) g_events->push_back(event);
}

// A fresh director for each test (no GL view: visits queue commands that the
// renderer drops), torn down with everything it holds afterwards.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Releases what the current autorelease pool holds, as a frame end does.
    static void clearPool();
    // One scheduler step (per-frame updates, the action manager first).
    void step(float dt) { director->getScheduler()->update(dt); }

    Director* director = nullptr;
    std::vector<std::string> events;
};

// An action that records its start, steps, stop and death, runs a hook on
// each step and is done after `doneAfter` steps (never when negative).
class ProbeAction : public FiniteTimeAction {
public:
    static ProbeAction* create(const std::string& name, int doneAfter = -1);

    ~ProbeAction() override { note("dead:" + _probeName); }
    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        note("start:" + _probeName);
    }
    void step(float dt) override;
    void stop() override {
        note("stop:" + _probeName);
        Action::stop();
    }
    bool isDone() const override { return _doneAfter >= 0 && _steps >= _doneAfter; }

    std::function<void(ProbeAction*)> onStep;
    int steps() const { return _steps; }
    float elapsed() const { return _elapsed; }

private:
    std::string _probeName;
    int _doneAfter = -1;
    int _steps = 0;
    float _elapsed = 0.0f;
};

// A node that records its draws and its death under its name.
class ProbeNode : public Node {
public:
    static ProbeNode* create(const std::string& name);

    ~ProbeNode() override { note("dead:" + getName()); }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float dt) override {
        note("update:" + getName());
        Node::update(dt);
    }
    void onTimer(float /*dt*/) { note("timer:" + getName()); }

    uint32_t lastFlags = 0;
};

}  // namespace test
}  // namespace tessel
