/*
 * Tests focus moves between widgets: dispatchFocusEvent and the shared focused-widget pointer,
 * then findNextFocus through horizontal and vertical layouts, lists, cycles and the
 * onNextFocusedWidget callback. The fixture registers a FocusRecorder that appends each focus
 * event's (losing, gaining) pair to moves, so tests can check both the result and the events.
 * focus() gives a widget focus and then empties moves, so later checks see only the moves under
 * test. leaf makes 10x10 widgets and layout wraps them in a 10x10 layout of a chosen type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_focus.h"
#include "tessel/core/event_listener.h"
#include "tessel/core/event_listener_ids.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using Direction = Widget::FocusDirection;

// Receives the focus events the widgets dispatch.
class FocusRecorder : public EventListener {
public:
    static FocusRecorder* create(std::function<void(EventFocus*)> callback) {
        auto* recorder = new FocusRecorder();
        // The focus listener id makes the dispatcher deliver focus events here, and the callback
        // casts each event to EventFocus.
        recorder->init(Type::UNKNOWN, kListenerIdFocus,
                       [callback](Event* event) { callback(static_cast<EventFocus*>(event)); });
        recorder->autorelease();
        return recorder;
    }
    // Always available, so the dispatcher never skips it.
    bool checkAvailable() override { return true; }
    FocusRecorder* clone() const override { return nullptr; }
};

class FocusTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Registered with a fixed priority rather than to a node, so it hears focus events from
        // widgets anywhere.
        director()->getEventDispatcher()->addEventListenerWithFixedPriority(
            FocusRecorder::create([this](EventFocus* e) {
                moves.emplace_back(e->getWidgetLoseFocus(), e->getWidgetGetFocus());
            }),
            1);
    }
    static Widget* leaf(float x, float y) {
        Widget* w = Widget::create();
        // Ignore size is turned off so that the 10x10 content size takes effect.
        w->setIgnoreSize(false);
        w->setContentSize(Size(10, 10));
        w->setPosition(Vec2(x, y));
        return w;
    }
    static Layout* layout(Layout::Type type, std::initializer_list<Widget*> children, const Vec2& at = Vec2()) {
        Layout* l = Layout::create();
        l->setLayoutType(type);
        l->setContentSize(Size(10, 10));
        l->setPosition(at);
        for (Widget* child : children) l->addChild(child);
        return l;
    }
    void focus(Widget* w) {
        // nullptr as the losing widget means nothing is unfocused first.
        w->dispatchFocusEvent(nullptr, w);
        moves.clear();
    }

    std::vector<std::pair<Widget*, Widget*>> moves;
};

TEST_F(FocusTest, NewWidgetsHoldNoFocusAndNoneIsFocused) {
    Widget* w = Widget::create();
    EXPECT_FALSE(w->isFocused());
    EXPECT_TRUE(w->isFocusEnabled());
    EXPECT_EQ(Widget::getFocusedWidget(), nullptr);
}

TEST_F(FocusTest, DispatchMovesTheFlagsAndTellsTheListeners) {
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    a->dispatchFocusEvent(a, b);
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(Widget::getFocusedWidget(), b);
    ASSERT_EQ(moves.size(), 1u);
    // a was not focused, so the event reports no losing widget.
    EXPECT_EQ(moves[0], std::make_pair(static_cast<Widget*>(nullptr), b));

    moves.clear();
    // Moving focus from a widget to itself dispatches nothing.
    b->dispatchFocusEvent(b, b);
    EXPECT_TRUE(moves.empty());

    b->dispatchFocusEvent(b, nullptr);
    EXPECT_FALSE(b->isFocused());
    // Losing focus clears b's flag but not the shared pointer, which still holds b.
    EXPECT_EQ(Widget::getFocusedWidget(), b);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(b, static_cast<Widget*>(nullptr)));
}

TEST_F(FocusTest, AHorizontalLayoutStepsAlongItsChildrenAndStopsAtItsEnds) {
    Widget* a = leaf(0, 0);
    Widget* b = leaf(10, 0);
    Widget* c = leaf(20, 0);
    scene->addChild(layout(Layout::Type::HORIZONTAL, {a, b, c}));
    stepFrame();
    focus(b);
    // The children sit at x 0, 10 and 20, so RIGHT from the middle one reaches the last.
    EXPECT_EQ(b->findNextFocus(Direction::RIGHT, b), c);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(b, c));
    EXPECT_TRUE(c->isFocused());
    EXPECT_FALSE(b->isFocused());

    moves.clear();
    // At either end of the row the search returns the start widget and sends no event.
    EXPECT_EQ(c->findNextFocus(Direction::RIGHT, c), c);
    EXPECT_TRUE(moves.empty());

    focus(a);
    EXPECT_EQ(a->findNextFocus(Direction::LEFT, a), a);
    focus(b);
    // A horizontal layout has no neighbour above or below.
    EXPECT_EQ(b->findNextFocus(Direction::UP, b), b);
    EXPECT_EQ(b->findNextFocus(Direction::DOWN, b), b);
    EXPECT_TRUE(moves.empty());
}

TEST_F(FocusTest, CrossingIntoTheNextColumnTakesTheNearestChild) {
    Widget* a = leaf(0, 0);
    Widget* b = leaf(0, 0);
    Widget* c = leaf(0, 0);
    Widget* d = leaf(0, 0);
    Layout* v1 = layout(Layout::Type::VERTICAL, {a, b});
    Layout* v2 = layout(Layout::Type::VERTICAL, {c, d});
    for (Layout* v : {v1, v2}) v->setContentSize(Size(10, 20));
    Layout* h = layout(Layout::Type::HORIZONTAL, {v1, v2});
    h->setContentSize(Size(40, 20));
    scene->addChild(h);
    stepFrame();
    // b and d are at the same height, so d is the nearest in the right-hand column even though c
    // comes first in it.
    ASSERT_FLOAT_EQ(b->convertToWorldSpace(Vec2()).y, d->convertToWorldSpace(Vec2()).y);
    focus(b);
    EXPECT_EQ(b->findNextFocus(Direction::RIGHT, b), d);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(b, d));
    // And back: the column on the left, again the nearest.
    EXPECT_EQ(d->findNextFocus(Direction::LEFT, d), b);
}

TEST_F(FocusTest, AmongEqualDistancesTheEarlierChildWins) {
    Widget* p = leaf(0, 10);
    Widget* q = leaf(20, 10);
    Layout* row = layout(Layout::Type::ABSOLUTE, {p, q});
    Widget* from = leaf(10, 30);
    scene->addChild(row);
    scene->addChild(from);
    // p at (0, 10) and q at (20, 10) are each 10 to the side of from at (10, 30), so the distances
    // are equal and index 0, p, wins for both nearest and farthest.
    EXPECT_EQ(row->indexOfNearestChild(Direction::DOWN, from), 0);
    EXPECT_EQ(row->indexOfFarthestChild(Direction::DOWN, from), 0);
}

TEST_F(FocusTest, DownFromTheLastItemOfAVerticalListGoesToTheFirst) {
    ListView* list = ListView::create();
    list->setContentSize(Size(40, 40));
    std::vector<Widget*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(leaf(0, 0));
        list->appendItem(items.back());
    }
    scene->addChild(list);
    stepFrame();
    focus(items[2]);
    // DOWN from the last item of the list wraps to the first.
    EXPECT_EQ(items[2]->findNextFocus(Direction::DOWN, items[2]), items[0]);
    EXPECT_TRUE(items[0]->isFocused());
    focus(items[0]);
    EXPECT_EQ(items[0]->findNextFocus(Direction::DOWN, items[0]), items[1]);
}

TEST_F(FocusTest, SearchesThatComeAroundInACycleEnd) {
    // A layout whose only child is an empty layout hands the search there
    // and gets it back, again and again.
    Layout* empty = Layout::create();
    Layout* outer = layout(Layout::Type::HORIZONTAL, {empty});
    scene->addChild(outer);
    focus(outer);
    // The search comes back to its start, returns outer, and sends no event.
    EXPECT_EQ(outer->findNextFocus(Direction::RIGHT, outer), outer);
    EXPECT_TRUE(moves.empty());

    // Leaving a list's inner container backwards comes back to it.
    ListView* list = ListView::create();
    list->setContentSize(Size(40, 40));
    Widget* first = leaf(0, 0);
    list->appendItem(first);
    list->appendItem(leaf(0, 0));
    scene->addChild(list);
    stepFrame();
    focus(first);
    // UP from the first item returns that item, which keeps its focus.
    EXPECT_EQ(first->findNextFocus(Direction::UP, first), first);
    EXPECT_TRUE(first->isFocused());
}

TEST_F(FocusTest, TheNextFocusCallbackDecidesFirst) {
    Widget* a = leaf(0, 0);
    Widget* b = leaf(30, 0);
    scene->addChild(a);
    scene->addChild(b);
    focus(a);
    a->onNextFocusedWidget = [b](Widget::FocusDirection) { return b; };
    // The callback's answer is used even though b lies to the right and the direction is UP.
    EXPECT_EQ(a->findNextFocus(Direction::UP, a), b);
    EXPECT_TRUE(b->isFocused());
}

TEST_F(FocusTest, DestroyingTheFocusedWidgetClearsItAndClonesKeepTheFlag) {
    Widget* a = Widget::create();
    a->retain();
    focus(a);
    Widget* copy = a->clone();
    // The copy carries the flag, but the shared pointer still names a.
    EXPECT_TRUE(copy->isFocused());
    EXPECT_EQ(Widget::getFocusedWidget(), a);
    a->release();
    // The release undoes the retain, and clearing the pool drops the reference from create, which
    // destroys a and clears the focused widget.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(Widget::getFocusedWidget(), nullptr);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
