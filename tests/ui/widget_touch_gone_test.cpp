/*
 * Plays gestures in which a widget, its listener or the touch itself goes away before the finger
 * lifts. Each Case's play function drives a TouchGoneTest through one gesture and returns one
 * figure, which the parameterised test compares with the expected value within kPoint. The fixture
 * builds a bounce-enabled list view, a page view dragged part way, and buttons that count clicks
 * into one shared counter, and it steps frames of a fixed length so animations advance by known
 * amounts. One more test stands alone, for a child whose removal from its parent sets off a second
 * removal of the same child.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/widget.h"
#include "touch_test_widgets.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::DropsCancelledChildren;

// Each step advances the scene by 1/64 s, so frames(30) runs about 0.47 s of animation before the
// finger lifts.
constexpr double kFrame = 1.0 / 64;
// Touch points reach the views through the surface's pixels: a drag comes
// out a few hundredths of a point off.
constexpr float kPoint = 0.1f;

// Gestures whose widget, listener or touch goes away before the finger
// lifts. Each case plays one such gesture and reports one figure.
class TouchGoneTest : public test::UiTest {
public:
    using UiTest::scene;
    using UiTest::stepFrame;
    using UiTest::tap;
    using UiTest::touchBegin;
    using UiTest::touchEnd;
    using UiTest::touchMove;

    // A vertical list 60 x 40 at the origin with five items 20 high (so its
    // content is 100 high, its top at the view's top, 40); the first item
    // takes touches when asked.
    ListView* list(bool firstItemTouchable) {
        // Every item counts clicks, but only the first can take a touch, and only when
        // firstItemTouchable is set. A tap on any other item therefore falls through to the list
        // itself.
        ListView* l = ListView::create();
        l->setContentSize(Size(60, 40));
        l->setBounceEnabled(true);
        for (int i = 0; i < 5; ++i) {
            Widget* item = Widget::create();
            item->setIgnoreSize(false);
            item->setContentSize(Size(60, 20));
            item->setTouchEnabled(i == 0 && firstItemTouchable);
            item->addClickEventListener([this](Ref*) { ++clicks; });
            l->appendItem(item);
        }
        scene->addChild(l);
        stepFrame(kFrame);
        return l;
    }
    // Three pages 60 x 40 at the origin, the first dragged 10 points left
    // by a finger still down at (30, 20).
    PageView* pageViewDraggedBy10() {
        PageView* v = PageView::create();
        v->setContentSize(Size(60, 40));
        for (int i = 0; i < 3; ++i) v->addPage(Layout::create());
        scene->addChild(v);
        stepFrame(kFrame);
        // The finger goes down at x = 40 and moves to 30, so page 0 starts 10 points left of its
        // rest position.
        touchBegin(40, 20);
        touchMove(30, 20);
        return v;
    }
    // The list starts with its content's top at 40. A downward pull past the top lowers this
    // value, and a bounce back returns it to 40.
    float listTop(ListView* l) { return l->getInnerContainer()->getTopBoundary(); }
    // How far the list's own 10-point drag up (over items that take no
    // touch) moves its content.
    float ownDragOf(ListView* l) {
        const float before = l->getInnerContainer()->getPositionY();
        touchBegin(30, 5, 7);
        touchMove(30, 10, 7);
        touchMove(30, 15, 7);
        const float moved = l->getInnerContainer()->getPositionY() - before;
        touchEnd(30, 15, 7);
        return moved;
    }
    Widget* button(float x, float y) {
        Widget* w = Widget::create();
        w->setIgnoreSize(false);
        w->setContentSize(Size(10, 10));
        w->setAnchorPoint(Vec2());
        w->setPosition(Vec2(x, y));
        w->setTouchEnabled(true);
        w->addClickEventListener([this](Ref*) { ++clicks; });
        return w;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) stepFrame(kFrame);
    }
    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    int clicks = 0;
};

struct Case {
    const char* name;
    std::function<float(TouchGoneTest&)> play;
    float expected;
};

// In the first case the finger drags down 12 points from y = 30 to 18, so the top falls from 40 to
// 28. Touch is then switched off, and after 30 frames the content must have bounced back to 40.
const Case kCases[] = {
    {"AListPulledPastItsTopBouncesBackWhenItsTouchGoesOff",
     [](TouchGoneTest& t) {
         ListView* l = t.list(false);
         t.touchBegin(30, 30);
         t.touchMove(30, 24);
         t.touchMove(30, 18);
         EXPECT_NEAR(t.listTop(l), 28.0f, kPoint) << "pulled 12 points";
         l->setTouchEnabled(false);
         t.frames(30);
         t.touchEnd(30, 18);
         return t.listTop(l);
     },
     40.0f},
    {"APageViewDraggedBetweenPagesSlidesBackWhenItsTouchGoesOff",
     [](TouchGoneTest& t) {
         PageView* v = t.pageViewDraggedBy10();
         t.touchMove(20, 20);
         // The finger has now gone 20 points left of where it came down, so page 0 sits at x =
         // -20. After touch is switched off it must slide back to 0.
         EXPECT_NEAR(v->getPage(0)->getPositionX(), -20.0f, kPoint) << "dragged 20 points";
         v->setTouchEnabled(false);
         t.frames(30);
         t.touchEnd(20, 20);
         return v->getPage(0)->getPositionX();
     },
     0.0f},
    {"AListThatTurnsItsTouchOffAsItIsPulledBouncesBackAndDragsNoFurther",
     [](TouchGoneTest& t) {
         ListView* l = t.list(false);
         t.touchBegin(30, 30);
         t.touchMove(30, 24);
         l->addTouchEventListener([l](Ref*, Widget::TouchEventType type) {
             if (type == Widget::TouchEventType::MOVED) l->setTouchEnabled(false);
         });
         t.touchMove(30, 18);
         // Only the first 6-point move from 30 to 24 pulled the content, so the top is 40 - 6 =
         // 34. The move whose callback turned touch off added nothing.
         EXPECT_NEAR(t.listTop(l), 34.0f, kPoint) << "the move that turned it off drags no further";
         t.frames(30);
         t.touchEnd(30, 18);
         return t.listTop(l);
     },
     40.0f},
    {"APageViewThatTurnsItsTouchOffAsItIsDraggedSlidesBackToItsPage",
     [](TouchGoneTest& t) {
         PageView* v = t.pageViewDraggedBy10();
         v->addTouchEventListener([v](Ref*, Widget::TouchEventType type) {
             if (type == Widget::TouchEventType::MOVED) v->setTouchEnabled(false);
         });
         t.touchMove(20, 20);
         t.frames(30);
         t.touchEnd(20, 20);
         return v->getPage(0)->getPositionX();
     },
     0.0f},
    {"AListHearsTheCancelOfAPressedItemTakenOutAndKept",
     [](TouchGoneTest& t) {
         // The retained item is taken out while pressed. On the lift it must lose its highlight,
         // and the list must be free again for its own 10-point drag.
         ListView* l = t.list(true);
         Widget* item = l->getItem(0);
         item->retain();
         t.touchBegin(30, 30);
         EXPECT_TRUE(item->isHighlighted());
         l->removeChild(item);
         t.touchEnd(30, 30);
         EXPECT_FALSE(item->isHighlighted());
         item->release();
         return t.ownDragOf(l);
     },
     10.0f},
    {"AListHearsTheCancelOfAPressedItemTakenOutAndDestroyed",
     [](TouchGoneTest& t) {
         // Here nothing else holds the item, so removing it frees it mid-press. The list must
         // still be free to drag afterwards.
         ListView* l = t.list(true);
         t.touchBegin(30, 30);
         l->removeChild(l->getItem(0));
         t.touchEnd(30, 30);
         return t.ownDragOf(l);
     },
     10.0f},
    {"APressedItemTakenOutAndBackBeforeTheLiftDoesNotClick",
     [](TouchGoneTest& t) {
         // The item is taken out and appended again, so it is back in the list before the finger
         // lifts. The lift must not count as a click, and the expected figure is zero clicks.
         ListView* l = t.list(true);
         Widget* item = l->getItem(0);
         item->retain();
         t.touchBegin(30, 30);
         l->removeChild(item);
         l->appendItem(item);
         item->release();
         t.stepFrame(kFrame);
         t.touchEnd(30, 30);
         EXPECT_FALSE(item->isHighlighted());
         // The list is free for its own drag, and the item for a new tap.
         EXPECT_NEAR(t.ownDragOf(l), 10.0f, kPoint);
         return static_cast<float>(t.clicks);
     },
     0.0f},
    {"AWidgetWhoseListenerIsTakenAwayMidPressReturnsToNormalAndStaysDeafUntilItsTouchIsTurnedOffAndOn",
     [](TouchGoneTest& t) {
         // The widget's listeners are removed while it is pressed. It is still marked touch
         // enabled, yet a new tap does nothing. Only switching touch off and on again lets the
         // next tap click, for an expected total of one.
         Widget* w = t.button(10, 10);
         t.scene->addChild(w);
         t.touchBegin(15, 15);
         t.dispatcher()->removeEventListenersForTarget(w);
         t.touchEnd(15, 15);
         // Found at the start of the next frame, before it is drawn.
         t.frames(2);
         EXPECT_FALSE(w->isHighlighted());
         EXPECT_TRUE(w->isTouchEnabled());
         t.tap(15, 15);
         EXPECT_EQ(t.clicks, 0) << "a listener someone removed came back";
         w->setTouchEnabled(false);
         w->setTouchEnabled(true);
         t.tap(15, 15);
         return static_cast<float>(t.clicks);
     },
     1.0f},
    {"AListHearsTheCancelOfAnItemWhoseListenerIsTakenAway",
     [](TouchGoneTest& t) {
         ListView* l = t.list(true);
         t.touchBegin(30, 30);
         t.dispatcher()->removeEventListenersForTarget(l->getItem(0));
         t.touchEnd(30, 30);
         t.frames(2);
         return t.ownDragOf(l);
     },
     10.0f},
    {"TurningTouchOffSurvivesAParentThatRemovesTheChildOnItsCancel",
     [](TouchGoneTest& t) {
         // After the frame, the parent holds the child's only reference. Switching touch off
         // mid-press offers the parent a cancel, and the parent removes the child from inside that
         // call. A child count of 0 shows the removal happened and the call came back.
         DropsCancelledChildren* parent = DropsCancelledChildren::create();
         parent->setContentSize(Size(60, 40));
         t.scene->addChild(parent);
         Widget* child = t.button(10, 10);
         parent->addChild(child);
         t.stepFrame(kFrame);  // the autorelease pool lets go of it
         t.touchBegin(15, 15);
         // The parent holds the child's only reference.
         child->setTouchEnabled(false);
         t.touchEnd(15, 15);
         return static_cast<float>(parent->getChildrenCount());
     },
     0.0f},
};

// Lets gtest print a parameter by its case name rather than its raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class TouchGoneCases : public TouchGoneTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TouchGoneCases, EndsTheGestureSoundly) {
    const Case& c = GetParam();
    EXPECT_NEAR(c.play(*this), c.expected, kPoint);
}

// Each test is named after its case. Those names must therefore stay unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Gestures, TouchGoneCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Removing the pressed child offers the parent a cancel, and the parent's response removes the
// same child again. The child must leave exactly once: the count is 0 at once, and the later lift
// gives no click.
TEST_F(TouchGoneTest, APressedChildTakenOutOfALayoutThatDropsItOnItsCancelGoesOnce) {
    // The cancel the child's leaving sets off takes it out again, from
    // inside its own removal.
    DropsCancelledChildren* parent = DropsCancelledChildren::create();
    parent->setContentSize(Size(60, 40));
    scene->addChild(parent);
    Widget* child = button(10, 10);
    parent->addChild(child);
    stepFrame(kFrame);
    touchBegin(15, 15);
    parent->removeChild(child);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    touchEnd(15, 15);
    stepFrame(kFrame);
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
