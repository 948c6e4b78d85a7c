// Nodes that take their children out in their own destructor, as games do
// when they clean up: the node being destroyed must not be kept, let go or
// handed to the autorelease pool by that removal, whichever way its last
// reference goes and whichever removal it makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "scene_fixture.h"
#include "tessel/scene/protected_node.h"

namespace tessel {
namespace test {
namespace {

// What the destructor does with its one child.
enum class Removal {
    RemoveAllChildren,
    RemoveChild,
    ChildRemovesItselfFromParent,
    RemoveAllProtectedChildren,
    RemoveProtectedChild,
};

// A parent of either kind whose destructor makes `removal`; `protectedChild`
// says which list the child was added to.
template <class Base>
class CleaningParent : public Base {
public:
    static CleaningParent* create(Removal removal, Node* child, bool protectedChild) {
        auto* parent = new CleaningParent();
        parent->init();
        parent->_removal = removal;
        parent->_child = child;
        if (protectedChild) {
            static_cast<ProtectedNode*>(static_cast<Node*>(parent))->addProtectedChild(child);
        } else {
            parent->addChild(child);
        }
        parent->autorelease();
        return parent;
    }

    ~CleaningParent() override {
        note("dying:parent");
        switch (_removal) {
            case Removal::RemoveAllChildren:
                this->removeAllChildren();
                break;
            case Removal::RemoveChild:
                this->removeChild(_child);
                break;
            case Removal::ChildRemovesItselfFromParent:
                _child->removeFromParent();
                break;
            case Removal::RemoveAllProtectedChildren:
                asProtected()->removeAllProtectedChildren();
                break;
            case Removal::RemoveProtectedChild:
                asProtected()->removeProtectedChild(_child);
                break;
        }
        // A child held by this parent only is gone by now.
        note("cleaned");
    }

private:
    ProtectedNode* asProtected() { return static_cast<ProtectedNode*>(static_cast<Node*>(this)); }

    Removal _removal = Removal::RemoveAllChildren;
    Node* _child = nullptr;
};

// How the parent's last reference goes.
enum class End {
    ReleasedOutsideAnyScene,   // the only holder lets go
    WithThePoolAtTheFrameEnd,  // created, never retained: the pool ends it
    RemovedFromARunningScene,  // its running parent held it last
};

struct Row {
    const char* name;
    bool protectedParent;
    bool protectedChild;
    Removal removal;
};

const Row kRows[] = {
    {"Plain_RemoveAllChildren", false, false, Removal::RemoveAllChildren},
    {"Plain_RemoveChild", false, false, Removal::RemoveChild},
    {"Plain_ChildRemovesItself", false, false, Removal::ChildRemovesItselfFromParent},
    {"Protected_RemoveAllChildren", true, false, Removal::RemoveAllChildren},
    {"Protected_RemoveChild", true, false, Removal::RemoveChild},
    {"Protected_ChildRemovesItself", true, false, Removal::ChildRemovesItselfFromParent},
    {"Protected_RemoveAllProtectedChildren", true, true, Removal::RemoveAllProtectedChildren},
    {"Protected_RemoveProtectedChild", true, true, Removal::RemoveProtectedChild},
};

class NodeDestructorRemoval : public SceneTest,
                              public ::testing::WithParamInterface<std::tuple<Row, End, bool>> {
protected:
    Node* makeParent(Node* child) {
        const Row& row = std::get<0>(GetParam());
        if (row.protectedParent) return CleaningParent<ProtectedNode>::create(row.removal, child, row.protectedChild);
        return CleaningParent<Node>::create(row.removal, child, false);
    }
};

TEST_P(NodeDestructorRemoval, TheNodeBeingDestroyedIsNotKeptOrPooled) {
    const End end = std::get<1>(GetParam());
    const bool childHeldElsewhere = std::get<2>(GetParam());

    ProbeNode* root = nullptr;
    if (end == End::RemovedFromARunningScene) {
        root = ProbeNode::create("root");
        root->retain();
        root->onEnter();
        root->onEnterTransitionFinished();
    }
    ProbeNode* child = ProbeNode::create("child");
    if (childHeldElsewhere) child->retain();
    Node* parent = makeParent(child);

    switch (end) {
        case End::ReleasedOutsideAnyScene:
            parent->retain();
            clearPool();
            parent->release();
            break;
        case End::WithThePoolAtTheFrameEnd:
            clearPool();
            break;
        case End::RemovedFromARunningScene:
            root->addChild(parent);
            clearPool();
            ASSERT_TRUE(child->isRunning());
            parent->removeFromParent();
            break;
    }
    // The next frame: a node the removal handed to the pool would be used
    // here after it was freed.
    clearPool();
    clearPool();

    if (childHeldElsewhere) {
        EXPECT_EQ(events, (std::vector<std::string>{"dying:parent", "cleaned"}));
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_FALSE(child->isRunning());
        EXPECT_EQ(child->getReferenceCount(), 1u);
        child->release();
        EXPECT_EQ(events.back(), "dead:child");
    } else {
        EXPECT_EQ(events, (std::vector<std::string>{"dying:parent", "dead:child", "cleaned"}));
    }
    if (root) {
        EXPECT_TRUE(root->getChildren().empty());
        root->onExit();
        root->release();
    }
}

std::string rowName(const ::testing::TestParamInfo<std::tuple<Row, End, bool>>& info) {
    static const char* const ends[] = {"Released", "Pooled", "RemovedFromScene"};
    return std::string(std::get<0>(info.param).name) + "_" + ends[static_cast<int>(std::get<1>(info.param))] +
           (std::get<2>(info.param) ? "_ChildKept" : "_ChildHeldByParentOnly");
}

INSTANTIATE_TEST_SUITE_P(AllRemovals, NodeDestructorRemoval,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(End::ReleasedOutsideAnyScene,
                                                              End::WithThePoolAtTheFrameEnd,
                                                              End::RemovedFromARunningScene),
                                            ::testing::Bool()),
                         rowName);

// Beside the mend: a removal on a live node whose last reference a callback
// drops still keeps that node until the frame ends, then frees it once.
class DropsTheParentOnExit : public Node {
public:
    static DropsTheParentOnExit* create(Node** owner) {
        auto* node = new DropsTheParentOnExit();
        node->init();
        node->setName("child");
        node->_owner = owner;
        node->autorelease();
        return node;
    }
    void onExit() override {
        if (*_owner) {
            Node* parent = *_owner;
            *_owner = nullptr;
            parent->release();
        }
        Node::onExit();
    }

private:
    Node** _owner = nullptr;
};

using LiveNodeRemoval = SceneTest;

TEST_F(LiveNodeRemoval, ANodeLetGoDuringItsOwnRemovalLivesToTheFrameEnd) {
    for (bool removeAll : {false, true}) {
        events.clear();
        ProbeNode* parent = ProbeNode::create("parent");
        parent->retain();
        Node* owner = parent;
        DropsTheParentOnExit* child = DropsTheParentOnExit::create(&owner);
        parent->addChild(child);
        parent->onEnter();
        clearPool();
        if (removeAll) {
            parent->removeAllChildren();
        } else {
            parent->removeChild(child);
        }
        // The caller's node is still there: the pool holds the last reference.
        EXPECT_EQ(owner, nullptr);
        EXPECT_TRUE(events.empty()) << removeAll;
        EXPECT_TRUE(parent->getChildren().empty());
        parent->onExit();
        clearPool();
        EXPECT_EQ(events, std::vector<std::string>{"dead:parent"}) << removeAll;
    }
}

}  // namespace
}  // namespace test
}  // namespace tessel
