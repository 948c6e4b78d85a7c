/*
 * Checks that a node's lifecycle follows its place under a running root: enter and exit callbacks
 * reach the whole subtree in order, and actions, updates, timers and scene-graph listeners act
 * only while the node is in the running scene. Removal without cleanup pauses a node's actions and
 * timers, while removal with cleanup drops them. runningRoot enters a root by hand and records it,
 * so TearDown can exit and release it. The last tests cover opacity and colour cascading, camera
 * masks, and releasing nodes after the director is purged.
 */
#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;

class NodeLifecycleTest : public SceneTest {
protected:
    // A parent that is part of the running scene, kept by the test.
    ProbeNode* runningRoot() {
        // Enters the root by hand, onEnter and then onEnterTransitionFinished, so a child added to
        // it enters and finishes its transition at once and is running.
        ProbeNode* root = ProbeNode::create("root");
        root->retain();
        root->onEnter();
        root->onEnterTransitionFinished();
        _root = root;
        return root;
    }
    // The root exits before its release, so nodes still under it hear their exit while attached;
    // if runningRoot was never called there is nothing to undo.
    void TearDown() override {
        if (_root) {
            _root->onExit();
            _root->release();
        }
        SceneTest::TearDown();
    }

private:
    Node* _root = nullptr;
};

TEST_F(NodeLifecycleTest, EnterAndExitReachTheWholeSubtreeInOrder) {
    ProbeNode* parent = ProbeNode::create("parent");
    ProbeNode* child = ProbeNode::create("child");
    parent->addChild(child);
    for (ProbeNode* n : {parent, child}) {
        std::string name = n->getName();
        n->setOnEnterCallback([name] { note("enter:" + name); });
        n->setOnExitCallback([name] { note("exit:" + name); });
        n->setOnEnterTransitionDidFinishCallback([name] { note("finished:" + name); });
        n->setOnExitTransitionDidStartCallback([name] { note("leaving:" + name); });
    }

    ProbeNode* root = runningRoot();
    root->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    root->removeChild(parent, false);
    EXPECT_FALSE(child->isRunning());
    // Each phase reaches the parent before the child, and both hear leaving before either hears
    // exit.
    EXPECT_THAT(events, ElementsAre("enter:parent", "enter:child", "finished:parent",
                                    "finished:child", "leaving:parent", "leaving:child",
                                    "exit:parent", "exit:child"));
}

TEST_F(NodeLifecycleTest, ActionsAndUpdatesWaitUntilTheNodeEnters) {
    ProbeNode* node = ProbeNode::create("n");
    ProbeAction* action = ProbeAction::create("a");
    node->runAction(action);
    node->scheduleUpdate();
    step(0.1f);
    EXPECT_EQ(action->steps(), 0);
    // runAction starts the action even off the scene; only its steps and the update wait for the
    // node to enter.
    EXPECT_THAT(events, ElementsAre("start:a"));

    runningRoot()->addChild(node);
    events.clear();
    step(0.1f);
    EXPECT_THAT(events, ElementsAre("step:a", "update:n"));
}

TEST_F(NodeLifecycleTest, RemovalWithoutCleanupPausesAndReaddingResumes) {
    ProbeNode* root = runningRoot();
    ProbeNode* node = ProbeNode::create("n");
    node->retain();  // another owner keeps it alive
    root->addChild(node);
    ProbeAction* action = ProbeAction::create("a");
    node->runAction(action);
    node->scheduleUpdate();

    root->removeChild(node, false);
    events.clear();
    step(0.1f);
    EXPECT_TRUE(events.empty());
    // The untagged action is still found by INVALID_TAG: removal without cleanup pauses it rather
    // than dropping it.
    EXPECT_EQ(node->getActionByTag(Action::INVALID_TAG), action);

    root->addChild(node);
    step(0.1f);
    EXPECT_THAT(events, ElementsAre("step:a", "update:n"));

    // With cleanup the actions and timers are gone for good.
    root->removeChild(node, true);
    EXPECT_EQ(node->getActionByTag(Action::INVALID_TAG), nullptr);
    // Re-adding after cleanup brings nothing back, so the step below hears neither action nor
    // update.
    root->addChild(node);
    events.clear();
    step(0.1f);
    EXPECT_TRUE(events.empty());
    node->release();
}

TEST_F(NodeLifecycleTest, ScheduleOnceRunsOnceAfterTheDelay) {
    ProbeNode* node = ProbeNode::create("n");
    runningRoot()->addChild(node);
    node->scheduleOnce(scheduleSelector(&ProbeNode::onTimer), 1.0f);
    step(0.1f);  // the first step only starts the timer
    step(0.5f);
    EXPECT_TRUE(events.empty());
    // Elapsed time after the starting step is 0.5, then 1.1, which passes the 1.0 delay, so the
    // timer fires here once and the two later steps add nothing.
    step(0.6f);
    EXPECT_THAT(events, ElementsAre("timer:n"));
    step(1.0f);
    step(1.0f);
    EXPECT_THAT(events, ElementsAre("timer:n"));
}

// "Spawn again in a moment": the once-timer's selector schedules itself once
// more, after unscheduling itself or not.
class Respawner : public ProbeNode {
public:
    static Respawner* create(bool unscheduleFirst) {
        auto* node = new Respawner();
        node->init();
        node->setName("r");
        node->unscheduleFirst = unscheduleFirst;
        node->autorelease();
        return node;
    }
    // Notes each call and stops re-arming on the third; with unscheduleFirst the running
    // once-timer is dropped before the new one is made, otherwise the new one is scheduled over
    // it.
    void spawn(float) {
        note("spawn");
        if (++spawned == 3) return;
        if (unscheduleFirst) getScheduler()->unschedule(scheduleSelector(&Respawner::spawn), this);
        scheduleOnce(scheduleSelector(&Respawner::spawn), 0.5f);
    }
    bool unscheduleFirst = false;
    int spawned = 0;
};

TEST_F(NodeLifecycleTest, AOnceTimerScheduledAgainFromItsSelectorRunsAgain) {
    ProbeNode* root = runningRoot();
    for (bool unscheduleFirst : {true, false}) {
        SCOPED_TRACE(unscheduleFirst ? "unscheduled first" : "scheduled over itself");
        events.clear();
        Respawner* node = Respawner::create(unscheduleFirst);
        root->addChild(node);
        node->scheduleOnce(scheduleSelector(&Respawner::spawn), 0.5f);
        // Each step is marked by "|": the first arming starts in step 1 and fires in step 3 at 0.5
        // s, the re-arming made there fires in step 5, and the next in step 7.
        for (int i = 0; i < 12; ++i) {
            step(0.25f);
            note("|");
        }
        // Started, then 0.5 s; each new arming starts in the step that made it.
        EXPECT_THAT(events, ElementsAre("|", "|", "spawn", "|", "|", "spawn", "|", "|", "spawn", "|", "|",
                                        "|", "|", "|", "|"));
        node->removeFromParent();
    }
}

TEST_F(NodeLifecycleTest, ListenersOfNodesOutsideTheRunningSceneArePaused) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    ProbeNode* node = ProbeNode::create("n");
    auto* listener = EventListenerCustom::create("ping", [](EventCustom*) { note("ping"); });
    // With scene-graph priority the listener follows the node, so no ping is heard while the node
    // is outside the running scene.
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);

    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(events.empty());

    ProbeNode* root = runningRoot();
    root->addChild(node);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_THAT(events, ElementsAre("ping"));

    // Cleanup leaves listeners registered; leaving the scene pauses them.
    node->retain();
    // Retained so the node outlives its removal; the ping sent while it is out goes unheard, and
    // the one after re-adding is heard, two in all.
    root->removeChild(node, true);
    dispatcher->dispatchCustomEvent("ping");
    root->addChild(node);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_THAT(events, ElementsAre("ping", "ping"));
    node->release();
}

TEST_F(NodeLifecycleTest, OpacityCascades) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);  // 128 * 128 / 255 = 64.25
    EXPECT_EQ(child->getOpacity(), 128);

    // A child added later takes the parent's value at once.
    Node* late = Node::create();
    parent->addChild(late);
    // 255 × 128 / 255 = 128, because late's own opacity is still 255.
    EXPECT_EQ(late->getDisplayedOpacity(), 128);

    // Turning the cascade off resets the parent's displayed value to its own
    // and the children's to theirs.
    Node* grand = Node::create();
    grand->addChild(parent);
    grand->setCascadeOpacityEnabled(true);
    grand->setOpacity(51);
    // 128 × 51 / 255 = 25.6, kept as 25.
    EXPECT_EQ(parent->getDisplayedOpacity(), 25);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
}

TEST_F(NodeLifecycleTest, ColourCascadesAndDisablingLeavesTheParentsDisplayedColour) {
    Node* grand = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grand->addChild(parent);
    parent->addChild(child);
    grand->setCascadeColorEnabled(true);
    parent->setCascadeColorEnabled(true);
    grand->setColor(ColorRGB(255, 128, 0));
    parent->setColor(ColorRGB(128, 255, 255));
    // Per channel, grand × parent / 255: 255 × 128 gives 128, 128 × 255 gives 128, and 0 stays 0.
    EXPECT_EQ(parent->getDisplayedColor(), ColorRGB(128, 128, 0));
    child->setColor(ColorRGB(255, 255, 200));
    // The child's (255, 255, 200) scaled by the parent's displayed (128, 128, 0) gives (128, 128,
    // 0) again.
    EXPECT_EQ(child->getDisplayedColor(), ColorRGB(128, 128, 0));

    parent->setCascadeColorEnabled(false);
    // Unlike opacity, the parent keeps the colour it displayed from grand; only the child falls
    // back to its own.
    EXPECT_EQ(parent->getDisplayedColor(), ColorRGB(128, 128, 0));
    EXPECT_EQ(child->getDisplayedColor(), ColorRGB(255, 255, 200));
}

TEST_F(NodeLifecycleTest, CameraMaskReachesChildrenWhenAsked) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // False keeps the mask off the child, which stays at 1; the one-argument call below does reach
    // it.
    parent->setCameraMask(4, false);
    EXPECT_EQ(child->getCameraMask(), 1);
    parent->setCameraMask(2);
    EXPECT_EQ(child->getCameraMask(), 2);
}

// Passes if the scene, its node and the node's running action can still be released after
// purgeDirector; the retain keeps the scene alive past clearPool, so its release comes last.
TEST_F(NodeLifecycleTest, NodesAndScenesOutlivingTheDirectorGoCleanly) {
    Scene* scene = Scene::create();
    Node* node = Node::create();
    node->runAction(ProbeAction::create("a"));
    scene->addChild(node);
    scene->retain();
    clearPool();
    director->purgeDirector();
    scene->release();
}

}  // namespace
}  // namespace test
}  // namespace tessel
