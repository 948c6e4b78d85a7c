/*
 * Checks that a ProtectedNode keeps a second list of children apart from its ordinary ones.
 * Ordinary child calls (count, lookup by name, removeAllChildren) never reach the protected list.
 * A visit draws both lists and the node itself in a fixed order. Opacity, colour, camera mask,
 * onEnter/onExit and cleanup reach protected children even with cascading off. The probe subclass
 * records its own draw in the fixture's event list, so that draw can be placed among the ProbeNode
 * children's draws.
 */
#include <gtest/gtest.h>

#include <new>

#include "scene_fixture.h"
#include "tessel/scene/protected_node.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;
using ProtectedNodeTest = SceneTest;

class ProbeProtectedNode : public ProtectedNode {
public:
    static ProbeProtectedNode* create(const std::string& name) {
        auto* node = new (std::nothrow) ProbeProtectedNode();
        node->init();
        node->setName(name);
        // The fixture's autorelease pool takes the creation reference, so tests never release the
        // node themselves.
        node->autorelease();
        return node;
    }
    // Records "draw:" plus the node's name, which shows where the widget's own draw falls among
    // its children's.
    void draw(Renderer*, const Mat4&, uint32_t) override { note("draw:" + getName()); }
};

TEST_F(ProtectedNodeTest, OrdinaryOperationsDoNotSeeProtectedChildren) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    part->setName("part");
    // Added with z 0 and tag 9, which is the key that getProtectedChildByTag and
    // removeProtectedChildByTag use below.
    widget->addProtectedChild(part, 0, 9);
    widget->addChild(Node::create());
    EXPECT_EQ(widget->getChildrenCount(), 1u);
    EXPECT_EQ(widget->getChildByName("part"), nullptr);
    EXPECT_EQ(widget->getProtectedChildByTag(9), part);
    EXPECT_EQ(part->getParent(), widget);

    // The protected part outlives this call: it stays listed and keeps its parent until it is
    // removed by its own tag.
    widget->removeAllChildren();
    EXPECT_EQ(widget->getChildrenCount(), 0u);
    EXPECT_EQ(widget->getProtectedChildren().size(), 1u);

    widget->removeProtectedChildByTag(9);
    EXPECT_TRUE(widget->getProtectedChildren().empty());
    EXPECT_EQ(part->getParent(), nullptr);
}

TEST_F(ProtectedNodeTest, DrawsOrdinaryAndProtectedChildrenInterleavedByZ) {
    ProbeProtectedNode* widget = ProbeProtectedNode::create("widget");
    widget->addChild(ProbeNode::create("child0"), 0);
    widget->addChild(ProbeNode::create("child-1"), -1);
    widget->addProtectedChild(ProbeNode::create("part0"), 0);
    widget->addProtectedChild(ProbeNode::create("part-1"), -1);
    widget->addProtectedChild(ProbeNode::create("part2"), 2);

    widget->visit(director->getRenderer(), Mat4(), 0);
    // Ordinary children with negative z come first, then protected ones with negative z, then the
    // widget itself, then protected ones at z 0 and above in rising z, and last the ordinary ones
    // at z 0 and above; so child0 at z 0 is drawn after part2 at z 2.
    EXPECT_THAT(events, ElementsAre("draw:child-1", "draw:part-1", "draw:widget", "draw:part0",
                                    "draw:part2", "draw:child0"));

    // Reordering a part moves it among the parts.
    events.clear();
    Node* part0 = nullptr;
    for (Node* p : widget->getProtectedChildren()) {
        if (p->getName() == "part0") part0 = p;
    }
    // Moving part0 to z 3 puts it after part2 at z 2, yet still before the ordinary child0.
    widget->reorderProtectedChild(part0, 3);
    widget->visit(director->getRenderer(), Mat4(), 0);
    EXPECT_THAT(events, ElementsAre("draw:child-1", "draw:part-1", "draw:widget", "draw:part2",
                                    "draw:part0", "draw:child0"));
}

TEST_F(ProtectedNodeTest, ProtectedChildrenFollowLifecycleAndColourAlways) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    Node* child = Node::create();
    widget->addProtectedChild(part);
    widget->addChild(child);

    widget->setOpacity(100);  // cascade off
    // The part takes the widget's opacity although cascading is off, while the ordinary child
    // keeps 255.
    EXPECT_EQ(part->getDisplayedOpacity(), 100);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    widget->setColor(ColorRGB(0, 255, 0));
    EXPECT_EQ(part->getDisplayedColor(), ColorRGB(0, 255, 0));
    EXPECT_EQ(child->getDisplayedColor(), ColorRGB::WHITE);

    widget->setCameraMask(8);
    EXPECT_EQ(part->getCameraMask(), 8);

    widget->onEnter();
    EXPECT_TRUE(part->isRunning());
    ProbeAction* action = ProbeAction::create("a");
    part->runAction(action);
    // cleanup reaches the protected part and removes its running action, so no action is found on
    // it afterwards.
    widget->cleanup();
    EXPECT_EQ(part->getActionByTag(Action::INVALID_TAG), nullptr);
    widget->onExit();
    EXPECT_FALSE(part->isRunning());
}

}  // namespace
}  // namespace test
}  // namespace tessel
