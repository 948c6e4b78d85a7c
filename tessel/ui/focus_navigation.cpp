// Moving focus between widgets in four directions: a plain widget hands the
// search to its parent layout; a vertical or horizontal layout steps through
// its children along its axis and climbs to the enclosing layout at its ends
// and across its axis; a layout the search enters hands focus to the child
// nearest to (or farthest from) the widget that held it; a scroll view hands
// the search to its inner container. Every search ends: a search that comes
// back around too often, or steps over too many widgets that take no focus,
// leaves focus where it was.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_focus.h"
#include "tessel/core/event_listener.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/scroll_view.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace ui {

namespace {

// The single focused widget shared by all widgets; it is set when a widget gains focus and cleared
// only by forgetFocus.
Widget* s_focusedWidget = nullptr;
// Deleted and reset in forgetFocus when the focused widget is forgotten.
FocusNavigationController* s_focusNavigationController = nullptr;

// Searches hand themselves on from layout to layout; past this depth the
// search has come around in a cycle and ends.
constexpr int kMaxFocusSearchDepth = 64;
// Shared by nested searches across layouts; each FocusSearchLevel adds one while it lives.
int s_focusSearchDepth = 0;
// The current argument of the outermost search, which is returned when a search is cut off.
Widget* s_focusSearchOrigin = nullptr;

// Counts one level of a focus search and tells whether it may go on.
class FocusSearchLevel {
public:
    // Only the outermost level records the origin, so inner levels never overwrite it.
    explicit FocusSearchLevel(Widget* current) {
        if (s_focusSearchDepth == 0) s_focusSearchOrigin = current;
        ++s_focusSearchDepth;
    }
    // As a scoped object it lowers the depth on every return path, and the last level out clears
    // the origin for the next search.
    ~FocusSearchLevel() {
        if (--s_focusSearchDepth == 0) s_focusSearchOrigin = nullptr;
    }
    FocusSearchLevel(const FocusSearchLevel&) = delete;
    FocusSearchLevel& operator=(const FocusSearchLevel&) = delete;
    // True from the 65th nested level on, because the depth is counted before the check.
    bool exhausted() const { return s_focusSearchDepth > kMaxFocusSearchDepth; }
    // What an ended search gives: the widget the search started from.
    static Widget* origin() { return s_focusSearchOrigin; }
};

// A distance as it passes through a 32-bit integer: truncated towards zero,
// the ends of the range standing for anything beyond them.
float throughInt32(float value) {
    // NaN becomes 0 and values at or past either end clamp; otherwise 12.9 gives 12 and -3.7 gives
    // -3.
    if (std::isnan(value)) return 0.0f;
    if (value >= 2147483647.0f) return static_cast<float>(INT32_MAX);
    if (value <= -2147483648.0f) return static_cast<float>(INT32_MIN);
    return static_cast<float>(static_cast<int32_t>(value));
}

// Finds the index of node among children by pointer, or -1 when it is not one of them.
long positionOf(const Vector<Node*>& children, Node* node) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children.at(i) == node) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace

// The controller is never made by the widget set itself; when a client has
// one it follows the focused widget.
class FocusNavigationController {
public:
    // Removes the keyboard listener, if there is one, from the current dispatcher.
    ~FocusNavigationController() {
        if (_keyboardListener) {
            if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
                dispatcher->removeEventListener(_keyboardListener);
            }
        }
    }
    void setFocusWidget(Widget* widget) { _firstFocusedWidget = widget; }

private:
    EventListener* _keyboardListener = nullptr;
    Widget* _firstFocusedWidget = nullptr;
};

// Widget

Widget* Widget::getFocusedWidget() { return s_focusedWidget; }

// Forgetting any widget other than the focused one does nothing; forgetting the focused one also
// deletes the controller.
void Widget::forgetFocus(Widget* widget) {
    if (widget != s_focusedWidget) return;
    delete s_focusNavigationController;
    s_focusNavigationController = nullptr;
    s_focusedWidget = nullptr;
}

// Only a widget gaining focus updates s_focusedWidget, so losing focus alone leaves the old
// pointer in place.
void Widget::onFocusChanged(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    if (widgetLoseFocus) widgetLoseFocus->_focused = false;
    if (widgetGetFocus) {
        widgetGetFocus->_focused = true;
        s_focusedWidget = widgetGetFocus;
        if (s_focusNavigationController) s_focusNavigationController->setFocusWidget(widgetGetFocus);
    }
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    // A losing widget that no longer holds focus is swapped for the recorded focused widget; if
    // that is the gaining widget, nothing is sent.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused()) widgetLoseFocus = s_focusedWidget;
    if (widgetLoseFocus == widgetGetFocus) return;
    // The handlers and the listeners may take either widget out and let go
    // of it, or replace a handler while it runs; the search that moved the
    // focus goes on with both.
    const Hold holdLosing(widgetLoseFocus);
    const Hold holdGetting(widgetGetFocus);
    // Order: the gaining widget's handler runs first, then the losing widget's, then an EventFocus
    // goes through the dispatcher.
    if (widgetGetFocus && widgetGetFocus->_focusChangedHandler) {
        const std::function<void(Widget*, Widget*)> handler = widgetGetFocus->_focusChangedHandler;
        handler(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus && widgetLoseFocus->_focusChangedHandler) {
        const std::function<void(Widget*, Widget*)> handler = widgetLoseFocus->_focusChangedHandler;
        handler(widgetLoseFocus, widgetGetFocus);
    }
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) dispatcher->dispatchEvent(&event);
}

// Every search step goes through here so that it is counted; past the depth limit the search
// returns the widget it started from.
Widget* Widget::findNextFocus(FocusDirection direction, Widget* current) {
    FocusSearchLevel level(current);
    if (level.exhausted()) return FocusSearchLevel::origin();
    return findNextFocusAsWidget(direction, current);
}

Widget* Widget::findNextFocusAsWidget(FocusDirection direction, Widget* current) {
    // A non-null answer from the callback wins outright and is announced with this widget as the
    // loser; null falls through to the default search.
    if (onNextFocusedWidget) {
        // The callback may replace itself, or take this widget out and let
        // go of it; the search goes on with both.
        const Hold hold(this);
        const std::function<Widget*(FocusDirection)> decide = onNextFocusedWidget;
        if (Widget* next = decide(direction)) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    // An unfocused widget does not move focus: a plain current is kept and a null current gives
    // null, and only a layout current goes on.
    if (!_focused) {
        if (!current) return nullptr;
        if (!dynamic_cast<Layout*>(current)) return current;
    }
    // A parent layout takes over the search; without one, a layout current searches itself.
    if (auto* parent = dynamic_cast<Layout*>(_parent)) return parent->findNextFocus(direction, current);
    if (!current) return nullptr;
    auto* layout = dynamic_cast<Layout*>(current);
    if (!layout) return current;
    return layout->findNextFocus(direction, current);
}

// Scroll view: its children live in the inner container.

Widget* ScrollView::findNextFocus(FocusDirection direction, Widget* current) {
    FocusSearchLevel level(current);
    if (level.exhausted()) return FocusSearchLevel::origin();
    const Type type = getLayoutType();
    // Only a vertical or horizontal scroll view searches its inner container; other types search
    // as a plain widget.
    if (type == Type::VERTICAL || type == Type::HORIZONTAL) return _innerContainer->findNextFocus(direction, current);
    return findNextFocusAsWidget(direction, current);
}

// Layout

Widget* Layout::findNextFocus(FocusDirection direction, Widget* current) {
    FocusSearchLevel level(current);
    if (level.exhausted()) return FocusSearchLevel::origin();

    // A layout that is being entered, or that holds focus itself, does not step through its
    // children: it either hands focus inward or passes the search up.
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(_parent);
        // The flag is used up here, so a later search through this layout steps normally.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* next = handFocusToChild(direction, current);
            if (!next) return nullptr;
            // A layout result, including this layout when it has no focusable child, means nothing
            // inside took focus, so the parent goes on from here.
            if (dynamic_cast<Layout*>(next) && parent) {
                parent->_isFocusPassing = true;
                return parent->findNextFocus(direction, this);
            }
            return next;
        }
        // A top layout that keeps focus in itself ends the search on itself.
        if (!parent) return this;
        parent->_isFocusPassing = true;
        return parent->findNextFocus(direction, this);
    }

    // Null, or a plain widget that is no longer focused, is returned unchanged.
    if (!current || (!current->isFocused() && !dynamic_cast<Layout*>(current))) return current;
    bool across = false;
    // Along the layout's axis the search steps through children: in a vertical layout DOWN goes
    // forward and UP goes backward. Directions across the axis are handled below.
    switch (getLayoutType()) {
    case Type::VERTICAL:
        if (direction == FocusDirection::DOWN) return focusForward(direction, current);
        if (direction == FocusDirection::UP) return focusBackward(direction, current);
        across = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
        break;
    case Type::HORIZONTAL:
        if (direction == FocusDirection::RIGHT) return focusForward(direction, current);
        if (direction == FocusDirection::LEFT) return focusBackward(direction, current);
        across = direction == FocusDirection::UP || direction == FocusDirection::DOWN;
        break;
    default:
        break;
    }
    // Any other layout type keeps focus where it is.
    if (!across) return current;
    // At the outer edge of every container, with no looping ancestor on this axis, focus stays;
    // otherwise the parent search goes on from this layout.
    if (isAtEdgeOfContainers(this, direction) && !hasLoopingAncestor(current, direction)) return current;
    return findNextFocusAsWidget(direction, this);
}

Widget* Layout::handFocusToChild(FocusDirection direction, Widget* current) {
    // A layout with no focusable direct child returns itself, which its caller treats as nothing
    // found.
    if (!hasFocusableChild()) return this;
    Widget* focused = getFocusedWidget();
    // With a widget focused, this replaces onPassFocusToChild with the nearest or farthest picker.
    // Without one, any earlier callback stays, and with no callback index 0 is used.
    chooseChildSearch(direction, focused);
    int index = 0;
    if (onPassFocusToChild) {
        // As the next-focus callback: a copy, and this layout held.
        const Hold hold(this);
        const std::function<int(FocusDirection, Widget*)> pick = onPassFocusToChild;
        index = pick(direction, focused);
    }
    // The index is only a starting point: the first widget child at or after it is taken, wrapping
    // round, whether or not it takes focus.
    Widget* next = childWidgetFrom(index);
    if (!next) return this;
    return enterOrFocus(direction, current, next);
}

Widget* Layout::enterOrFocus(FocusDirection direction, Widget* current, Widget* next) {
    // A layout child is entered as if it held focus, so its own search hands focus further in.
    if (auto* layout = dynamic_cast<Layout*>(next)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocus(direction, layout);
    }
    // A leaf gets focus at once and the change is announced.
    dispatchFocusEvent(current, next);
    return next;
}

// Picks the nearest or farthest child by comparing the focused widget's centre with that of this
// layout's first leaf. Moving LEFT from x 300 to a leaf at x 100 picks the nearest child; moving
// LEFT from x 100 to a leaf at x 300 picks the farthest.
void Layout::chooseChildSearch(FocusDirection direction, Widget* focused) {
    if (!focused) return;
    const Vec2 from = worldCenterOf(focused);
    Widget* leaf = firstLeafWidget();
    // Without a leaf widget the layout's own centre stands for its children.
    const Vec2 to = worldCenterOf(leaf ? leaf : this);
    bool nearest = true;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = from.x > to.x;
        break;
    case FocusDirection::RIGHT:
        nearest = !(from.x > to.x);
        break;
    case FocusDirection::UP:
        nearest = from.y < to.y;
        break;
    case FocusDirection::DOWN:
        nearest = from.y > to.y;
        break;
    // Any other direction leaves the current callback in place.
    default:
        return;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return indexOfNearestChild(d, w); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return indexOfFarthestChild(d, w); };
    }
}

float Layout::distanceBetween(Widget* a, Widget* b) { return (worldCenterOf(a) - worldCenterOf(b)).length(); }

int Layout::indexOfNearestChild(FocusDirection direction, Widget* focused) {
    // With nothing focused outside this layout, the first focusable child is taken; a direction
    // outside the four gives index 0.
    if (!focused || focused == this) return indexOfFirstFocusableChild();
    if (static_cast<int>(direction) > 3 || static_cast<int>(direction) < 0) return 0;
    const Vector<Node*>& children = getChildren();
    int best = 0;
    float distance = FLT_MAX;
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(children.at(i));
        if (!widget || !widget->isFocusEnabled()) continue;
        auto* layout = dynamic_cast<Layout*>(widget);
        // A child layout is measured by its closest focusable descendant and a leaf by its own
        // centre. The strict comparison keeps the earlier child on a tie, and with no focusable
        // child the result stays 0.
        const float d = layout ? layout->nearestFocusDistance(focused) : distanceBetween(widget, focused);
        if (d < distance) {
            best = static_cast<int>(i);
            distance = d;
        }
    }
    return best;
}

// Mirror of indexOfNearestChild that keeps the largest distance instead.
int Layout::indexOfFarthestChild(FocusDirection direction, Widget* focused) {
    if (!focused || focused == this) return indexOfFirstFocusableChild();
    if (static_cast<int>(direction) > 3 || static_cast<int>(direction) < 0) return 0;
    const Vector<Node*>& children = getChildren();
    int best = 0;
    float distance = -FLT_MAX;
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(children.at(i));
        if (!widget || !widget->isFocusEnabled()) continue;
        auto* layout = dynamic_cast<Layout*>(widget);
        const float d = layout ? layout->farthestFocusDistance(focused) : distanceBetween(widget, focused);
        if (d > distance) {
            best = static_cast<int>(i);
            distance = d;
        }
    }
    return best;
}

// Falls back to 0 when no direct child is a focusable widget.
int Layout::indexOfFirstFocusableChild() {
    for (std::size_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget && widget->isFocusEnabled()) return static_cast<int>(i);
    }
    return 0;
}

// Recurses into nested layouts whether or not they take focus themselves; with nothing to measure,
// the result stays FLT_MAX.
float Layout::nearestFocusDistance(Widget* focused) {
    float distance = FLT_MAX;
    for (Node* child : _children) {
        float d;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            d = layout->nearestFocusDistance(focused);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->isFocusEnabled()) {
            d = distanceBetween(widget, focused);
        } else {
            continue;
        }
        // Each distance is truncated, so a nested leaf at 12.9 counts as 12 when compared in
        // indexOfNearestChild with a direct leaf's unrounded 12.5.
        d = throughInt32(d);
        if (d < distance) distance = d;
    }
    return distance;
}

// Mirror of nearestFocusDistance; with nothing to measure, the result stays -FLT_MAX.
float Layout::farthestFocusDistance(Widget* focused) {
    float distance = -FLT_MAX;
    for (Node* child : _children) {
        float d;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            d = layout->farthestFocusDistance(focused);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->isFocusEnabled()) {
            d = distanceBetween(widget, focused);
        } else {
            continue;
        }
        d = throughInt32(d);
        if (d > distance) distance = d;
    }
    return distance;
}

// A layout's centre is taken from the size its children add up to rather than its own content
// size, measured from its local origin.
Vec2 Layout::worldCenterOf(Widget* widget) {
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->summedChildSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

// Nested layouts add their own summed sizes, and leaves add their content size plus half their
// margins on each axis.
Size Layout::summedChildSize() {
    Size total;
    int leaves = 0;
    for (Node* child : getChildren()) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size s = layout->summedChildSize();
            total.width += s.width;
            total.height += s.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            // A widget without layout parameters has no margin.
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) margin = parameter->getMargin();
            const Size& s = widget->getContentSize();
            total.width += s.width + (margin.left + margin.right) / 2.0f;
            total.height += s.height + (margin.top + margin.bottom) / 2.0f;
            ++leaves;
        }
    }
    // Along the axis the leaves add up; across it one leaf's share counts.
    // Without leaves there is nothing to share out.
    if (leaves == 0) return total;
    // A vertical layout with leaves 100x20 and 80x30 sums to 180x50 and keeps one share of the
    // width, 180 - 1*(180/2) = 90, giving 90x50. Nested layouts are in the total but not in the
    // count.
    const float n = static_cast<float>(leaves);
    switch (getLayoutType()) {
    case Type::VERTICAL:
        total.width -= (n - 1.0f) * (total.width / n);
        break;
    case Type::HORIZONTAL:
        total.height -= (n - 1.0f) * (total.height / n);
        break;
    default:
        break;
    }
    return total;
}

// Scans from index to the end, then wraps round from 0, skipping non-widget nodes: children
// [sprite, W1, W2] with index 3 give W1. It returns null only when no child is a widget.
Widget* Layout::childWidgetFrom(int index) {
    const std::size_t count = _children.size();
    const std::size_t start = index < 0 ? 0 : static_cast<std::size_t>(index);
    for (std::size_t i = start; i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) return widget;
    }
    for (std::size_t i = 0; i < start && i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) return widget;
    }
    return nullptr;
}

// Searches depth-first; a nested layout without a leaf is passed over rather than ending the
// search.
Widget* Layout::firstLeafWidget() {
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* leaf = layout->firstLeafWidget()) return leaf;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Looks at direct children only, so a nested layout counts when it takes focus itself, whatever
// its children.
bool Layout::hasFocusableChild() {
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return true;
    }
    return false;
}

// Walks up while the widget sits at the end its parent's axis points to, and a direction across a
// parent's axis passes that level. It returns true at the first non-layout parent, and false at a
// widget away from the end or at a parent of another type.
bool Layout::isAtEdgeOfContainers(Widget* widget, FocusDirection direction) {
    for (Widget* w = widget; w;) {
        auto* parent = dynamic_cast<Layout*>(w->getParent());
        if (!parent) return true;
        const Vector<Node*>& children = parent->getChildren();
        // A widget that is not found gives -1, which counts as away from either end.
        const long index = positionOf(children, w);
        const long last = static_cast<long>(children.size()) - 1;
        switch (parent->getLayoutType()) {
        case Type::HORIZONTAL:
            if (direction == FocusDirection::LEFT && index != 0) return false;
            if (direction == FocusDirection::RIGHT && index != last) return false;
            if (static_cast<int>(direction) > 3 || static_cast<int>(direction) < 0) return false;
            break;
        case Type::VERTICAL:
            if (direction == FocusDirection::UP && index != 0) return false;
            if (direction == FocusDirection::DOWN && index != last) return false;
            if (static_cast<int>(direction) > 3 || static_cast<int>(direction) < 0) return false;
            break;
        default:
            return false;
        }
        w = parent;
    }
    return true;
}

// Looks up through the layouts: the first looping one on the direction's axis gives true, a
// looping one that is neither vertical nor horizontal gives false, and all others are passed over.
bool Layout::hasLoopingAncestor(Widget* widget, FocusDirection direction) {
    for (auto* parent = dynamic_cast<Layout*>(widget->getParent()); parent;
         parent = dynamic_cast<Layout*>(parent->getParent())) {
        if (!parent->_loopFocus) continue;
        switch (parent->getLayoutType()) {
        case Type::VERTICAL:
            if (direction == FocusDirection::UP || direction == FocusDirection::DOWN) return true;
            break;
        case Type::HORIZONTAL:
            if (direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT) return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

// Handles stepping past either end: forward passes wrapIndex 0 and backward the last index.
// Setting *passOver along with *next tells the caller to keep stepping from that unfocusable
// child.
Widget* Layout::afterLastChild(FocusDirection direction, Widget* current, bool* passOver, Widget** next,
                               int wrapIndex) {
    *passOver = false;
    *next = nullptr;
    if (_loopFocus) {
        // A looping layout with nothing focusable keeps a layout current, or else falls back to
        // the focused widget.
        if (!hasFocusableChild()) return dynamic_cast<Layout*>(current) ? current : getFocusedWidget();
        *next = childWidgetFrom(wrapIndex);
        if (!*next) return current;
        if (!(*next)->isFocusEnabled()) {
            *passOver = true;
            return nullptr;
        }
        return enterOrFocus(direction, current, *next);
    }
    // When not looping, focus stays at the edge of every container unless a looping ancestor on
    // this axis exists; otherwise the parent's search goes on from this layout.
    if (isAtEdgeOfContainers(current, direction) && !hasLoopingAncestor(this, direction)) {
        return dynamic_cast<Layout*>(current) ? current : getFocusedWidget();
    }
    return findNextFocusAsWidget(direction, this);
}

// Steps to the sibling after from, entering or focusing it if it takes focus, and otherwise
// stepping on from it. With children [A, B, C], current A and B unfocusable, step one passes B and
// step two focuses C.
Widget* Layout::focusForward(FocusDirection direction, Widget* current) {
    Widget* from = current;
    // Each child can be passed over once; more means every child was.
    for (std::size_t steps = 0; steps <= _children.size(); ++steps) {
        const long index = positionOf(_children, from) + 1;
        Widget* next = nullptr;
        if (index < static_cast<long>(_children.size())) {
            next = childWidgetFrom(static_cast<int>(index));
            // Happens only when no child is a widget.
            if (!next) return from;
            if (next->isFocusEnabled()) return enterOrFocus(direction, from, next);
        } else {
            bool passOver = false;
            Widget* result = afterLastChild(direction, from, &passOver, &next, 0);
            if (!passOver) return result;
        }
        from = next;
    }
    // Reached only when every step passed over a child; focus stays on current.
    return current;
}

// Works like focusForward towards index 0; at the first child, or with a from not among the
// children, it wraps to the last index.
Widget* Layout::focusBackward(FocusDirection direction, Widget* current) {
    Widget* from = current;
    for (std::size_t steps = 0; steps <= _children.size(); ++steps) {
        const long index = positionOf(_children, from);
        Widget* next = nullptr;
        if (index >= 1) {
            next = childWidgetFrom(static_cast<int>(index - 1));
            if (!next) return from;
            if (next->isFocusEnabled()) return enterOrFocus(direction, from, next);
        } else {
            bool passOver = false;
            Widget* result =
                afterLastChild(direction, from, &passOver, &next, static_cast<int>(_children.size()) - 1);
            if (!passOver) return result;
        }
        from = next;
    }
    return current;
}

}  // namespace ui
}  // namespace tessel
