// Callbacks that run while a node is being destroyed (its components' exit,
// a child's clean-up when the node's destructor removes it) and try to hold
// on to the node: nothing they start may keep it, and it is destroyed once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "scene_fixture.h"
#include "tessel/scene/component.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// What the callback does with the node.
enum class Hold {
    RunsAnAction,
    KeepsItToTheFrameEnd,  // retains it and hands that reference to the pool
};

void holdOn(Hold hold, Node* node) {
    switch (hold) {
        case Hold::RunsAnAction:
            node->runAction(ProbeAction::create("late"));
            break;
        case Hold::KeepsItToTheFrameEnd:
            node->retain();
            node->autorelease();
            break;
    }
}

// Holds on to its owner when it is told it is detached.
class HoldsOwnerOnExit : public Component {
public:
    static HoldsOwnerOnExit* create(Hold hold) {
        auto* component = new HoldsOwnerOnExit();
        component->init();
        component->setName("holds");
        component->_hold = hold;
        component->autorelease();
        return component;
    }
    void onExit() override {
        Component::onExit();
        if (Node* owner = getOwner()) holdOn(_hold, owner);
    }

private:
    Hold _hold = Hold::RunsAnAction;
};

// Holds on to its parent when cleaned up, once the parent asked for that.
class HoldsParentOnCleanup : public Node {
public:
    static HoldsParentOnCleanup* create(Hold hold) {
        auto* node = new HoldsParentOnCleanup();
        node->init();
        node->_hold = hold;
        node->autorelease();
        return node;
    }
    void cleanup() override {
        Node::cleanup();
        if (_armed && getParent()) holdOn(_hold, getParent());
    }
    void arm() { _armed = true; }

private:
    Hold _hold = Hold::RunsAnAction;
    bool _armed = false;
};

// The node under test; with a child, its destructor takes the child out
// (with clean-up) after arming it.
class DyingNode : public Node {
public:
    static DyingNode* create(HoldsParentOnCleanup* child) {
        auto* node = new DyingNode();
        node->init();
        node->_child = child;
        if (child) node->addChild(child);
        node->autorelease();
        return node;
    }
    ~DyingNode() override {
        note("dead:node");
        if (_child) {
            _child->arm();
            removeChild(_child);
        }
    }

private:
    HoldsParentOnCleanup* _child = nullptr;
};

enum class Caller { OwnComponentExit, ChildCleanup };

// How the node's last reference goes.
enum class End {
    RemovedFromRunningScene,  // the scene held it last
    WithThePoolAtTheFrameEnd, // taken out of the scene in the frame it was made
    WithTheDirectorsEnd,      // still in the running scene when the director ends
};

using Case = std::tuple<Hold, Caller, End>;

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const holds[] = {"RunsAnAction", "KeepsItToTheFrameEnd"};
    static const char* const callers[] = {"OwnComponentExit", "ChildCleanup"};
    static const char* const ends[] = {"RemovedFromScene", "Pooled", "DirectorEnds"};
    return std::string(callers[static_cast<int>(std::get<1>(info.param))]) + "_" +
           holds[static_cast<int>(std::get<0>(info.param))] + "_" + ends[static_cast<int>(std::get<2>(info.param))];
}

class NodeDestructionHolds : public SceneTest, public ::testing::WithParamInterface<Case> {
protected:
    // One frame of the director: steps, draws, clears the pool.
    void frame() { director->mainLoop(); }
};

TEST_P(NodeDestructionHolds, TheNodeIsDestroyedOnceAndNothingKeepsIt) {
    const auto [hold, caller, end] = GetParam();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    frame();
    ASSERT_TRUE(scene->isRunning());

    DyingNode* node = nullptr;
    if (caller == Caller::OwnComponentExit) {
        node = DyingNode::create(nullptr);
        node->addComponent(HoldsOwnerOnExit::create(hold));
    } else {
        node = DyingNode::create(HoldsParentOnCleanup::create(hold));
    }
    scene->addChild(node);

    switch (end) {
        case End::RemovedFromRunningScene:
            frame();
            node->removeFromParent();
            break;
        case End::WithThePoolAtTheFrameEnd:
            node->removeFromParent();
            frame();
            break;
        case End::WithTheDirectorsEnd:
            frame();
            director->end();
            frame();
            director = nullptr;  // purged with that frame
            break;
    }
    EXPECT_EQ(std::count(events.begin(), events.end(), "dead:node"), 1);

    // Later frames: whatever kept the node would use it after it was freed.
    if (director) {
        frame();
        frame();
    }
    clearPool();
    clearPool();
    EXPECT_EQ(std::count(events.begin(), events.end(), "dead:node"), 1);
    EXPECT_THAT(events, Not(Contains("step:late")));
    if (hold == Hold::RunsAnAction) {
        // Refused, not started on a node that is going, and freed.
        EXPECT_THAT(events, Not(Contains("start:late")));
        EXPECT_THAT(events, Contains("dead:late"));
    }
}

INSTANTIATE_TEST_SUITE_P(DuringDestruction, NodeDestructionHolds,
                         ::testing::Combine(::testing::Values(Hold::RunsAnAction, Hold::KeepsItToTheFrameEnd),
                                            ::testing::Values(Caller::OwnComponentExit, Caller::ChildCleanup),
                                            ::testing::Values(End::RemovedFromRunningScene,
                                                              End::WithThePoolAtTheFrameEnd,
                                                              End::WithTheDirectorsEnd)),
                         caseName);

// Beside it: a component taken off a live owner still starts what its exit
// runs on that owner.
using LiveOwnerComponentRemoval = SceneTest;

TEST_F(LiveOwnerComponentRemoval, AnActionRunFromTheExitIsKeptAndSteps) {
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    DyingNode* node = DyingNode::create(nullptr);
    auto* component = HoldsOwnerOnExit::create(Hold::RunsAnAction);
    node->addComponent(component);
    scene->addChild(node);
    director->mainLoop();

    EXPECT_TRUE(node->removeComponent(component));
    EXPECT_THAT(events, Contains("start:late"));
    director->mainLoop();
    director->mainLoop();
    EXPECT_EQ(std::count(events.begin(), events.end(), "step:late"), 2);
    EXPECT_THAT(events, Not(Contains("dead:late")));

    node->removeFromParent();
    clearPool();
    EXPECT_THAT(events, Contains("dead:node"));
    EXPECT_THAT(events, Contains("dead:late"));
}

}  // namespace
}  // namespace test
}  // namespace tessel
