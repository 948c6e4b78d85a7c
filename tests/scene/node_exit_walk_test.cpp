#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "scene_fixture.h"
#include "tessel/scene/protected_node.h"

namespace tessel {
namespace test {
namespace {

// The children of a node leaving the scene, or being emptied, while the exit
// of one of them changes the list under the walk. Whatever the change, every
// child that was in the scene exits once for each time it entered, is
// running exactly when its parent chain reaches the running root, and is
// listed once by the parent its parent pointer names.

// Which of the parent's two lists holds the children.
enum class List { Ordinary, Protected };

void addTo(ProtectedNode* parent, Node* child, List list) {
    if (list == List::Ordinary) {
        parent->addChild(child);
    } else {
        parent->addProtectedChild(child);
    }
}

void removeFrom(ProtectedNode* parent, Node* child, List list) {
    if (list == List::Ordinary) {
        parent->removeChild(child);
    } else {
        parent->removeProtectedChild(child);
    }
}

void removeAllOf(ProtectedNode* parent, List list) {
    if (list == List::Ordinary) {
        parent->removeAllChildren();
    } else {
        parent->removeAllProtectedChildren();
    }
}

const Vector<Node*>& listOf(const ProtectedNode* parent, List list) {
    return list == List::Ordinary ? parent->getChildren() : parent->getProtectedChildren();
}

class NodeExitWalk;

// What the exit of the second child does, once.
struct Change {
    const char* name;
    std::function<void(NodeExitWalk&)> make;
};

// How the parent's children leave.
enum class Walk { ParentLeavesTheScene, ParentRemovesAll, SceneEnds };

// Which callback of the second child makes the change: the one its exit
// runs, or the one heard when the exit transition starts, before any exit.
enum class Hook { Exit, ExitTransitionStarted };

class NodeExitWalk : public SceneTest,
                     public ::testing::WithParamInterface<std::tuple<Change, Walk, List, bool, Hook>> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        const bool keepParent = std::get<3>(GetParam());
        list = std::get<2>(GetParam());

        root = ProbeNode::create("root");
        root->retain();
        root->onEnter();
        root->onEnterTransitionFinished();
        elsewhere = ProbeNode::create("elsewhere");
        elsewhere->retain();

        parent = ProtectedNode::create();
        if (keepParent) {
            parent->retain();
            keptParent = parent;
        }
        root->addChild(parent);
        for (int i = 0; i < 4; ++i) children.push_back(track(ProbeNode::create("c" + std::to_string(i))));
        added = track(ProbeNode::create("added"));
        for (Node* child : children) addTo(parent, child, list);
        auto change = [this] {
            if (changed) return;
            changed = true;
            std::get<0>(GetParam()).make(*this);
        };
        if (std::get<4>(GetParam()) == Hook::Exit) {
            children[1]->setOnExitCallback([this, change] {
                ++exits[children[1]];
                change();
            });
        } else {
            children[1]->setOnExitTransitionDidStartCallback(change);
        }
        // Only the test, the root and the tree hold anything from here on:
        // a node let go is freed at once.
        clearPool();
    }

    void TearDown() override {
        safeRelease(keptParent);
        for (Node* node : tracked) node->release();
        elsewhere->onExit();
        elsewhere->release();
        root->onExit();
        root->release();
        SceneTest::TearDown();
    }

    Node* track(Node* node) {
        node->retain();
        tracked.push_back(node);
        node->setOnEnterCallback([this, node] { ++enters[node]; });
        node->setOnExitCallback([this, node] { ++exits[node]; });
        return node;
    }

    bool inRunningTree(const Node* node) const {
        for (const Node* n = node; n; n = n->getParent()) {
            if (n == root) return root->isRunning();
        }
        return false;
    }

    static long countIn(const Vector<Node*>& nodes, const Node* node) {
        return std::count(nodes.begin(), nodes.end(), node);
    }

    void checkTracked() {
        for (Node* node : tracked) {
            SCOPED_TRACE(node->getName());
            const bool running = inRunningTree(node);
            EXPECT_EQ(node->isRunning(), running);
            EXPECT_EQ(enters[node], exits[node] + (running ? 1 : 0));
            // A parent pointer names a live node (a dangling one is the fault).
            Node* p = node->getParent();
            if (p == parent) {
                EXPECT_EQ(countIn(listOf(parent, list), node), 1);
            } else if (p) {
                EXPECT_EQ(countIn(p->getChildren(), node), 1);
            }
        }
        if (keptParent) {
            for (Node* child : listOf(parent, list)) EXPECT_EQ(child->getParent(), parent);
        }
    }

public:
    // Takes the child out and lets go of the test's reference: the removal
    // frees it.
    void removeAndFree(Node* child) {
        tracked.erase(std::find(tracked.begin(), tracked.end(), child));
        removeFrom(parent, child, list);
        enters.erase(child);
        exits.erase(child);
        child->release();
    }

    ProbeNode* root = nullptr;
    ProbeNode* elsewhere = nullptr;
    ProtectedNode* parent = nullptr;
    ProtectedNode* keptParent = nullptr;
    List list = List::Ordinary;
    std::vector<Node*> children;
    Node* added = nullptr;
    std::vector<Node*> tracked;
    std::map<Node*, int> enters;
    std::map<Node*, int> exits;
    bool changed = false;
};

const Change kChanges[] = {
    {"TakesOutAnEarlierSibling", [](NodeExitWalk& t) { removeFrom(t.parent, t.children[0], t.list); }},
    {"TakesOutALaterSibling", [](NodeExitWalk& t) { removeFrom(t.parent, t.children[2], t.list); }},
    {"TakesItselfOut", [](NodeExitWalk& t) { removeFrom(t.parent, t.children[1], t.list); }},
    {"TakesOutItselfAndAnEarlierSibling",
     [](NodeExitWalk& t) {
         removeFrom(t.parent, t.children[0], t.list);
         removeFrom(t.parent, t.children[1], t.list);
     }},
    {"PutsAnEarlierSiblingBack",
     [](NodeExitWalk& t) {
         removeFrom(t.parent, t.children[0], t.list);
         addTo(t.parent, t.children[0], t.list);
     }},
    {"PutsALaterSiblingBack",
     [](NodeExitWalk& t) {
         removeFrom(t.parent, t.children[2], t.list);
         addTo(t.parent, t.children[2], t.list);
     }},
    {"FreesAnEarlierSibling", [](NodeExitWalk& t) { t.removeAndFree(t.children[0]); }},
    {"FreesALaterSibling", [](NodeExitWalk& t) { t.removeAndFree(t.children[2]); }},
    {"AddsAChild", [](NodeExitWalk& t) { addTo(t.parent, t.added, t.list); }},
    {"MovesTheLastFirst",
     [](NodeExitWalk& t) {
         if (t.list == List::Ordinary) {
             t.children[3]->setLocalZOrder(-1);
             t.parent->sortAllChildren();
         } else {
             t.parent->reorderProtectedChild(t.children[3], -1);
             t.parent->sortAllProtectedChildren();
         }
     }},
    {"MovesALaterSiblingElsewhere",
     [](NodeExitWalk& t) {
         removeFrom(t.parent, t.children[2], t.list);
         t.elsewhere->addChild(t.children[2]);
     }},
    {"MovesALaterSiblingIntoTheScene",
     [](NodeExitWalk& t) {
         removeFrom(t.parent, t.children[2], t.list);
         t.root->addChild(t.children[2]);
     }},
    {"TakesTheParentOut", [](NodeExitWalk& t) { t.parent->removeFromParent(); }},
    {"EmptiesTheParent", [](NodeExitWalk& t) { removeAllOf(t.parent, t.list); }},
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

TEST_P(NodeExitWalk, EveryChildExitsOnceAndNoneKeepsAParentThatLetItGo) {
    if (std::get<1>(GetParam()) == Walk::ParentLeavesTheScene) {
        root->removeChild(parent);
    } else if (std::get<1>(GetParam()) == Walk::SceneEnds) {
        // As the director ends a scene.
        root->onExitTransitionStarted();
        root->onExit();
    } else {
        removeAllOf(parent, list);
        for (Node* node : tracked) EXPECT_NE(node->getParent(), parent) << node->getName();
    }
    EXPECT_TRUE(changed);
    checkTracked();
    // Whatever is left still leaves cleanly when the frame ends.
    clearPool();
    checkTracked();
}

std::string caseName(const ::testing::TestParamInfo<NodeExitWalk::ParamType>& info) {
    const Walk walk = std::get<1>(info.param);
    static const char* kWalks[] = {"_ParentLeaves", "_RemoveAll", "_SceneEnds"};
    return std::string(std::get<0>(info.param).name) + kWalks[static_cast<int>(walk)] +
           (std::get<2>(info.param) == List::Ordinary ? "_Ordinary" : "_Protected") +
           (std::get<3>(info.param) ? "_Kept" : "_HeldByItsParentOnly") +
           (std::get<4>(info.param) == Hook::Exit ? "" : "_OnExitTransition");
}

INSTANTIATE_TEST_SUITE_P(Changes, NodeExitWalk,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(Walk::ParentLeavesTheScene,
                                                              Walk::ParentRemovesAll, Walk::SceneEnds),
                                            ::testing::Values(List::Ordinary, List::Protected),
                                            ::testing::Bool(),
                                            ::testing::Values(Hook::Exit, Hook::ExitTransitionStarted)),
                         caseName);

// A node that takes itself out of its parent from its own exit callbacks
// hears each once: its removal does not announce them again.
TEST_F(SceneTest, ANodeRemovingItselfFromItsExitCallbacksHearsEachOnce) {
    for (const bool fromTransition : {true, false}) {
        SCOPED_TRACE(fromTransition ? "from the exit-transition callback" : "from the exit callback");
        Node* root = Node::create();
        root->retain();
        root->onEnter();
        root->onEnterTransitionFinished();
        Node* parent = Node::create();
        root->addChild(parent);
        Node* child = Node::create();
        parent->addChild(child);
        int transitions = 0;
        int exits = 0;
        child->setOnExitTransitionDidStartCallback([&] {
            ++transitions;
            if (fromTransition && transitions < 100) child->removeFromParent();
        });
        child->setOnExitCallback([&] {
            ++exits;
            if (!fromTransition && exits < 100) child->removeFromParent();
        });
        child->retain();
        root->removeChild(parent);
        EXPECT_EQ(transitions, 1);
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_FALSE(child->isRunning());
        child->release();
        root->onExit();
        root->release();
        clearPool();
    }
}

}  // namespace
}  // namespace test
}  // namespace tessel
