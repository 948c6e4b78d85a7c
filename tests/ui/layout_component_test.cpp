/*
 * Tests LayoutComponent, which sizes and places its node inside the parent from edges, margins,
 * percentages and stretch flags. Owner builds a 400 x 300 parent holding a 100 x 50 node with a
 * centre anchor, and attaches the component. The table test feeds edge and margin settings through
 * refreshLayout and compares the width and x that result. The other tests check the rules the
 * setters keep between their flags, and that a refresh reaches child components.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"
#include "tessel/ui/layout_component.h"
#include "tessel/ui/layout_parameter.h"

namespace tessel {
namespace ui {
namespace {

using LayoutComponentTest = test::UiTest;
using H = LayoutComponent::HorizontalEdge;

// An owner of 100 x 50, anchor (0.5, 0.5), inside a 400 x 300 parent.
struct Owner {
    Owner() {
        parent->setContentSize(Size(400, 300));
        node->setContentSize(Size(100, 50));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        parent->addChild(node);
        // getOrAttach returns the existing component if there is one; the next test relies on
        // this.
        component = LayoutComponent::getOrAttach(node);
    }
    Node* parent = Node::create();
    Node* node = Node::create();
    LayoutComponent* component = nullptr;
};

TEST_F(LayoutComponentTest, OneComponentPerNodeUnderItsName) {
    Owner o;
    ASSERT_NE(o.component, nullptr);
    EXPECT_EQ(LayoutComponent::getOrAttach(o.node), o.component);
    // The component is registered on the node under the name "__ui_layout".
    EXPECT_EQ(o.node->getComponent("__ui_layout"), o.component);
}

TEST_F(LayoutComponentTest, HorizontalRules) {
    struct Case {
        const char* what;
        H edge;
        bool stretch;
        float left, right, percentWidth, positionPercent;
        float width, x;
    };
    // Expected values for the 400-wide parent and the middle anchor: right edge 400 - 20 - 100 / 2
    // = 330. Both stretched: width 400 - 30 - 50 = 320 and x 30 + 160. Margins of 300 + 200 leave
    // nothing, so width 0 and x 300. Position percent 0.25 * 400 = 100. With stretch and percent
    // 0.5, width 200 and x is the left margin plus half the width.
    const Case cases[] = {
        {"right edge", H::Right, false, 0, 20, 0, 0, 100, 330},
        {"both, stretched", H::Center, true, 30, 50, 0, 0, 320, 30 + 320 * 0.5f},
        {"both, margins wider than the parent", H::Center, true, 300, 200, 0, 0, 0, 300},
        {"none, position percent", H::None, false, 0, 0, 0, 0.25f, 100, 100},
        {"none, stretched", H::None, true, 10, 0, 0.5f, 0.25f, 200, 10 + 200 * 0.5f},
        {"left edge, stretch counts as percent", H::Left, true, 10, 0, 0.5f, 0, 200, 10 + 100},
    };
    for (const Case& c : cases) {
        Owner o;
        LayoutComponent* lc = o.component;
        lc->setHorizontalEdge(c.edge);
        if (c.stretch) {
            lc->setPercentWidthEnabled(true);
            lc->setStretchWidthEnabled(true);
            // Enabling stretch after percent switches percent off: the two flags never stay on
            // together.
            EXPECT_FALSE(lc->isPercentWidthEnabled()) << c.what;
        }
        if (c.percentWidth > 0) {
            // Stored without resizing by hand: the refresh applies it.
            lc->setPercentWidth(c.percentWidth);
            // Resetting the size to 100 x 50 puts back the original width, so only the refresh can
            // apply the percentage.
            o.node->setContentSize(Size(100, 50));
        }
        if (c.positionPercent > 0) {
            lc->setPositionPercentXEnabled(true);
            lc->setPositionPercentX(c.positionPercent);
        }
        // Last: the setters above recompute the margins.
        lc->setLeftMargin(c.left);
        lc->setRightMargin(c.right);
        lc->refreshLayout();
        EXPECT_FLOAT_EQ(o.node->getContentSize().width, c.width) << c.what;
        EXPECT_FLOAT_EQ(o.node->getPositionX(), c.x) << c.what;
    }
}

TEST_F(LayoutComponentTest, EdgesAgainstAZeroWidthParentDoNotDivide) {
    Owner o;
    // A zero-sized parent would make any percentage a division by zero.
    o.parent->setContentSize(Size(0, 0));
    o.node->setPosition(Vec2(7, 9));
    o.component->setHorizontalEdge(H::Left);
    // The percentage stays 0 and the position stays 7, rather than being derived from the zero
    // width.
    EXPECT_EQ(o.component->getPositionPercentX(), 0.0f);
    EXPECT_EQ(o.node->getPositionX(), 7.0f);
}

TEST_F(LayoutComponentTest, SettersKeepPercentAndStretchApartAndEdgesClearPositionPercent) {
    Owner o;
    LayoutComponent* lc = o.component;
    lc->setStretchHeightEnabled(true);
    lc->setPercentHeightEnabled(true);
    // The later of percent and stretch wins: enabling percent switches stretch off.
    EXPECT_FALSE(lc->isStretchHeightEnabled());
    lc->setPositionPercentYEnabled(true);
    lc->setVerticalEdge(LayoutComponent::VerticalEdge::Top);
    // Choosing a vertical edge switches off the percentage position on that axis.
    EXPECT_FALSE(lc->isPositionPercentYEnabled());
    lc->setPositionPercentXEnabled(true);
    // Enabling the percentage position on x resets the horizontal edge to None.
    EXPECT_EQ(lc->getHorizontalEdge(), H::None);
}

TEST_F(LayoutComponentTest, RefreshCarriesDownToChildrenWithComponents) {
    Owner o;
    Node* child = Node::create();
    child->setAnchorPoint(Vec2());
    o.node->addChild(child);
    LayoutComponent* inner = LayoutComponent::getOrAttach(child);
    inner->setPercentWidthEnabled(true);
    inner->setPercentWidth(0.5f);
    // The child takes half of the owner's width of 100 as soon as the percentage is set.
    EXPECT_EQ(child->getContentSize().width, 50.0f);

    o.component->setPercentWidthEnabled(true);
    o.component->setPercentWidth(0.5f);
    o.component->refreshLayout();
    EXPECT_EQ(o.node->getContentSize().width, 200.0f);
    // The owner's refresh gives it half of 400, which is 200, and passes on to the child, which
    // becomes half of 200.
    EXPECT_EQ(child->getContentSize().width, 100.0f);
}

TEST_F(LayoutComponentTest, LayoutParameterClonesCopyTheirOwnKindOnly) {
    auto* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    linear->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    auto* relative = RelativeLayoutParameter::create();
    relative->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_CENTER);
    relative->setRelativeName("me");
    relative->setRelativeToName("you");
    relative->setPlaced(true);

    auto* linearCopy = static_cast<LinearLayoutParameter*>(linear->clone());
    EXPECT_EQ(linearCopy->getLayoutType(), LayoutParameter::Type::LINEAR);
    EXPECT_EQ(linearCopy->getGravity(), LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    EXPECT_EQ(linearCopy->getMargin(), Margin(1, 2, 3, 4));

    auto* relativeCopy = static_cast<RelativeLayoutParameter*>(relative->clone());
    EXPECT_EQ(relativeCopy->getAlign(), RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_CENTER);
    EXPECT_EQ(relativeCopy->getRelativeName(), "me");
    EXPECT_EQ(relativeCopy->getRelativeToName(), "you");
    // The model was placed, but the clone is not.
    EXPECT_FALSE(relativeCopy->isPlaced());

    // From a model of another kind only the margin comes over.
    relativeCopy->copyProperties(linear);
    EXPECT_EQ(relativeCopy->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_EQ(relativeCopy->getRelativeName(), "me");
}

}  // namespace
}  // namespace ui
}  // namespace tessel
