/*
 * Keeps a scroll view's widget children in a separate item list, in the order they were added, and
 * turns the list's gravity, gap and direction into linear layout parameters on those items.
 * Setters and size changes only raise _refreshViewDirty. doLayout or relayoutNow then run
 * refreshView once, which renumbers z-orders, rewrites each item's gravity and margin, and
 * recomputes the inner container's length. Touches the scroll view intercepts from descendants are
 * traced up to the item directly under the inner container, which records the selected index and
 * notifies the listeners.
 */
#include "tessel/ui/list_view.h"

#include <new>

namespace tessel {
namespace ui {

ListView* ListView::create() {
    auto* list = new (std::nothrow) ListView();
    if (list && list->init()) {
        list->autorelease();
        return list;
    }
    delete list;
    return nullptr;
}

ListView::ListView() { setTouchEnabled(true); }

ListView::~ListView() {
    _listViewEventCallback = nullptr;
    _items.clear();
}

bool ListView::init() {
    if (!ScrollView::init()) return false;
    setLayoutType(Type::VERTICAL);
    return true;
}

// Items

void ListView::appendItem(Widget* item) {
    if (!item) return;
    adjustItemLayoutParameter(item);
    addChild(item);
    // The parameter set above may use a provisional index; the dirty flag makes the next layout
    // recompute every item's margin from its final position.
    _refreshViewDirty = true;
}

Widget* ListView::getItem(int64_t index) const {
    // The check is done in signed 64-bit, so a negative index returns null instead of wrapping to
    // a huge unsigned one.
    if (index < 0 || index >= static_cast<int64_t>(_items.size())) return nullptr;
    return _items.at(static_cast<std::size_t>(index));
}

void ListView::setGravity(Gravity gravity) {
    if (_gravity == gravity) return;
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemMargin(float margin) {
    if (_itemsMargin == margin) return;
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::setDirection(Direction direction) {
    const int value = static_cast<int>(direction);
    // Values outside 0..3 return before anything changes. Only VERTICAL and HORIZONTAL switch the
    // layout type; the other two are passed to the scroll view with the layout type as it was.
    if (value < 0 || value > 3) return;
    if (direction == Direction::VERTICAL) setLayoutType(Type::VERTICAL);
    if (direction == Direction::HORIZONTAL) setLayoutType(Type::HORIZONTAL);
    ScrollView::setDirection(direction);
}

void ListView::adjustItemLayoutParameter(Widget* item) {
    // Any other kind of parameter is replaced by a linear one.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    // An existing linear parameter is edited in place. A new one is attached only at the end,
    // after its fields are set.
    const bool created = parameter == nullptr;
    if (created) parameter = LinearLayoutParameter::create();
    const long index = _items.getIndex(item);
    using LinearGravity = LinearLayoutParameter::LinearGravity;
    switch (_direction) {
    case Direction::VERTICAL:
        // A gravity that does not fit the direction, such as TOP in a vertical list, leaves the
        // parameter's gravity unchanged.
        switch (_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(LinearGravity::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(LinearGravity::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(LinearGravity::CENTER_HORIZONTAL);
            break;
        default:
            break;
        }
        // The gap goes before every item but the first. With a margin of 8, item 0 gets no margin
        // and items 1 and 2 each get a top margin of 8; a horizontal list puts the same gap on the
        // left instead.
        parameter->setMargin(index == 0 ? Margin() : Margin(0.0f, _itemsMargin, 0.0f, 0.0f));
        break;
    case Direction::HORIZONTAL:
        switch (_gravity) {
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(LinearGravity::CENTER_VERTICAL);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(LinearGravity::BOTTOM);
            break;
        case Gravity::TOP:
            parameter->setGravity(LinearGravity::TOP);
            break;
        default:
            break;
        }
        parameter->setMargin(index == 0 ? Margin() : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f));
        break;
    // For other directions neither gravity nor margin is touched, but a newly created parameter is
    // still attached.
    default:
        break;
    }
    if (created) item->setLayoutParameter(parameter);
}

void ListView::refreshView() {
    for (std::size_t i = 0; i < _items.size(); ++i) {
        Widget* item = _items.at(i);
        // The z-order follows the item index, so later items draw above earlier ones.
        item->setLocalZOrder(static_cast<int>(i));
        adjustItemLayoutParameter(item);
    }
    updateInnerContainerSize();
}

void ListView::updateInnerContainerSize() {
    const std::size_t count = _items.size();
    // The length is the items' sizes along the axis plus one gap between each pair of neighbours.
    // Three items 40 high with a margin of 10 give 3*40 + 2*10 = 140. The count test keeps count -
    // 1 from wrapping when the list is empty. The cross axis keeps the list's own size, and other
    // directions leave the container as it is.
    const float gaps = count > 0 ? _itemsMargin * static_cast<float>(count - 1) : 0.0f;
    float length = gaps;
    switch (_direction) {
    case Direction::VERTICAL:
        for (Widget* item : _items) length += item->getContentSize().height;
        setInnerContainerSize(Size(_contentSize.width, length));
        break;
    case Direction::HORIZONTAL:
        for (Widget* item : _items) length += item->getContentSize().width;
        setInnerContainerSize(Size(length, _contentSize.height));
        break;
    default:
        break;
    }
}

// Lazy refresh

void ListView::doLayout() {
    Layout::doLayout();
    // Clearing the flag after the refresh means a burst of changes costs one refresh at the next
    // layout.
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
}

void ListView::relayoutNow() {
    // Pending parameter changes are applied before the inner container lays out, so it places the
    // items with the new values.
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
    _innerContainer->relayoutNow();
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    // The inner container's cross-axis size follows the list's own size, so it has to be
    // recomputed.
    _refreshViewDirty = true;
}

// Children

void ListView::addChild(Node* child) {
    if (!child) return;
    // Every overload funnels into the name or tag version. Those add the child to the scroll view
    // first and then append it to the items only if it is a Widget; any other node becomes a child
    // but never an item.
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
    ScrollView::addChild(child, localZOrder, tag);
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.pushBack(widget);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.pushBack(widget);
}

void ListView::removeChild(Node* child, bool cleanup) {
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.eraseObject(widget);
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    // The item list is emptied after the scroll view has removed the children it mirrors.
    _items.clear();
}

// Selection

void ListView::interceptChildTouch(int eventType, Widget* sender, Touch* touch) {
    ScrollView::interceptChildTouch(eventType, sender, touch);
    // Move events (type 1) stop here after the scroll view has handled them. All other types pick
    // the selection, and selectedItemEvent reports type 0 as START and every other type as END.
    if (eventType == 1) return;
    // The walk climbs from the sender to the ancestor sitting directly in the inner container and
    // takes that widget's item index. It stops at a non-widget parent, and if no such ancestor
    // exists the selected index keeps its previous value.
    for (Widget* widget = sender; widget; widget = dynamic_cast<Widget*>(widget->getParent())) {
        if (widget->getParent() == _innerContainer) {
            _curSelectedIndex = _items.getIndex(widget);
            break;
        }
    }
    if (sender->isHighlighted()) selectedItemEvent(eventType);
}

void ListView::selectedItemEvent(int touchType) {
    const EventType type = touchType == 0 ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
    // Holding a reference keeps the list alive even if a callback removes it from the scene.
    retain();
    if (_listViewEventCallback) _listViewEventCallback(this, type);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(type));
    release();
}

// Cloning

Widget* ListView::createCloneInstance() { return ListView::create(); }

void ListView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    // A model of another class copies nothing, not even the scroll view's properties.
    if (!model) return;
    ScrollView::copySpecialProperties(widget);
    setItemMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    // Only the list callback is carried over; the editor callback is left as it was.
    _listViewEventCallback = model->_listViewEventCallback;
}

void ListView::cloneChildren(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) return;
    // Clones that fail are skipped. Each copy goes through addChild, so it becomes both a child
    // and an item.
    for (Widget* item : model->_items) {
        Widget* copy = item->clone();
        if (!copy) continue;
        adjustItemLayoutParameter(copy);
        addChild(copy);
        _refreshViewDirty = true;
    }
}

}  // namespace ui
}  // namespace tessel
