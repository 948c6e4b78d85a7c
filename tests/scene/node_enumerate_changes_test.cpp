// enumerateChildren whose callback takes nodes out of the tree it walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "scene_fixture.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAreArray;

// Known by its tag, since names are what the patterns match.
class Tagged : public Node {
public:
    // Leaves the node held by the autorelease pool and, when a parent is given, by that parent;
    // once the pool is cleared, the parent's reference is the only one left.
    static Tagged* create(Node* parent, const std::string& name, int tag) {
        auto* node = new (std::nothrow) Tagged();
        node->init();
        node->autorelease();
        node->setName(name);
        node->setTag(tag);
        if (parent) parent->addChild(node);
        return node;
    }
    // Each destruction is noted by tag, so the test can count that every node dies exactly once.
    ~Tagged() override { note("dead:" + std::to_string(getTag())); }
};

// What the enumerate callback does on each match; RemovesParent on a match that is a direct child
// of the walked node takes out the walked node itself.
enum class Callback { ChangesNothing, RemovesMatch, RemovesParent, RemovesNextMatch };

// One parameter set: name becomes the test-name suffix, visited is the tag order of the callback
// calls, and walkedNodeTakenOut says whether root ends with no parent.
struct EnumerateCase {
    const char* name;
    const char* pattern;
    Callback callback;
    std::vector<int> visited;
    // The tags below the walked node afterwards, depth first.
    std::vector<int> remaining;
    bool walkedNodeTakenOut;
};

// Depth first, with each child's tag before its own subtree, so the untouched tree reads 1, 4, 10,
// 2, 3, 20, 5, 6.
void collect(Node* node, std::vector<int>& tags) {
    for (Node* child : node->getChildren()) {
        tags.push_back(child->getTag());
        collect(child, tags);
    }
}

// The next sibling named like `node`, or null.
Node* nextMatch(Node* node) {
    // Needs node to have a parent that lists it; the scan starts just past node, so only later
    // siblings with the same name count.
    const Vector<Node*>& siblings = node->getParent()->getChildren();
    auto it = std::find(siblings.begin(), siblings.end(), node);
    for (++it; it != siblings.end(); ++it) {
        if ((*it)->getName() == node->getName()) return *it;
    }
    return nullptr;
}

class NodeEnumerateChanges : public SceneTest, public ::testing::WithParamInterface<EnumerateCase> {};

TEST_P(NodeEnumerateChanges, VisitsEachMatchStillInTheTreeOnce) {
    const EnumerateCase& c = GetParam();
    //  stage ── root (100)
    //           ├── enemy 1
    //           ├── enemy 4
    //           ├── group 10 ── enemy 2, enemy 3
    //           └── group 20 ── enemy 5, enemy 6
    // Every node lives on its parent's reference alone.
    Node* stage = Node::create();
    stage->retain();
    Tagged* root = Tagged::create(stage, "root", 100);
    Tagged::create(root, "enemy", 1);
    Tagged::create(root, "enemy", 4);
    Tagged* g1 = Tagged::create(root, "group", 10);
    Tagged::create(g1, "enemy", 2);
    Tagged::create(g1, "enemy", 3);
    Tagged* g2 = Tagged::create(root, "group", 20);
    Tagged::create(g2, "enemy", 5);
    Tagged::create(g2, "enemy", 6);
    // Drops the creation references, so from here a node taken out of its parent is freed unless
    // something else still holds it.
    clearPool();

    std::vector<int> visited;
    root->enumerateChildren(c.pattern, [&](Node* match) {
        visited.push_back(match->getTag());
        switch (c.callback) {
            case Callback::ChangesNothing:
                break;
            case Callback::RemovesMatch:
                match->removeFromParent();
                break;
            case Callback::RemovesParent:
                match->getParent()->removeFromParent();
                break;
            case Callback::RemovesNextMatch:
                // With "enemy", visiting 1 takes out 4, so there is only one call and 4 is missing
                // from the remaining tags.
                if (Node* next = nextMatch(match)) next->removeFromParent();
                break;
        }
        // False lets the walk go on to the next match.
        return false;
    });

    EXPECT_THAT(visited, ElementsAreArray(c.visited));
    std::vector<int> remaining;
    collect(root, remaining);  // a walked node taken out lives until the pool clears
    EXPECT_THAT(remaining, ElementsAreArray(c.remaining));
    EXPECT_EQ(root->getParent() == nullptr, c.walkedNodeTakenOut);

    // Every node goes, once.
    stage->release();
    // Freeing the stage takes down whatever is still attached, and clearing the pool then frees
    // what only the pool held, so each tag should be noted dead once, never zero times or twice.
    clearPool();
    for (int tag : {100, 1, 4, 10, 2, 3, 20, 5, 6})
        EXPECT_EQ(std::count(events.begin(), events.end(), "dead:" + std::to_string(tag)), 1) << tag;
}

const std::vector<int> kWholeTree{1, 4, 10, 2, 3, 20, 5, 6};

// In TwoLevelsRemovingTheMatchsParent, visiting 2 takes out group 10, so 3 is never visited;
// likewise visiting 5 takes group 20 and 6 with it, leaving {1, 4}. The recursive variant also
// visits 1 and 4, and 1's parent is root itself.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, NodeEnumerateChanges,
    ::testing::Values(
        // Controls: the matches, in order, as the tree stands.
        EnumerateCase{"PlainChangingNothing", "enemy", Callback::ChangesNothing, {1, 4}, kWholeTree, false},
        EnumerateCase{"TwoLevelsChangingNothing", "group/enemy", Callback::ChangesNothing, {2, 3, 5, 6}, kWholeTree,
                      false},
        EnumerateCase{"RecursiveChangingNothing", "//enemy", Callback::ChangesNothing, {1, 4, 2, 3, 5, 6},
                      kWholeTree, false},
        EnumerateCase{"PlainRemovingEachMatch", "enemy", Callback::RemovesMatch, {1, 4}, {10, 2, 3, 20, 5, 6},
                      false},
        EnumerateCase{"TwoLevelsRemovingEachMatch", "group/enemy", Callback::RemovesMatch, {2, 3, 5, 6},
                      {1, 4, 10, 20}, false},
        EnumerateCase{"RecursiveRemovingEachMatch", "//enemy", Callback::RemovesMatch, {1, 4, 2, 3, 5, 6},
                      {10, 20}, false},
        // The parent of a root-level match is the walked node itself.
        EnumerateCase{"PlainRemovingTheWalkedNode", "enemy", Callback::RemovesParent, {1, 4}, kWholeTree, true},
        EnumerateCase{"TwoLevelsRemovingTheMatchsParent", "group/enemy", Callback::RemovesParent, {2, 5}, {1, 4},
                      false},
        EnumerateCase{"RecursiveRemovingTheMatchsParent", "//enemy", Callback::RemovesParent, {1, 4, 2, 5}, {1, 4},
                      true},
        EnumerateCase{"PlainRemovingTheNextMatch", "enemy", Callback::RemovesNextMatch, {1}, {1, 10, 2, 3, 20, 5, 6},
                      false},
        EnumerateCase{"TwoLevelsRemovingTheNextMatch", "group/enemy", Callback::RemovesNextMatch, {2, 5},
                      {1, 4, 10, 2, 20, 5}, false},
        EnumerateCase{"RecursiveRemovingTheNextMatch", "//enemy", Callback::RemovesNextMatch, {1, 2, 5},
                      {1, 10, 2, 20, 5}, false}),
    [](const ::testing::TestParamInfo<EnumerateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
}  // namespace tessel
