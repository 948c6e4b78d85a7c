/*
 * Tests the node tree: ordering of children by local z and order of arrival, the addChild forms,
 * refused additions, lookup by tag and name, and removal. Removal is observed through ProbeNode's
 * "dead:" events once the pool no longer holds the nodes. Further tests cover getScene,
 * enumerateChildren with its regex patterns and "//" and "/.." forms, the description string,
 * reference counting of the user object, and children left behind by a destroyed parent.
 */
#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;
using NodeTreeTest = SceneTest;

// Names are listed in the order the children vector holds.
std::vector<std::string> namesOf(const Vector<Node*>& nodes) {
    std::vector<std::string> names;
    for (Node* node : nodes) names.push_back(node->getName());
    return names;
}

TEST_F(NodeTreeTest, ChildrenSortByLocalZThenArrivalAndReorderPutsOnTop) {
    Node* parent = Node::create();
    ProbeNode* a = ProbeNode::create("a");
    ProbeNode* b = ProbeNode::create("b");
    ProbeNode* c = ProbeNode::create("c");
    ProbeNode* d = ProbeNode::create("d");
    parent->addChild(a, 1);
    parent->addChild(b, 0);
    parent->addChild(c, 1);
    parent->addChild(d, -1);
    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("a", "b", "c", "d"));  // lazily sorted
    parent->sortAllChildren();
    // Sorted by z, with ties kept in arrival order: d at -1, b at 0, then a before c at 1.
    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("d", "b", "a", "c"));

    // Moved to the z of its siblings, b goes above them.
    parent->reorderChild(b, 1);
    parent->sortAllChildren();
    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("d", "a", "c", "b"));

    // setLocalZOrder goes through the parent's reorder.
    a->setLocalZOrder(2);
    parent->sortAllChildren();
    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("d", "c", "b", "a"));

    // The same value again changes nothing, not even the arrival order.
    int arrival = c->getOrderOfArrival();
    c->setLocalZOrder(1);
    EXPECT_EQ(c->getOrderOfArrival(), arrival);
}

TEST_F(NodeTreeTest, AddChildFormsSetZTagAndName) {
    Node* parent = Node::create();
    ProbeNode* child = ProbeNode::create("keep");
    // The one-argument form keeps a z order that was set before the add.
    child->setLocalZOrder(4);
    parent->addChild(child);
    EXPECT_EQ(child->getLocalZOrder(), 4);
    EXPECT_EQ(child->getName(), "keep");
    EXPECT_EQ(child->getParent(), parent);

    Node* tagged = Node::create();
    parent->addChild(tagged, 2, 77);
    EXPECT_EQ(tagged->getTag(), 77);
    EXPECT_EQ(parent->getChildByTag(77), tagged);

    Node* named = Node::create();
    parent->addChild(named, 3, "named");
    EXPECT_EQ(parent->getChildByName("named"), named);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    // No child carries tag -5.
    EXPECT_EQ(parent->getChildByTag(-5), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 3u);
}

TEST_F(NodeTreeTest, AddChildRefusesNullAParentedChildAndCycles) {
    Node* parent = Node::create();
    Node* other = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // The second add is refused, since the child already has a parent.
    other->addChild(child);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(other->getChildrenCount(), 0u);

    child->addChild(parent);  // its own ancestor
    child->addChild(child);
    // Adding null is ignored and leaves the count at 1.
    parent->addChild(nullptr);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(NodeTreeTest, EmptyNameFindsTheFirstUnnamedChild) {
    Node* parent = Node::create();
    parent->addChild(ProbeNode::create("x"));
    Node* unnamed = Node::create();
    parent->addChild(unnamed);
    // An empty name skips "x" and matches the unnamed child.
    EXPECT_EQ(parent->getChildByName(""), unnamed);
}

TEST_F(NodeTreeTest, RemovalsDetachReleaseAndIgnoreStrangers) {
    Node* parent = Node::create();
    Node* other = Node::create();
    ProbeNode* a = ProbeNode::create("a");
    ProbeNode* b = ProbeNode::create("b");
    parent->addChild(a, 0, 1);
    other->addChild(b);
    // Retained so that clearPool leaves the parents alive; without it they would die and take
    // their children with them.
    parent->retain();
    other->retain();
    clearPool();  // the children live on their parents' references

    parent->removeChild(b);  // not its child
    EXPECT_EQ(b->getParent(), other);
    EXPECT_TRUE(events.empty());

    // The parent held the last reference to a, so the removal destroys it.
    parent->removeChildByTag(1);
    EXPECT_THAT(events, ElementsAre("dead:a"));
    // An unknown name changes nothing.
    parent->removeChildByName("none");
    other->removeAllChildren();
    EXPECT_THAT(events, ElementsAre("dead:a", "dead:b"));
    parent->release();
    other->release();
}

TEST_F(NodeTreeTest, GetSceneFindsTheRootSceneOnly) {
    Scene* scene = Scene::create();
    Node* layer = Node::create();
    Node* leaf = Node::create();
    scene->addChild(layer);
    layer->addChild(leaf);
    EXPECT_EQ(leaf->getScene(), scene);
    EXPECT_EQ(layer->getScene(), scene);
    // The scene is found only among a node's ancestors, so asking the scene itself gives nullptr.
    EXPECT_EQ(scene->getScene(), nullptr);

    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    EXPECT_EQ(child->getScene(), nullptr);
}

TEST_F(NodeTreeTest, EnumerateChildrenByPattern) {
    //  root
    //  ├── a1 ── x, y1
    //  ├── b  ── x ── x
    //  └── a2 ── y2
    Node* root = Node::create();
    auto add = [](Node* parent, const std::string& name) {
        Node* n = Node::create();
        parent->addChild(n, 0, name);
        return n;
    };
    Node* a1 = add(root, "a1");
    Node* b = add(root, "b");
    Node* a2 = add(root, "a2");
    add(a1, "x");
    add(a1, "y1");
    Node* bx = add(b, "x");
    add(bx, "x");
    add(a2, "y2");

    // Each match is recorded as parentName/name, so root's children show as "/a1"; returning false
    // keeps the search going.
    auto found = [&](const std::string& pattern) {
        std::vector<std::string> names;
        root->enumerateChildren(pattern, [&](Node* n) {
            names.push_back((n->getParent() ? n->getParent()->getName() : "") + "/" + n->getName());
            return false;
        });
        return names;
    };
    EXPECT_THAT(found("a[0-9]"), ElementsAre("/a1", "/a2"));
    EXPECT_THAT(found("a"), ElementsAre());  // the whole name must match
    EXPECT_THAT(found("a.*/y.*"), ElementsAre("a1/y1", "a2/y2"));
    // A leading "//" searches every level, so the x under b's x is found too.
    EXPECT_THAT(found("//x"), ElementsAre("a1/x", "b/x", "x/x"));
    // "x/.." : x nodes whose parent has an alphanumeric name, two levels down.
    EXPECT_THAT(found("x/.."), ElementsAre("a1/x", "b/x"));
    EXPECT_THAT(found("//x/.."), ElementsAre("a1/x", "b/x", "x/x"));

    // A pattern of exactly two slashes is taken whole: no recursion, and no
    // child is named "//".
    EXPECT_THAT(found("//"), ElementsAre());

    int calls = 0;
    // Returning true stops the search, so the third match ends it.
    root->enumerateChildren("//.*", [&](Node*) { return ++calls == 3; });
    EXPECT_EQ(calls, 3);

    // An invalid expression finds nothing instead of failing.
    EXPECT_THAT(found("a[("), ElementsAre());
}

TEST_F(NodeTreeTest, DescriptionAndUserObject) {
    Node* node = Node::create();
    node->setTag(5);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 5");

    Node* object = Node::create();
    unsigned int count = object->getReferenceCount();
    // Setting the same object again adds no second reference, and setting nullptr releases the one
    // held.
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), count + 1);
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), count + 1);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), count);
}

TEST_F(NodeTreeTest, DestroyedParentLeavesChildrenOrphanedWithoutExit) {
    Node* parent = Node::create();
    ProbeNode* child = ProbeNode::create("child");
    child->retain();
    parent->addChild(child);
    // The child outlives its parent on its own retain, and it was never running, so it gets no
    // exit.
    clearPool();  // parent destroyed
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_FALSE(child->isRunning());
    child->release();
}

}  // namespace
}  // namespace test
}  // namespace tessel
