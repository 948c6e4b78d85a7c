// A node that removes itself at the end of its actions is let go by the
// action manager's step; its destructor may take other acting nodes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>

#include "scene_fixture.h"

namespace tessel {
namespace test {
namespace {

// A node whose destructor runs a hook, as one that owns companions elsewhere
// in the scene (a trail, a shadow) would.
class Owner : public ProbeNode {
public:
    static Owner* create(const std::string& name) {
        auto* node = new (std::nothrow) Owner();
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }
    ~Owner() override {
        if (onDestroy) onDestroy();
    }
    std::function<void()> onDestroy;
};

enum class LeaderDestructor { RemovesCompanions, StopsCompanions, RemovesFirstWhichRemovesSecond };

struct StepReleaseCase {
    const char* name;
    LeaderDestructor what;
    int companions;
    // The control: the companions' entries come before the leader's.
    bool companionsActFirst;
};

class ActionStepRelease : public SceneTest, public ::testing::WithParamInterface<StepReleaseCase> {
protected:
    void TearDown() override {
        if (root) root->release();
        SceneTest::TearDown();
    }
    long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }

    ProbeNode* root = nullptr;
};

TEST_P(ActionStepRelease, LeaderLetGoByTheStepTakesOutItsCompanionsOnce) {
    const StepReleaseCase& c = GetParam();
    root = ProbeNode::create("root");
    root->retain();
    root->onEnter();

    Owner* leader = Owner::create("leader");
    std::vector<Owner*> companions;
    for (int i = 0; i < c.companions; ++i) companions.push_back(Owner::create("companion" + std::to_string(i)));
    root->addChild(leader);
    for (Owner* companion : companions) root->addChild(companion);

    auto startCompanions = [&] {
        for (Owner* companion : companions) companion->runAction(ProbeAction::create("of-" + companion->getName()));
    };
    if (c.companionsActFirst) startCompanions();
    // The leader's sequence ends by taking it out: the manager's entry then
    // holds its last reference.
    ProbeAction* ending = ProbeAction::create("of-leader");
    ending->onStep = [](ProbeAction* a) {
        if (a->steps() == 2) a->getTarget()->removeFromParent();
    };
    leader->runAction(ending);
    if (!c.companionsActFirst) startCompanions();

    switch (c.what) {
        case LeaderDestructor::RemovesCompanions:
            leader->onDestroy = [companions] {
                for (Owner* companion : companions) companion->removeFromParent();
            };
            break;
        case LeaderDestructor::StopsCompanions:
            leader->onDestroy = [companions] {
                for (Owner* companion : companions) companion->stopAllActions();
            };
            break;
        case LeaderDestructor::RemovesFirstWhichRemovesSecond:
            leader->onDestroy = [first = companions[0]] { first->removeFromParent(); };
            companions[0]->onDestroy = [second = companions[1]] { second->removeFromParent(); };
            break;
    }
    clearPool();

    for (int frame = 0; frame < 5; ++frame) step(0.1f);

    EXPECT_EQ(count("dead:leader"), 1);
    const bool stopped = c.what == LeaderDestructor::StopsCompanions;
    for (int i = 0; i < c.companions; ++i) {
        const std::string name = "companion" + std::to_string(i);
        EXPECT_EQ(count("dead:" + name), stopped ? 0 : 1) << name;
        // Stepped in the first frame and, when acting first, in the second.
        EXPECT_EQ(count("step:of-" + name), c.companionsActFirst ? 2 : 1) << name;
    }
    if (stopped) {
        EXPECT_EQ(root->getChildrenCount(), static_cast<std::size_t>(c.companions));
        for (Owner* companion : companions) {
            EXPECT_EQ(companion->getActionByTag(Action::INVALID_TAG), nullptr);
            EXPECT_EQ(companion->getReferenceCount(), 1u);  // the parent's alone
        }
    } else {
        EXPECT_EQ(root->getChildrenCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Destructors, ActionStepRelease,
    ::testing::Values(StepReleaseCase{"RemovesOneActingAfter", LeaderDestructor::RemovesCompanions, 1, false},
                      StepReleaseCase{"OnlyStopsOneActingAfter", LeaderDestructor::StopsCompanions, 1, false},
                      StepReleaseCase{"RemovesTwoActingAfter", LeaderDestructor::RemovesCompanions, 2, false},
                      StepReleaseCase{"RemovesOneWhoseDestructorRemovesAnother",
                                      LeaderDestructor::RemovesFirstWhichRemovesSecond, 2, false},
                      StepReleaseCase{"RemovesOneActingBefore", LeaderDestructor::RemovesCompanions, 1, true}),
    [](const ::testing::TestParamInfo<StepReleaseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
}  // namespace tessel
