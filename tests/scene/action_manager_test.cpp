/*
 * Tests the action manager by driving ProbeNode and ProbeAction from the shared scene fixture and
 * comparing the recorded event strings ("start:", "step:", "stop:", "dead:") after each manager
 * update. Most tests make nodes running and retained, attach actions, and then empty the
 * autorelease pool, so that only the manager's references keep the actions alive. An action's
 * "dead:" event then shows the moment the manager lets it go. The cases cover stepping order, an
 * action that removes itself, its siblings or its node mid-step, actions added during a pass,
 * paused entries, lookup and removal by tag, and teardown through the manager's release or a
 * director purge.
 */
#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;

// Fixture whose nodes outlive pool clears: each node from runningNode holds one extra reference
// until TearDown.
class ActionManagerTest : public SceneTest {
protected:
    // A running node kept alive by the test; the pool is emptied so that
    // actions live on the manager's references alone.
    ProbeNode* runningNode(const std::string& name) {
        // The retain lets the node survive clearPool, and onEnter marks it running, which the
        // manager needs before it will step the node's actions.
        ProbeNode* node = ProbeNode::create(name);
        node->retain();
        node->onEnter();
        keep.push_back(node);
        return node;
    }
    void TearDown() override {
        // Drops the extra reference runningNode took, before the base fixture tears down the
        // scene.
        for (Node* node : keep) node->release();
        SceneTest::TearDown();
    }
    ActionManager* manager() { return director->getActionManager(); }

    std::vector<Node*> keep;
};

// With ProbeAction::create("a", 2), a reports done on its second step. Frame 1 steps a and b.
// Frame 2 steps a, which finishes, so stop:a and dead:a follow, and then b is stepped. Frame 3
// steps b alone.
TEST_F(ActionManagerTest, StepsActionsInOrderAddedAndStopsThoseThatFinish) {
    ProbeNode* node = runningNode("n");
    node->runAction(ProbeAction::create("a", 2));
    node->runAction(ProbeAction::create("b"));
    // After the pool is emptied, the manager's entry is the actions' only holder, so stopping a
    // destroys it at once.
    clearPool();
    events.clear();

    manager()->update(0.1f);
    manager()->update(0.1f);
    manager()->update(0.1f);
    // The finished action is stopped, then released, within the frame it
    // reported done; the other keeps going.
    EXPECT_THAT(events, ElementsAre("step:a", "step:b", "step:a", "stop:a", "dead:a", "step:b",
                                    "step:b"));
}

TEST_F(ActionManagerTest, ActionStoppingAllOfItsNodesActionsSurvivesItsStep) {
    ProbeNode* node = runningNode("n");
    clearPool();
    // Taken after the pool clear, so the count excludes the autorelease and includes only the
    // lasting holders.
    unsigned int countBefore = node->getReferenceCount();
    ProbeAction* a = ProbeAction::create("a");
    // Stopping every action from inside a's own step: b is released before it is ever stepped,
    // while a must outlive the call.
    a->onStep = [node](ProbeAction*) {
        node->stopAllActions();
        note("after-stop");
    };
    node->runAction(a);
    node->runAction(ProbeAction::create("b"));
    clearPool();
    EXPECT_EQ(node->getReferenceCount(), countBefore + 1);  // the manager's entry
    events.clear();

    manager()->update(0.1f);
    // b is released without a stop; a lives until its step has returned.
    EXPECT_THAT(events, ElementsAre("step:a", "dead:b", "after-stop", "dead:a"));
    // The lookup finds nothing, so no action is left on the node.
    EXPECT_EQ(node->getActionByTag(Action::INVALID_TAG), nullptr);
    EXPECT_EQ(node->getReferenceCount(), countBefore);  // the entry is gone
}

// The child's references are the parent's and the manager entry's. Removing it with cleanup drops
// the parent's and stops its actions from inside a's step.
TEST_F(ActionManagerTest, NodeRemovedWithCleanupByItsOwnActionIsReleasedAfterItsTurn) {
    ProbeNode* parent = runningNode("parent");
    ProbeNode* child = ProbeNode::create("child");
    parent->addChild(child);
    ProbeAction* a = ProbeAction::create("a");
    a->onStep = [child](ProbeAction*) { child->removeFromParentAndCleanup(true); };
    child->runAction(a);
    child->runAction(ProbeAction::create("b"));
    // A second target stepped after the child, to show the child is destroyed before the pass
    // moves on.
    ProbeNode* other = runningNode("other");
    other->runAction(ProbeAction::create("c"));
    clearPool();
    events.clear();

    manager()->update(0.1f);
    // b is never stepped; the child goes when its entry is deleted, before
    // the next target's turn.
    EXPECT_THAT(events, ElementsAre("step:a", "dead:b", "dead:a", "dead:child", "step:c"));
}

TEST_F(ActionManagerTest, RemovingTheCurrentActionDoesNotSkipTheNext) {
    ProbeNode* node = runningNode("n");
    ProbeAction* a = ProbeAction::create("a");
    // The action stops itself mid-step; b and c must still be stepped in the same frame, and again
    // in the next.
    a->onStep = [node](ProbeAction* self) { node->stopAction(self); };
    node->runAction(a);
    node->runAction(ProbeAction::create("b"));
    node->runAction(ProbeAction::create("c"));
    clearPool();
    events.clear();

    manager()->update(0.1f);
    manager()->update(0.1f);
    EXPECT_THAT(events, ElementsAre("step:a", "dead:a", "step:b", "step:c", "step:b", "step:c"));
}

// No pool clear here, so the start events come from runAction itself and are recorded during a's
// step.
TEST_F(ActionManagerTest, ActionsAndTargetsAddedDuringThePassAreSteppedInIt) {
    ProbeNode* node = runningNode("n");
    ProbeNode* other = runningNode("other");
    // A one-step action: it finishes in this frame, and stop:a comes before the new actions are
    // stepped in the same pass.
    ProbeAction* a = ProbeAction::create("a", 1);
    a->onStep = [node, other](ProbeAction*) {
        node->runAction(ProbeAction::create("same-target"));
        other->runAction(ProbeAction::create("new-target"));
    };
    node->runAction(a);
    events.clear();

    manager()->update(0.1f);
    EXPECT_THAT(events, ElementsAre("step:a", "start:same-target", "start:new-target", "stop:a",
                                    "step:same-target", "step:new-target"));
}

// The node is not running, so the action starts at once but its entry stays paused.
TEST_F(ActionManagerTest, DetachedNodeStartsActionAtOnceButStepsOnlyOnceRunning) {
    ProbeNode* node = ProbeNode::create("n");
    ProbeAction* a = ProbeAction::create("a");
    node->runAction(a);
    EXPECT_THAT(events, ElementsAre("start:a"));
    EXPECT_EQ(a->getTarget(), node);

    manager()->update(0.5f);
    EXPECT_EQ(a->steps(), 0);

    // Going running resumes the entry; only the 0.25 s frame counts, not the 0.5 s one before it.
    node->onEnter();
    manager()->update(0.25f);
    EXPECT_EQ(a->steps(), 1);
    // Paused frames do not accumulate time.
    EXPECT_FLOAT_EQ(a->elapsed(), 0.25f);
    node->onExit();
}

// The first addAction creates the node's entry paused. The second, with false, joins that entry
// and does not unpause it.
TEST_F(ActionManagerTest, PausedFlagOnlyAppliesToANewEntry) {
    ProbeNode* node = ProbeNode::create("n");
    ProbeAction* a = ProbeAction::create("a");
    ProbeAction* b = ProbeAction::create("b");
    manager()->addAction(a, node, true);
    manager()->addAction(b, node, false);
    manager()->update(0.1f);
    EXPECT_EQ(a->steps() + b->steps(), 0);

    // Resuming the target unpauses the whole entry, so both actions step.
    manager()->resumeTarget(node);
    manager()->update(0.1f);
    EXPECT_EQ(a->steps(), 1);
    EXPECT_EQ(b->steps(), 1);
    // Empties the manager's entry for the node, so the manager holds no reference to the
    // autoreleased node after the test.
    node->stopAllActions();
}

// Two actions share tag 5. Lookup returns the one added first, and removal searches the entry of
// the action's original target.
TEST_F(ActionManagerTest, FindsByTagTheFirstAddedAndRemovesUnderTheOriginalTarget) {
    ProbeNode* nodeA = runningNode("A");
    ProbeNode* nodeB = runningNode("B");
    ProbeAction* first = ProbeAction::create("first");
    ProbeAction* second = ProbeAction::create("second");
    first->setTag(5);
    second->setTag(5);
    nodeA->runAction(first);
    nodeA->runAction(second);
    EXPECT_EQ(nodeA->getActionByTag(5), first);
    EXPECT_EQ(nodeB->getActionByTag(5), nullptr);

    // Restarted on B (as a composite would), `first` is looked up in B's
    // entry, where it is not: removal does nothing.
    first->startWithTarget(nodeB);
    manager()->removeAction(first);
    EXPECT_EQ(nodeA->getActionByTag(5), first);

    // Restarting on A points the original target back at A, so removal now finds first, and second
    // becomes the tag's first match.
    first->startWithTarget(nodeA);
    manager()->removeAction(first);
    EXPECT_EQ(nodeA->getActionByTag(5), second);

    // The test expects null arguments to return without effect.
    manager()->removeAction(nullptr);
    manager()->removeAllActionsFromTarget(nullptr);
}

// Base Action behaviour: the description shows the tag, and clone and reverse give null directly
// and through the Clonable interface.
TEST_F(ActionManagerTest, ActionBaseDefaults) {
    ProbeAction* a = ProbeAction::create("a");
    a->setTag(7);
    EXPECT_EQ(a->getDescription(), "<Action | Tag = 7");
    EXPECT_EQ(a->clone(), nullptr);
    EXPECT_EQ(a->reverse(), nullptr);
    EXPECT_EQ(static_cast<Clonable*>(a)->clone(), nullptr);

    ProbeNode* node = ProbeNode::create("n");
    a->startWithTarget(node);
    // stop clears the target but keeps the original target.
    a->stop();
    EXPECT_EQ(a->getTarget(), nullptr);
    EXPECT_EQ(a->getOriginalTarget(), node);
}

// A separate manager instance is used, so releasing it tears down only its own entries.
TEST_F(ActionManagerTest, DestroyingTheManagerReleasesEveryTarget) {
    ProbeNode* node = runningNode("n");
    clearPool();
    unsigned int countBefore = node->getReferenceCount();
    auto* manager = new ActionManager();
    manager->addAction(ProbeAction::create("a"), node, false);
    manager->addAction(ProbeAction::create("b"), node, false);
    clearPool();
    // Two actions on one node add a single reference, one per entry rather than one per action.
    EXPECT_EQ(node->getReferenceCount(), countBefore + 1);
    events.clear();
    manager->release();
    // Destroying the manager releases the actions in the order b then a, and then gives the node
    // its reference back.
    EXPECT_THAT(events, ElementsAre("dead:b", "dead:a"));
    EXPECT_EQ(node->getReferenceCount(), countBefore);
}

TEST_F(ActionManagerTest, PurgingTheDirectorReleasesNodesThatStillHaveActions) {
    // A detached node that the test does not retain, so the manager's entry becomes its only
    // holder once the pool is emptied.
    ProbeNode* node = ProbeNode::create("n");
    node->runAction(ProbeAction::create("a"));
    clearPool();  // the node lives on the manager's reference alone
    events.clear();
    director->purgeDirector();
    // The purge releases the action and then the node that the entry held.
    EXPECT_THAT(events, ElementsAre("dead:a", "dead:n"));
}

}  // namespace
}  // namespace test
}  // namespace tessel
