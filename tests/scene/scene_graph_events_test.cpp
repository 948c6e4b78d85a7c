#include <gtest/gtest.h>

#include <cstdint>

#include "scene_fixture.h"
#include "support/headless_director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/scene/scene.h"
#include "tessel/platform/linux/gl_view_impl.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;

// Touch listeners bound to nodes of a running scene, called in the order
// the scene draws them, last drawn first.
class SceneGraphEventsTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        g_events = &events;
        scene = Scene::create();
        director()->runWithScene(scene);
        stepFrame();
    }
    void TearDown() override {
        HeadlessDirectorTest::TearDown();
        g_events = nullptr;
    }

    // A node with a one-by-one listener that notes its name and lets the
    // touch through, or claims and swallows it.
    Node* listening(const std::string& name, bool swallow = false) {
        Node* node = Node::create();
        node->setName(name);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [name, swallow](Touch*, Event*) {
            note(name);
            return swallow;
        };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return node;
    }
    void touch() {
        intptr_t id = 1;
        float x = 10, y = 10;
        view()->handleTouchesBegin(1, &id, &x, &y);
        view()->handleTouchesCancel(1, &id, &x, &y);
    }

    Scene* scene = nullptr;
    std::vector<std::string> events;
};

TEST_F(SceneGraphEventsTest, LaterSiblingsFirstAndGlobalZAboveAll) {
    Node* a = listening("a");
    Node* b = listening("b");
    Node* c = listening("c");
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(c);
    touch();
    EXPECT_THAT(events, ElementsAre("c", "b", "a"));

    events.clear();
    a->setGlobalZOrder(1);
    touch();
    EXPECT_THAT(events, ElementsAre("a", "c", "b"));

    // A local z change re-sorts the listeners as the next visit re-sorts
    // the children.
    events.clear();
    a->setGlobalZOrder(0);
    c->setLocalZOrder(-1);
    stepFrame();
    touch();
    EXPECT_THAT(events, ElementsAre("b", "a", "c"));
}

TEST_F(SceneGraphEventsTest, ChildBelowItsParentIsCalledAfterIt) {
    Node* parent = listening("parent");
    Node* below = listening("below");
    Node* above = listening("above");
    parent->addChild(below, -1);
    parent->addChild(above, 1);
    scene->addChild(parent);
    touch();
    EXPECT_THAT(events, ElementsAre("above", "parent", "below"));
}

// Children added in an order other than their z order are sorted only when
// first drawn; a touch before that draw, and every touch after it, still
// goes first to the child drawn last.
TEST_F(SceneGraphEventsTest, TouchesFollowTheDrawingOrderBeforeAndAfterTheFirstDraw) {
    Node* parent = Node::create();
    scene->addChild(parent);
    parent->addChild(listening("front", true), 0);
    parent->addChild(listening("back", true), -1);
    touch();
    stepFrame();
    touch();
    EXPECT_THAT(events, ElementsAre("front", "front"));
}

TEST_F(SceneGraphEventsTest, ListenersOfNodesOutsideTheSceneAreNotCalled) {
    Node* inside = listening("inside");
    Node* outside = listening("outside");
    outside->retain();
    scene->addChild(inside);
    touch();
    EXPECT_THAT(events, ElementsAre("inside"));

    events.clear();
    scene->addChild(outside);
    touch();
    EXPECT_THAT(events, ElementsAre("outside", "inside"));

    events.clear();
    outside->removeFromParentAndCleanup(false);
    touch();
    EXPECT_THAT(events, ElementsAre("inside"));
    outside->release();
}

TEST_F(SceneGraphEventsTest, DestroyedNodeTakesItsListenersAlong) {
    Node* doomed = listening("doomed");
    scene->addChild(doomed);
    scene->addChild(listening("kept"));
    doomed->removeFromParent();
    stepFrame();  // the pool lets go of the last reference
    touch();
    EXPECT_THAT(events, ElementsAre("kept"));
}

}  // namespace
}  // namespace test
}  // namespace tessel
