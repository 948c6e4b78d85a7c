/*
 * Tests node components through ProbeComponent, which records enter, exit, update and death as
 * events and can run a test-supplied hook in onEnter, onExit and update. The early tests cover one
 * component per name, removal return values, and updates that run only while the owner's update is
 * scheduled. The rest drive reentrancy: a component's update, enter or exit removes its owner,
 * another component or all components, or adds a component. The parameterized suites check that
 * each component exits and dies exactly once, that an add that returned true really stands, and
 * that no component keeps pointing at a freed owner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <tuple>

#include "scene_fixture.h"
#include "tessel/scene/component.h"
#include "tessel/scene/protected_node.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;
using ComponentTest = SceneTest;

// Records its lifecycle calls under its own name, then runs the matching optional hook, so a test
// can change the scene from inside a callback.
class ProbeComponent : public Component {
public:
    // Returns an autoreleased component: a caller must retain it or hand it to a node before the
    // pool is cleared.
    static ProbeComponent* create(const std::string& name) {
        auto* component = new (std::nothrow) ProbeComponent();
        component->init();
        component->setName(name);
        component->autorelease();
        return component;
    }
    ~ProbeComponent() override { note("dead:" + getName()); }
    void onEnter() override {
        note("enter:" + getName());
        if (onEnterCall) onEnterCall();
    }
    void onExit() override {
        note("exit:" + getName());
        if (onExitCall) onExitCall();
    }
    void update(float) override {
        note("update:" + getName());
        if (onUpdate) onUpdate();
    }
    // Optional hooks run after the matching event is noted, so the event order shows whether a
    // hook's effects came before or after.
    std::function<void()> onUpdate;
    std::function<void()> onEnterCall;
    std::function<void()> onExitCall;
};

TEST_F(ComponentTest, OnePerNameAndRemovalResults) {
    Node* node = Node::create();
    ProbeComponent* first = ProbeComponent::create("c");
    ProbeComponent* second = ProbeComponent::create("c");
    EXPECT_TRUE(node->addComponent(first));
    // A second component with a name already present is refused and never gets an owner.
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("c"), first);

    EXPECT_FALSE(node->removeComponent("never-added"));
    // By pointer: true with a map even when absent.
    EXPECT_TRUE(node->removeComponent(second));
    EXPECT_EQ(node->getComponent("c"), first);
    EXPECT_TRUE(node->removeComponent(first));
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("c"), nullptr);
    // Only first ever entered or exited; the refused second produced no events.
    EXPECT_THAT(events, ElementsAre("enter:c", "exit:c"));

    // A node that never had a component answers false to both kinds of removal.
    Node* bare = Node::create();
    EXPECT_FALSE(bare->removeComponent("c"));
    EXPECT_FALSE(bare->removeComponent(first));
    EXPECT_EQ(bare->getComponent("c"), nullptr);
}

TEST_F(ComponentTest, UpdatesOnlyWithTheOwnersUpdateScheduled) {
    ProbeNode* node = ProbeNode::create("n");
    node->retain();
    node->onEnter();
    ProbeComponent* component = ProbeComponent::create("c");
    component->setEnabled(false);  // disabled components are updated all the same
    node->addComponent(component);
    step(0.1f);
    // The owner's update is not scheduled, so neither it nor its component is updated.
    EXPECT_THAT(events, ElementsAre("enter:c"));

    node->scheduleUpdate();
    step(0.1f);
    // The owner's update runs first and its components are updated after it.
    EXPECT_THAT(events, ElementsAre("enter:c", "update:n", "update:c"));

    // Removing them all also unschedules the owner's update.
    events.clear();
    node->removeAllComponents();
    step(0.1f);
    EXPECT_THAT(events, ElementsAre("exit:c"));
    node->onExit();
    node->release();
}

TEST_F(ComponentTest, ComponentRemovingItsOwnerDoesNotDestroyItMidUpdate) {
    Node* root = Node::create();
    root->retain();
    root->onEnter();
    ProbeNode* owner = ProbeNode::create("owner");
    root->addChild(owner);
    owner->scheduleUpdate();
    ProbeComponent* component = ProbeComponent::create("c");
    // The update drops the owner's only reference, the root's, while the component walk is still
    // running.
    component->onUpdate = [owner] {
        owner->removeFromParent();
        note("after-remove");
    };
    owner->addComponent(component);
    clearPool();
    events.clear();

    step(0.1f);
    // The owner goes when the container lets go of it, after the walk.
    EXPECT_THAT(events, ElementsAre("update:owner", "update:c", "after-remove", "dead:owner",
                                    "exit:c", "dead:c"));
    root->onExit();
    root->release();
}

// Each component's update removes every component, so the first one updated empties the map before
// the others' turn.
TEST_F(ComponentTest, ComponentRemovingOthersDuringTheUpdateIsSafe) {
    ProbeNode* node = ProbeNode::create("n");
    node->retain();
    node->onEnter();
    node->scheduleUpdate();
    for (const char* name : {"a", "b", "c"}) {
        ProbeComponent* component = ProbeComponent::create(name);
        component->onUpdate = [node] { node->removeAllComponents(); };
        node->addComponent(component);
    }
    clearPool();
    events.clear();
    step(0.1f);
    // Exactly one component ran; all three left and died.
    int updates = 0;
    // rfind with position 0 tests for the "update:" prefix, and the owner's own update is left out
    // of the count.
    for (const std::string& e : events) updates += e.rfind("update:", 0) == 0 && e != "update:n";
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(node->getComponent("a"), nullptr);
    node->onExit();
    node->release();
}

// The node holds a; after clearPool, its map is a's only holder, so removing a destroys it at
// once.
TEST_F(ComponentTest, ComponentEnteringRemovesAnotherAsBefore) {
    Node* node = Node::create();
    node->retain();
    node->addComponent(ProbeComponent::create("a"));
    clearPool();
    ProbeComponent* entering = ProbeComponent::create("entering");
    entering->onEnterCall = [node] {
        node->removeComponent("a");
        note("after-remove");
    };
    events.clear();
    EXPECT_TRUE(node->addComponent(entering));
    // a exits and dies inside entering's onEnter, yet the add still returns true and keeps
    // entering.
    EXPECT_THAT(events, ElementsAre("enter:entering", "exit:a", "dead:a", "after-remove"));
    EXPECT_EQ(node->getComponent("entering"), entering);
    node->release();
}

// ExitDoes is what each component's exit hook does; Trigger is how the removal under test starts.
enum class ExitDoes { RemovesTheOther, RemovesAllComponents, DropsTheOwner };
enum class Trigger { RemoveByName, RemoveAll, DestroyOwner };

struct ExitCase {
    const char* name;
    ExitDoes exitDoes;
    Trigger trigger;
};

class ComponentExitChanges : public SceneTest, public ::testing::WithParamInterface<ExitCase> {};

// Both components carry the same kind of hook, so the check holds whichever one the map exits
// first.
TEST_P(ComponentExitChanges, EachComponentExitsAndGoesOnce) {
    const ExitCase& c = GetParam();
    Node* root = Node::create();
    root->retain();
    ProbeNode* owner = ProbeNode::create("owner");
    root->addChild(owner);  // the owner's only reference
    ProbeComponent* a = ProbeComponent::create("a");
    ProbeComponent* b = ProbeComponent::create("b");
    // Both do it: which exits first follows the map's order.
    for (ProbeComponent* component : {a, b}) {
        const std::string other = component == a ? "b" : "a";
        switch (c.exitDoes) {
            case ExitDoes::RemovesTheOther:
                component->onExitCall = [owner, other] { owner->removeComponent(other); };
                break;
            case ExitDoes::RemovesAllComponents:
                component->onExitCall = [owner] { owner->removeAllComponents(); };
                break;
            case ExitDoes::DropsTheOwner:
                component->onExitCall = [owner] { owner->removeFromParent(); };
                break;
        }
        owner->addComponent(component);
    }
    clearPool();

    switch (c.trigger) {
        case Trigger::RemoveByName:
            EXPECT_TRUE(owner->removeComponent("a"));
            // When the exit dropped the owner, the owner is gone, so b must not be removed through
            // it.
            if (c.exitDoes == ExitDoes::DropsTheOwner) break;
            owner->removeComponent("b");
            break;
        case Trigger::RemoveAll:
            owner->removeAllComponents();
            break;
        case Trigger::DestroyOwner:
            owner->removeFromParent();
            break;
    }
    // The owner dies when it is removed from the root directly or by an exit hook, since the root
    // holds its only reference.
    const bool ownerGoes = c.trigger == Trigger::DestroyOwner || c.exitDoes == ExitDoes::DropsTheOwner;
    if (!ownerGoes) {
        EXPECT_EQ(owner->getComponent("a"), nullptr);
        EXPECT_EQ(owner->getComponent("b"), nullptr);
    }
    // Flushes any autoreleased objects, so every death shows before counting.
    clearPool();
    for (const char* event : {"exit:a", "exit:b", "dead:a", "dead:b"})
        EXPECT_EQ(std::count(events.begin(), events.end(), event), 1) << event;
    EXPECT_EQ(std::count(events.begin(), events.end(), "dead:owner"), ownerGoes ? 1 : 0);
    root->release();
}

INSTANTIATE_TEST_SUITE_P(
    Exits, ComponentExitChanges,
    ::testing::Values(ExitCase{"RemovingTheOtherDuringRemoveAll", ExitDoes::RemovesTheOther, Trigger::RemoveAll},
                      ExitCase{"RemovingTheOtherAsTheOwnerIsDestroyed", ExitDoes::RemovesTheOther,
                               Trigger::DestroyOwner},
                      ExitCase{"RemovingTheOtherDuringARemoval", ExitDoes::RemovesTheOther, Trigger::RemoveByName},
                      ExitCase{"RemovingAllDuringARemoval", ExitDoes::RemovesAllComponents, Trigger::RemoveByName},
                      ExitCase{"RemovingAllAsTheOwnerIsDestroyed", ExitDoes::RemovesAllComponents,
                               Trigger::DestroyOwner},
                      ExitCase{"DroppingTheOwnerDuringARemoval", ExitDoes::DropsTheOwner, Trigger::RemoveByName},
                      ExitCase{"DroppingTheOwnerDuringRemoveAll", ExitDoes::DropsTheOwner, Trigger::RemoveAll}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });


// What a component's exit does to the components while a removal runs.
enum class ExitAdds { Another, ItselfAgain, ItselfToAnotherNode, ANamesake, Nothing };
// ByName and ByPointer remove a alone; All and OwnerDestroyed take every component.
enum class Removal { ByName, ByPointer, All, OwnerDestroyed };

class ComponentExitAdds : public SceneTest, public ::testing::WithParamInterface<std::tuple<ExitAdds, Removal>> {};

TEST_P(ComponentExitAdds, AnAddThatAnsweredTrueStandsAndNothingKeepsAFreedOwner) {
    const ExitAdds exitAdds = std::get<0>(GetParam());
    const Removal removal = std::get<1>(GetParam());
    // Destroying the owner removes every component, so adds during it are refused like adds during
    // removeAllComponents.
    const bool removesAll = removal == Removal::All || removal == Removal::OwnerDestroyed;

    Node* root = Node::create();
    root->retain();
    ProbeNode* owner = ProbeNode::create("owner");
    root->addChild(owner);  // the owner's only reference
    ProbeNode* other = ProbeNode::create("other");
    // A second running node with its update scheduled, so a component moved to it is updated and
    // can be watched.
    other->retain();
    other->onEnter();
    other->scheduleUpdate();

    // Held by the test, so that each can be looked at after its removal.
    ProbeComponent* a = ProbeComponent::create("a");
    ProbeComponent* b = ProbeComponent::create("b");  // a bystander
    ProbeComponent* c = ProbeComponent::create("c");
    ProbeComponent* namesake = ProbeComponent::create("a");
    // The test's own references keep each component alive after its removal, so its owner and name
    // can still be read.
    for (ProbeComponent* component : {a, b, c, namesake}) component->retain();

    int added = -1;  // what the exit's add answered: 1, 0, or -1 for none
    bool exited = false;
    // Only the first exit runs the hook, so a's later exit from the other node does not add again.
    a->onExitCall = [&] {
        if (exited) return;  // only the removal under test
        exited = true;
        switch (exitAdds) {
            // addComponent's bool is stored as 1 or 0, so -1 still marks that no add was tried.
            case ExitAdds::Another: added = owner->addComponent(c); break;
            case ExitAdds::ItselfAgain:
                // a is already being removed; the hook removes it by name and then tries to put it
                // back.
                owner->removeComponent("a");
                added = owner->addComponent(a);
                break;
            case ExitAdds::ItselfToAnotherNode: added = other->addComponent(a); break;
            case ExitAdds::ANamesake: added = owner->addComponent(namesake); break;
            case ExitAdds::Nothing: break;
        }
    };
    owner->addComponent(a);
    owner->addComponent(b);
    clearPool();

    switch (removal) {
        case Removal::ByName: EXPECT_TRUE(owner->removeComponent("a")); break;
        case Removal::ByPointer: EXPECT_TRUE(owner->removeComponent(a)); break;
        case Removal::All: owner->removeAllComponents(); break;
        case Removal::OwnerDestroyed: owner->removeFromParent(); break;
    }
    const bool ownerAlive = removal != Removal::OwnerDestroyed;
    EXPECT_EQ(std::count(events.begin(), events.end(), "dead:owner"), ownerAlive ? 0 : 1);
    auto count = [this](const std::string& event) { return std::count(events.begin(), events.end(), event); };

    // Where each component should be now: on the owner, on the other node, or nowhere.
    enum class Place { Owner, Other, Nowhere };
    Place aPlace = Place::Nowhere;
    Place cPlace = Place::Nowhere;
    int expectedAdd = -1;
    long aEnters = 1;
    // Expected outcomes. Example: Another with ByName gives an add of 1 and c on the owner, while
    // Another with All gives 0 and c nowhere. ItselfToAnotherNode succeeds under every removal,
    // because the other node is not removing anything. ANamesake is refused under every removal.
    switch (exitAdds) {
        case ExitAdds::Another:
            expectedAdd = removesAll ? 0 : 1;  // removing them all refuses adds
            cPlace = removesAll ? Place::Nowhere : Place::Owner;
            break;
        case ExitAdds::ItselfAgain:
            expectedAdd = removesAll ? 0 : 1;
            aPlace = removesAll ? Place::Nowhere : Place::Owner;
            aEnters = removesAll ? 1 : 2;
            break;
        case ExitAdds::ItselfToAnotherNode:
            expectedAdd = 1;
            aPlace = Place::Other;
            aEnters = 2;
            break;
        case ExitAdds::ANamesake: expectedAdd = 0; break;
        case ExitAdds::Nothing: break;
    }
    EXPECT_EQ(added, expectedAdd);
    EXPECT_EQ(count("enter:a"), aEnters);  // the namesake never enters
    EXPECT_EQ(count("exit:a"), 1);
    EXPECT_EQ(count("enter:c"), cPlace == Place::Owner ? 1 : 0);
    EXPECT_EQ(count("exit:b"), removesAll ? 1 : 0);
    EXPECT_EQ(namesake->getOwner(), nullptr);

    auto expectPlace = [&](ProbeComponent* component, Place place, const char* what) {
        Node* expectedOwner = place == Place::Owner ? owner : place == Place::Other ? other : nullptr;
        EXPECT_EQ(component->getOwner(), expectedOwner) << what;
        EXPECT_EQ(other->getComponent(component->getName()) == component, place == Place::Other) << what;
        if (ownerAlive) {
            EXPECT_EQ(owner->getComponent(component->getName()) == component, place == Place::Owner) << what;
        }
        // Read through the pointer: a freed owner shows here.
        if (component->getOwner()) EXPECT_FALSE(component->getOwner()->getName().empty()) << what;
    };
    expectPlace(a, aPlace, "a");
    expectPlace(c, cPlace, "c");
    // b is checked only while the owner lives; it stays unless the removal took every component.
    if (ownerAlive) expectPlace(b, removesAll ? Place::Nowhere : Place::Owner, "b");

    // A component moved to the other node lives there: updated, then removed with an exit.
    events.clear();
    // Three frames: a moved to the other node gets exactly three updates from that node's
    // scheduled update.
    for (int frame = 0; frame < 3; ++frame) step(0.1f);
    EXPECT_EQ(count("update:a"), aPlace == Place::Other ? 3 : 0);
    // Removing from the other node gives the moved a its one exit since the events were cleared.
    other->removeAllComponents();
    EXPECT_EQ(count("exit:a"), aPlace == Place::Other ? 1 : 0);
    EXPECT_EQ(a->getOwner(), aPlace == Place::Owner ? owner : nullptr);

    other->onExit();
    other->release();
    root->release();
    clearPool();
    // The test's references are dropped last, after the nodes and the pool, so each component dies
    // only once nothing else holds it.
    for (ProbeComponent* component : {a, b, c, namesake}) component->release();
}

// The name arrays are indexed by enum value, so their order must follow the order in which the
// enums are declared.
std::string exitAddsCaseName(const ::testing::TestParamInfo<std::tuple<ExitAdds, Removal>>& info) {
    static const char* const exits[] = {"AddsAnother", "AddsItselfAgain", "MovesItself", "AddsANamesake",
                                        "ChangesNothing"};
    static const char* const removals[] = {"ByName", "ByPointer", "All", "OwnerDestroyed"};
    return std::string(exits[static_cast<int>(std::get<0>(info.param))]) + "_" +
           removals[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Exits, ComponentExitAdds,
    ::testing::Combine(::testing::Values(ExitAdds::Another, ExitAdds::ItselfAgain, ExitAdds::ItselfToAnotherNode,
                                         ExitAdds::ANamesake, ExitAdds::Nothing),
                       ::testing::Values(Removal::ByName, Removal::ByPointer, Removal::All,
                                         Removal::OwnerDestroyed)),
    exitAddsCaseName);


// A child's component whose exit adds another component to the child's
// parent, as the child goes with its parent or alone.
enum class ChildGoes { WithItsParent, WithItsProtectedParent, Alone };

// Parameter is how the child leaves: with its parent, with its parent as a protected child, or
// alone.
class ComponentAddedToADyingNode : public SceneTest, public ::testing::WithParamInterface<ChildGoes> {};

// The child's component "leaving" tries, from its exit, to add "added" to the child's parent. When
// the parent is being destroyed, the add is refused with a one-line message. When the child goes
// alone, the parent is alive and the add stands.
TEST_P(ComponentAddedToADyingNode, IsRefusedWithOneLineWhileAnOrdinaryAddStands) {
    const ChildGoes goes = GetParam();
    Node* root = Node::create();
    root->retain();
    // The parent's only reference is the root's; the child's the parent's.
    ProtectedNode* parent = ProtectedNode::create();
    parent->setName("parent");
    root->addChild(parent);
    ProbeNode* child = ProbeNode::create("child");
    if (goes == ChildGoes::WithItsProtectedParent) {
        parent->addProtectedChild(child);
    } else {
        parent->addChild(child);
    }
    ProbeComponent* added = ProbeComponent::create("added");
    added->retain();
    ProbeComponent* leaving = ProbeComponent::create("leaving");
    int answer = -1;
    // The answer keeps -1 if the exit never ran, so a missing exit fails both branches.
    leaving->onExitCall = [&] { answer = parent->addComponent(added); };
    child->addComponent(leaving);
    clearPool();

    ::testing::internal::CaptureStdout();
    if (goes == ChildGoes::Alone) {
        child->removeFromParent();
    } else {
        parent->removeFromParent();
    }
    clearPool();
    const std::string output = ::testing::internal::GetCapturedStdout();

    // In every case the child is destroyed exactly once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "dead:child"), 1);
    if (goes == ChildGoes::Alone) {
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(added->getOwner(), parent);
        EXPECT_EQ(parent->getComponent("added"), added);
        EXPECT_EQ(output, "");
        // The parent goes later and takes the component off as usual.
        parent->removeFromParent();
        clearPool();
        EXPECT_EQ(std::count(events.begin(), events.end(), "exit:added"), 1);
    } else {
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(output,
                  "Node: component \"added\" cannot be added while the node is being destroyed\n");
        EXPECT_EQ(std::count(events.begin(), events.end(), "enter:added"), 0);
    }
    // Nothing keeps the component or names a freed owner.
    EXPECT_EQ(added->getOwner(), nullptr);
    // The only reference left is the test's retain, so neither the dead parent nor its map kept
    // the component.
    EXPECT_EQ(added->getReferenceCount(), 1u);
    added->release();
    root->release();
}

// Indexed by ChildGoes value, so the order must match the enum.
std::string childGoesCaseName(const ::testing::TestParamInfo<ChildGoes>& info) {
    static const char* const names[] = {"WithItsParent", "WithItsProtectedParent", "Alone"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Exits, ComponentAddedToADyingNode,
                         ::testing::Values(ChildGoes::WithItsParent, ChildGoes::WithItsProtectedParent,
                                           ChildGoes::Alone),
                         childGoesCaseName);

}  // namespace
}  // namespace test
}  // namespace tessel
