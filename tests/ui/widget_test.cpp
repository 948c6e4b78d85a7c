/*
 * Tests of Widget on a running headless scene. WidgetTouchTest builds touch-enabled widgets whose
 * touch and click listeners log "name:event" strings into one shared list, so each test can
 * compare the exact order of callbacks after taps and drags given in world points. These tests
 * cover hit testing, enabled and visible ancestors, clipping ancestors, swallowing, and ancestors
 * that intercept a child's touch. They also cover widgets that change state or leave the tree
 * during their own gesture. WidgetTest checks non-touch behaviour: percent size and position,
 * ignore size, flipping, layout parameters and cloning.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/ui/layout.h"
#include "tessel/ui/widget.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAre;
using Type = Widget::TouchEventType;

// Widgets of the touch tests record their callbacks into one list.
class WidgetTouchTest : public test::UiTest {
protected:
    // With the anchor at zero the widget covers [x, x + w] by [y, y + h] in its parent's space.
    // The default widget is therefore the 10 x 10 box from (10, 10) to (20, 20). kNames is indexed
    // by the event type's integer value, so it follows the order began, moved, ended, cancelled.
    Widget* widget(const std::string& name, float x, float y, float w = 10, float h = 10) {
        Widget* widget = Widget::create();
        widget->setName(name);
        // Without this the widget would ignore the size set below and keep its renderer's size,
        // which is zero for a bare Widget (see IgnoreSizeKeepsTheRequestedSizeForLater).
        widget->setIgnoreSize(false);
        widget->setContentSize(Size(w, h));
        widget->setAnchorPoint(Vec2());
        widget->setPosition(Vec2(x, y));
        widget->setTouchEnabled(true);
        widget->addTouchEventListener([this, name](Ref*, Type type) {
            static const char* kNames[] = {"began", "moved", "ended", "cancelled"};
            seen.push_back(name + ":" + kNames[static_cast<int>(type)]);
        });
        widget->addClickEventListener([this, name](Ref*) { seen.push_back(name + ":click"); });
        return widget;
    }
    Layout* layout(float x, float y, float w, float h) {
        Layout* layout = Layout::create();
        layout->setContentSize(Size(w, h));
        layout->setPosition(Vec2(x, y));
        return layout;
    }

    std::vector<std::string> seen;
};

// A tap inside gives began, ended, then click. A drag to (40, 40) leaves the 10..20 box, and
// releasing there reports cancelled with no click.
TEST_F(WidgetTouchTest, ReleaseInsideClicksAndReleaseOutsideCancels) {
    scene->addChild(widget("a", 10, 10));
    tap(15, 15);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));

    seen.clear();
    touchBegin(15, 15);
    touchMove(40, 40);
    touchEnd(40, 40);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:moved", "a:cancelled"));

    // Back inside before the release: highlighted again, so it clicks.
    seen.clear();
    touchBegin(15, 15);
    touchMove(40, 40);
    touchMove(12, 12);
    touchEnd(12, 12);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:moved", "a:moved", "a:ended", "a:click"));
}

// Both edges of the box count as inside (10 and 20). Points half a point beyond either edge miss.
TEST_F(WidgetTouchTest, EdgesHitAndPointsJustOutsideMiss) {
    Widget* a = widget("a", 10, 10);
    scene->addChild(a);
    EXPECT_TRUE(a->hitTest(Vec2(20, 20)));
    EXPECT_TRUE(a->hitTest(Vec2(10, 10)));
    EXPECT_FALSE(a->hitTest(Vec2(20.5f, 15)));
    EXPECT_FALSE(a->hitTest(Vec2(15, 9.5f)));
    // Through the projection a touch point is a few ulps off.
    tap(19.9f, 19.9f);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));
}

// Both refused taps must leave seen empty. The first tap is refused by the disabled Layout reached
// past a plain Node, the second by a hidden plain Node.
TEST_F(WidgetTouchTest, HiddenOrDisabledAncestorsRefuseTheTouch) {
    Layout* outer = layout(0, 0, 60, 40);
    Node* plain = Node::create();
    Widget* a = widget("a", 10, 10);
    plain->addChild(a);
    outer->addChild(plain);
    scene->addChild(outer);

    outer->setEnabled(false);  // nearest widget ancestor, past a plain node
    tap(15, 15);
    outer->setEnabled(true);
    plain->setVisible(false);  // any ancestor node
    tap(15, 15);
    EXPECT_TRUE(seen.empty());

    plain->setVisible(true);
    tap(15, 15);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));
}

// inner spans x 10..50 and outer spans 0..30 in world points. So (35, 15) is inside inner and a
// but outside outer, while (25, 15) is inside all three.
TEST_F(WidgetTouchTest, ClippingAncestorsMustAllContainThePoint) {
    Layout* outer = layout(0, 0, 30, 30);
    Layout* inner = layout(10, 10, 40, 10);  // sticks out of outer on the right
    Widget* a = widget("a", 0, 0, 40, 10);
    inner->addChild(a);
    outer->addChild(inner);
    scene->addChild(outer);

    tap(35, 15);  // inside both widgets, no clipping yet
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));

    seen.clear();
    outer->setClippingEnabled(true);
    tap(35, 15);  // outside the outer clip
    tap(25, 15);  // inside both
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));
    // The widget reports that an ancestor clips it once the outer layout's clipping is on.
    EXPECT_TRUE(a->isAffectByClipping());

    seen.clear();
    inner->setClippingEnabled(true);
    // inner now spans x 10..20, so (25, 15) lies inside a and outer but outside inner's clip, and
    // only the tap at (15, 15) gets through.
    inner->setContentSize(Size(10, 10));  // now the inner clip is narrower than the widget
    tap(25, 15);
    tap(15, 15);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));
}

// Disabling a widget mid-press does not stop its gesture. Switching its touch off does: it drops
// the highlight at once, and the later move and release bring no further callback, not even a
// cancel.
TEST_F(WidgetTouchTest, DisablingDuringATouch) {
    Widget* a = widget("a", 10, 10);
    scene->addChild(a);
    // Disabled after began: the release still ends and clicks.
    touchBegin(15, 15);
    a->setEnabled(false);
    touchEnd(15, 15);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));

    // Touch switched off after began: nothing more arrives.
    seen.clear();
    a->setEnabled(true);
    touchBegin(15, 15);
    a->setTouchEnabled(false);
    EXPECT_FALSE(a->isHighlighted()) << "left pressed";
    touchMove(16, 16);
    touchEnd(16, 16);
    EXPECT_THAT(seen, ElementsAre("a:began"));
}

// The screen is retained so it outlives its removal by the switcher's click (which keeps it from
// being cleaned up) and can be added back for the next pass. Finger 1 stays down on a while finger
// 2 taps the switcher. Whether finger 1 is lifted or cancelled afterwards, a must end
// unhighlighted with one cancelled callback.
TEST_F(WidgetTouchTest, AWidgetWhoseScreenLeftDuringItsTouchIsCancelledWhenTheTouchEnds) {
    // A screen with a pressed widget goes away under another finger's tap.
    Node* screen = Node::create();
    screen->retain();
    Widget* a = widget("a", 10, 10);
    screen->addChild(a);
    scene->addChild(screen);
    Widget* switcher = widget("switcher", 40, 10);
    switcher->addClickEventListener([screen](Ref*) { screen->removeFromParentAndCleanup(false); });
    scene->addChild(switcher);

    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "lifted");
        seen.clear();
        touchBegin(15, 15, 1);
        ASSERT_TRUE(a->isHighlighted());
        touchBegin(45, 15, 2);
        touchEnd(45, 15, 2);
        ASSERT_EQ(screen->getParent(), nullptr);
        if (cancelled) {
            touchCancel(15, 15, 1);
        } else {
            touchEnd(15, 15, 1);
        }
        // Back to normal, told of a cancel, and no click.
        EXPECT_FALSE(a->isHighlighted());
        EXPECT_THAT(seen, ElementsAre("a:began", "switcher:began", "switcher:ended", "a:cancelled"));

        scene->addChild(screen);
        stepFrame();
        seen.clear();
        // After the screen is back and a frame has run, a plain tap must click again, so the gone
        // gesture leaves no state behind.
        tap(15, 15);
        EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));
    }
    screen->release();
}

// The click listener takes the widget out of the scene. The expectation that its name can still be
// read and logged shows the widget is kept alive until its callback returns.
TEST_F(WidgetTouchTest, AWidgetRemovingItselfInItsCallbackSurvivesTheCallback) {
    Widget* a = widget("a", 10, 10);
    a->addClickEventListener([this](Ref* sender) {
        static_cast<Node*>(sender)->removeFromParent();
        // Still alive here: the firing holds a reference.
        seen.push_back(static_cast<Node*>(sender)->getName() + ":removed");
    });
    scene->addChild(a);
    tap(15, 15);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:removed"));
    EXPECT_EQ(scene->getChildByName("a"), nullptr);
}

// Turning touch off from the click callback must not add a cancelled after the click.
TEST_F(WidgetTouchTest, AWidgetTurningItsTouchOffInItsOwnCallbacksHearsNoCancel) {
    // Its touch is over when its release fires, as it is when a cancel fires.
    Widget* a = widget("a", 10, 10);
    a->addClickEventListener([this, a](Ref*) {
        seen.push_back("a:click");
        a->setTouchEnabled(false);
    });
    scene->addChild(a);
    tap(15, 15);
    EXPECT_THAT(seen, ElementsAre("a:began", "a:ended", "a:click"));

    a->setTouchEnabled(true);
    // This listener replaces the logging one, which is why the second part expects only
    // "a:cancelled" and no began. The single entry also shows that turning touch off from inside
    // the cancel callback does not send a second cancel.
    a->addTouchEventListener([this, a](Ref*, Type type) {
        if (type == Type::CANCELED) seen.push_back("a:cancelled");
        if (type == Type::CANCELED) a->setTouchEnabled(false);
    });
    seen.clear();
    touchBegin(15, 15);
    touchCancel(15, 15);
    EXPECT_THAT(seen, ElementsAre("a:cancelled"));
    EXPECT_FALSE(a->isHighlighted());
}

// Both widgets cover the same box; the one added later is hit first. Swallowing is on by default,
// so below hears nothing. With swallowing off, each phase goes to above first and then to below,
// as the expected order shows.
TEST_F(WidgetTouchTest, SwallowingHidesTheTouchFromWidgetsBelow) {
    scene->addChild(widget("below", 10, 10));
    Widget* above = widget("above", 10, 10);
    scene->addChild(above);
    EXPECT_TRUE(above->isSwallowTouches());
    tap(15, 15);
    EXPECT_THAT(seen, ElementsAre("above:began", "above:ended", "above:click"));

    seen.clear();
    above->setSwallowTouches(false);
    tap(15, 15);
    EXPECT_THAT(seen, ElementsAre("above:began", "below:began", "above:ended", "above:click", "below:ended",
                                  "below:click"));
}

// A container that notes what its descendants offer it and drops their
// highlight on a move, as scrolling containers do.
class Interceptor : public Layout {
public:
    // An instance is created with new, initialised and then autoreleased, so it must be added to a
    // parent, or retained, before the pool drains.
    static Interceptor* create() {
        auto* layout = new Interceptor();
        layout->init();
        layout->autorelease();
        return layout;
    }
    // Event types arrive as the integers 0 to 3 for began, moved, ended and cancelled. Clearing
    // the sender's highlight on a move makes the later release count as a cancel rather than a
    // click.
    void interceptChildTouch(int type, Widget* sender, Touch*) override {
        offered.push_back(type);
        if (type == 1) sender->setHighlighted(false);
    }
    std::vector<int> offered;
};

// top is offered began, moved and ended from a, two levels down, through a plain Layout in
// between. Because top cleared the highlight on the move, a's release is reported as cancelled.
TEST_F(WidgetTouchTest, AncestorsInterceptThroughPlainWidgetsAndCanCancelTheClick) {
    Interceptor* top = Interceptor::create();
    top->setContentSize(Size(60, 40));
    Layout* middle = layout(0, 0, 60, 40);
    Widget* a = widget("a", 10, 10);
    middle->addChild(a);
    top->addChild(middle);
    scene->addChild(top);

    touchBegin(15, 15);
    touchMove(16, 16);
    touchEnd(16, 16);
    EXPECT_THAT(top->offered, ElementsAre(0, 1, 2));
    EXPECT_THAT(seen, ElementsAre("a:began", "a:moved", "a:cancelled"));

    // Without propagation the ancestors hear nothing.
    top->offered.clear();
    a->setTouchPropagation(false);
    tap(15, 15);
    EXPECT_TRUE(top->offered.empty());
}

using WidgetTest = test::UiTest;

// In the 200 x 100 parent the size is 200 * 0.5 by 100 * 0.25 = 100 x 25, and the position is 200
// * 0.1, 100 * 0.2 = (20, 20). After the parent grows to 400 x 200, the size becomes 200 x 50. An
// absolute position of (100, 50) then reads back as 100 / 400, 50 / 200 = (0.25, 0.25).
TEST_F(WidgetTest, PercentSizeAndPositionApplyOnEntering) {
    Layout* parent = Layout::create();
    parent->setContentSize(Size(200, 100));
    Widget* child = Widget::create();
    child->setIgnoreSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.1f, 0.2f));
    parent->addChild(child);
    scene->addChild(parent);
    EXPECT_EQ(child->getContentSize(), Size(100, 25));
    EXPECT_EQ(child->getPosition(), Vec2(20, 20));

    // A parent's size change carries over; absolute positions keep their
    // percent up to date.
    parent->setContentSize(Size(400, 200));
    EXPECT_EQ(child->getContentSize(), Size(200, 50));
    child->setPositionType(Widget::PositionType::ABSOLUTE);
    child->setPosition(Vec2(100, 50));
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.25f, 0.25f));

    // A parent of size zero gives percentages of zero, not a division.
    parent->setContentSize(Size(0, 0));
    child->setPosition(Vec2(5, 5));
    EXPECT_EQ(child->getPositionPercent(), Vec2(0, 0));
}

// While size is ignored, the requested 30 x 20 is only stored as the custom size. It becomes the
// content size once ignoring is turned off. The anchor in points, (15, 10), is half of each side.
TEST_F(WidgetTest, IgnoreSizeKeepsTheRequestedSizeForLater) {
    Widget* w = Widget::create();  // ignores size: follows its renderer (itself, size zero)
    w->setContentSize(Size(30, 20));
    EXPECT_EQ(w->getContentSize(), Size(0, 0));
    EXPECT_EQ(w->getCustomSize(), Size(30, 20));
    EXPECT_EQ(w->getAnchorPointInPoints(), Vec2(0, 0));
    w->setIgnoreSize(false);
    EXPECT_EQ(w->getContentSize(), Size(30, 20));
    EXPECT_EQ(w->getAnchorPointInPoints(), Vec2(15, 10));
}

// getScaleX on the widget reports the scale as set, without the flip. The node-level getter shows
// the negated value that is actually applied. Later calls to setScale keep the flip until it is
// turned off.
TEST_F(WidgetTest, FlippingShowsInTheNodeScaleOnly) {
    Widget* w = Widget::create();
    w->setScaleX(2);
    w->setFlippedX(true);
    EXPECT_EQ(w->getScaleX(), 2.0f);
    EXPECT_EQ(w->ProtectedNode::getScaleX(), -2.0f);
    w->setScale(3);
    EXPECT_EQ(w->ProtectedNode::getScaleX(), -3.0f);
    EXPECT_EQ(w->getScaleY(), 3.0f);
    w->setFlippedX(false);
    EXPECT_EQ(w->ProtectedNode::getScaleX(), 3.0f);
}

// Setting a linear parameter after a relative one makes the linear one current, and the reverse.
// Setting the same object again must not drop the widget's hold on it. After the pool is cleared,
// a reference count of 1 means the widget's reference is the only one left and the parameter is
// still current. The widget itself is retained so the clear does not free it.
TEST_F(WidgetTest, OneLayoutParameterPerTypeAndTheLastSetIsCurrent) {
    Widget* w = Widget::create();
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    w->setLayoutParameter(nullptr);
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    w->setLayoutParameter(linear);
    w->setLayoutParameter(relative);
    EXPECT_EQ(w->getLayoutParameter(), relative);
    w->setLayoutParameter(linear);
    EXPECT_EQ(w->getLayoutParameter(), linear);
    w->setLayoutParameter(linear);  // the same again stays alive
    w->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(linear->getReferenceCount(), 1u);
    EXPECT_EQ(w->getLayoutParameter(), linear);
    w->release();
}

// The clone must keep the name, tags, size, position, brightness, vertical flip and the current
// layout parameter. The parameter must be a new LinearLayoutParameter with the same margin and
// gravity, not the same object. The swallow setting and the callback name are not copied, and only
// the Widget child is cloned, not the plain Node.
TEST_F(WidgetTest, ClonesCopyPropertiesCallbacksAndParametersButNotEditorBindings) {
    Layout* parent = Layout::create();
    Widget* model = Widget::create();
    model->setIgnoreSize(false);
    model->setContentSize(Size(12, 8));
    model->setName("model");
    model->setTag(7);
    model->setActionTag(42);
    model->setTouchEnabled(true);
    model->setSwallowTouches(false);
    model->setBright(false);
    model->setFlippedY(true);
    model->setPosition(Vec2(3, 4));
    model->setCallbackName("onTap");
    int clicks = 0;
    model->addClickEventListener([&clicks](Ref*) { ++clicks; });
    auto* margin = LinearLayoutParameter::create();
    margin->setMargin(Margin(1, 2, 3, 4));
    margin->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
    model->setLayoutParameter(RelativeLayoutParameter::create());
    model->setLayoutParameter(margin);
    model->addChild(Widget::create());
    model->addChild(Node::create());  // not a widget: not cloned
    parent->addChild(model);

    Widget* copy = model->clone();
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getActionTag(), 42);
    EXPECT_EQ(copy->getContentSize(), Size(12, 8));
    EXPECT_EQ(copy->getPosition(), Vec2(3, 4));
    EXPECT_FALSE(copy->isBright());
    EXPECT_TRUE(copy->isFlippedY());
    EXPECT_TRUE(copy->isSwallowTouches());  // a fresh listener
    EXPECT_EQ(copy->getCallbackName(), "");
    EXPECT_EQ(copy->getChildrenCount(), 1u);
    auto* copied = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, margin);
    EXPECT_EQ(copied->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_EQ(copied->getGravity(), LinearLayoutParameter::LinearGravity::RIGHT);

    // Both share the click callable.
    copy->setBright(true);
    copy->setFlippedY(false);
    copy->setContentSize(Size(12, 8));
    copy->setAnchorPoint(Vec2());
    copy->setPosition(Vec2(40, 20));
    scene->addChild(copy);
    tap(45, 25);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
