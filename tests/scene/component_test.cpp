#include <gtest/gtest.h>

#include <new>

#include "scene_fixture.h"
#include "tessel/scene/component.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;
using ComponentTest = SceneTest;

class ProbeComponent : public Component {
public:
    static ProbeComponent* create(const std::string& name) {
        auto* component = new (std::nothrow) ProbeComponent();
        component->init();
        component->setName(name);
        component->autorelease();
        return component;
    }
    ~ProbeComponent() override { note("dead:" + getName()); }
    void onEnter() override { note("enter:" + getName()); }
    void onExit() override { note("exit:" + getName()); }
    void update(float) override {
        note("update:" + getName());
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
};

TEST_F(ComponentTest, OnePerNameAndRemovalResults) {
    Node* node = Node::create();
    ProbeComponent* first = ProbeComponent::create("c");
    ProbeComponent* second = ProbeComponent::create("c");
    EXPECT_TRUE(node->addComponent(first));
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
    EXPECT_THAT(events, ElementsAre("enter:c", "exit:c"));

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
    EXPECT_THAT(events, ElementsAre("enter:c"));

    node->scheduleUpdate();
    step(0.1f);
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
    for (const std::string& e : events) updates += e.rfind("update:", 0) == 0 && e != "update:n";
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(node->getComponent("a"), nullptr);
    node->onExit();
    node->release();
}

}  // namespace
}  // namespace test
}  // namespace tessel
