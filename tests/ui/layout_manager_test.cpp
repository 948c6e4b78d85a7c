/*
 * Tests the layout managers behind Layout's vertical, horizontal, relative and absolute types.
 * container makes a typed layout, item makes a fixed-size widget, and linear or relative reach the
 * parameter that the layout gave a widget. Most tests call relayoutNow and compare positions
 * computed by hand. The last test steps frames to show that a change is laid out once, at the next
 * visit.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessel/ui/layout.h"
#include "tessel/ui/layout_manager.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

class LayoutManagerTest : public test::UiTest {
protected:
    Layout* container(Layout::Type type, float w, float h) {
        Layout* layout = Layout::create();
        layout->setContentSize(Size(w, h));
        layout->setLayoutType(type);
        return layout;
    }
    // A widget of its own size, anchor (0.5, 0.5).
    Widget* item(float w, float h) {
        Widget* widget = Widget::create();
        // Ignore-size is switched off so that the content size given here is kept.
        widget->setIgnoreSize(false);
        widget->setContentSize(Size(w, h));
        return widget;
    }
    // The static_cast relies on the layout having given the widget a linear parameter, which
    // happens only under the VERTICAL or HORIZONTAL types.
    static LinearLayoutParameter* linear(Widget* w) {
        return static_cast<LinearLayoutParameter*>(w->getLayoutParameter());
    }
    static RelativeLayoutParameter* relative(Widget* w) {
        return static_cast<RelativeLayoutParameter*>(w->getLayoutParameter());
    }
};

TEST_F(LayoutManagerTest, VerticalStacksFromTheTopWithMargins) {
    Layout* layout = container(Layout::Type::VERTICAL, 200, 300);
    Widget* first = item(40, 50);
    Widget* second = item(40, 50);
    layout->addChild(first);
    layout->addChild(second);
    layout->relayoutNow();
    // The layout is 300 high and the anchors are centred: the first widget is centred at 300 - 25
    // = 275, the second at 275 - 50 = 225, both 20 from the left.
    EXPECT_EQ(first->getPosition(), Vec2(20, 275));
    EXPECT_EQ(second->getPosition(), Vec2(20, 225));

    linear(first)->setMargin(Margin(0, 10, 0, 5));
    layout->relayoutNow();
    // Margin runs left, top, right, bottom. The first widget is at 300 - 10 - 25 = 265, and its
    // bottom 5 pushes the second to 300 - 10 - 50 - 5 - 25 = 210.
    EXPECT_EQ(first->getPositionY(), 265.0f);
    EXPECT_EQ(second->getPositionY(), 210.0f);

    // Right gravity: the left margin moves it further right.
    linear(second)->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
    linear(second)->setMargin(Margin(10, 0, 0, 0));
    linear(first)->setGravity(LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);
    layout->relayoutNow();
    EXPECT_EQ(second->getPositionX(), 200 - 20 + 10.0f);
    // Centred across the 200-wide layout: x 100.
    EXPECT_EQ(first->getPositionX(), 100.0f);
}

TEST_F(LayoutManagerTest, HorizontalRunsLeftToRightWithGravity) {
    Layout* layout = container(Layout::Type::HORIZONTAL, 300, 100);
    Widget* a = item(40, 20);
    Widget* b = item(60, 30);
    Widget* c = item(10, 10);
    layout->addChild(a);
    layout->addChild(b);
    layout->addChild(c);
    linear(a)->setMargin(Margin(5, 8, 7, 0));
    linear(a)->setGravity(LinearLayoutParameter::LinearGravity::BOTTOM);
    linear(b)->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    layout->relayoutNow();
    // a: x is its left margin plus half its width. b starts after a's right margin at 5 + 40 + 7 =
    // 52 and is centred at 52 + 30, halfway up at 50. c starts at 52 + 60 = 112 and hangs 5 below
    // the top of the 100-high layout.
    EXPECT_EQ(a->getPosition(), Vec2(5 + 20, 10 - 8));  // bottom gravity still takes the top margin
    EXPECT_EQ(b->getPosition(), Vec2(5 + 40 + 7 + 30, 50));
    EXPECT_EQ(c->getPosition(), Vec2(112 + 5, 95));  // default gravity: top
}

TEST_F(LayoutManagerTest, RelativeWaitsForSiblingsAcrossPasses) {
    Layout* layout = container(Layout::Type::RELATIVE, 200, 100);
    Widget* a = item(20, 10);
    Widget* b = item(30, 10);
    Widget* c = item(10, 10);
    layout->addChild(c);  // below a, listed first
    layout->addChild(a);  // below b
    layout->addChild(b);  // parent top left
    relative(b)->setAlign(RelativeLayoutParameter::RelativeAlign::PARENT_TOP_LEFT);
    relative(b)->setRelativeName("b");
    relative(a)->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_LEFTALIGN);
    relative(a)->setRelativeToName("b");
    relative(a)->setRelativeName("a");
    relative(c)->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_RIGHT_OF_CENTER);
    relative(c)->setRelativeToName("a");
    relative(c)->setMargin(Margin(4, 0, 0, 0));
    // c is listed first but depends on a, and a depends on b. The layout makes more passes until
    // each one can be placed. b takes the top left, (10 + 5, 100 - 5). a goes under b, 100 - 10 -
    // 5 = 85. c goes right of a's edge at 20, plus its margin 4 and half its width 5.
    layout->relayoutNow();
    EXPECT_EQ(b->getPosition(), Vec2(15, 95));
    EXPECT_EQ(a->getPosition(), Vec2(10, 85));
    EXPECT_EQ(c->getPosition(), Vec2(20 + 5 + 4, 85));
}

TEST_F(LayoutManagerTest, RelativeWithMissingOrCyclicSiblings) {
    Layout* layout = container(Layout::Type::RELATIVE, 200, 100);
    Widget* lost = item(20, 10);
    layout->addChild(lost);
    relative(lost)->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_LEFT_OF_TOPALIGN);
    relative(lost)->setRelativeToName("nobody");
    relative(lost)->setMargin(Margin(0, 3, 6, 0));
    Widget* p = item(10, 10);
    Widget* q = item(10, 10);
    p->setPosition(Vec2(1, 2));
    q->setPosition(Vec2(3, 4));
    layout->addChild(p);
    layout->addChild(q);
    relative(p)->setRelativeName("p");
    relative(p)->setRelativeToName("q");
    relative(p)->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_ABOVE_CENTER);
    relative(q)->setRelativeName("q");
    relative(q)->setRelativeToName("p");
    relative(q)->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_CENTER);
    layout->relayoutNow();
    // With no sibling named nobody, the widget is still moved, to (-6, -3).
    EXPECT_EQ(lost->getPosition(), Vec2(-6, -3));
    // p and q each wait for the other, so neither is placed. Both keep the positions set by hand
    // and the relayout still returns.
    EXPECT_EQ(p->getPosition(), Vec2(1, 2));
    EXPECT_EQ(q->getPosition(), Vec2(3, 4));
}

TEST_F(LayoutManagerTest, LayoutTypeGivesWidgetsParametersAndSkipsOtherNodes) {
    Layout* layout = container(Layout::Type::ABSOLUTE, 100, 100);
    Widget* w = item(10, 10);
    Node* plain = Node::create();
    plain->setPosition(Vec2(7, 7));
    layout->addChild(w);
    layout->addChild(plain);
    // ABSOLUTE gives the widget no parameter.
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    layout->setLayoutType(Layout::Type::VERTICAL);
    LinearLayoutParameter* first = linear(w);
    ASSERT_NE(first, nullptr);
    // A new linear parameter starts with gravity NONE.
    EXPECT_EQ(first->getGravity(), LinearLayoutParameter::LinearGravity::NONE);
    // The retain keeps the first parameter alive for the pointer comparison after the type
    // switches replace it; release balances it.
    first->retain();
    layout->setLayoutType(Layout::Type::RELATIVE);
    ASSERT_NE(dynamic_cast<RelativeLayoutParameter*>(w->getLayoutParameter()), nullptr);
    // Back to vertical: the current parameter is relative, so a fresh linear one.
    layout->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_NE(w->getLayoutParameter(), first);
    first->release();
    layout->relayoutNow();
    // The plain node is not a widget, so it is never laid out and keeps (7, 7).
    EXPECT_EQ(plain->getPosition(), Vec2(7, 7));
}

TEST_F(LayoutManagerTest, LayoutIsRedoneOnceAtTheNextVisitAfterAChange) {
    Layout* layout = container(Layout::Type::VERTICAL, 60, 40);
    scene->addChild(layout);
    Widget* a = item(10, 10);
    a->setPosition(Vec2(-50, -50));
    layout->addChild(a);
    // Adding the child only marks the layout; nothing moves until it is visited.
    EXPECT_EQ(a->getPosition(), Vec2(-50, -50));  // not yet
    stepFrame();
    // Vertical in a 60 x 40 layout: x is half of 10, and y is 40 - 5.
    EXPECT_EQ(a->getPosition(), Vec2(5, 35));
    // Moved by hand, it stays until something changes the layout.
    a->setPosition(Vec2(1, 1));
    stepFrame();
    EXPECT_EQ(a->getPosition(), Vec2(1, 1));
    layout->setContentSize(Size(60, 50));
    stepFrame();
    // The resize marks the layout again, and the new height 50 gives y 45.
    EXPECT_EQ(a->getPosition(), Vec2(5, 45));
}

}  // namespace
}  // namespace ui
}  // namespace tessel
