#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tessel/ui/scroll_view.h"

namespace tessel {
namespace ui {

// A scroll view whose items stand one after the other, vertically or
// horizontally, with one gravity across the list and one gap between
// neighbours. The items' parameters and the container's length are
// recomputed once, at the next layout after a change. Tells which item a
// touch began or ended on.
class ListView : public ScrollView {
public:
    enum class Gravity : int {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5
    };
    enum class EventType : int { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();

    ~ListView() override;

    std::string getDescription() const override { return "ListView"; }

    void appendItem(Widget* item);
    // Null outside the items.
    Widget* getItem(int64_t index) const;
    const Vector<Widget*>& getItems() const { return _items; }
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemMargin(float margin);
    float getItemMargin() const { return _itemsMargin; }
    using ScrollView::addEventListener;
    void addEventListener(const EventCallback& callback) { _listViewEventCallback = callback; }
    // The item the last began or ended touch belonged to; -1 when that
    // widget was not an item.
    int64_t getSelectedIndex() const { return _curSelectedIndex; }
    bool isRefreshPending() const { return _refreshViewDirty; }

    void refreshView();
    void updateInnerContainerSize();

    // Values above 3 are ignored.
    void setDirection(Direction direction) override;

    using ScrollView::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void interceptChildTouch(int eventType, Widget* sender, Touch* touch) override;
    void relayoutNow() override;
    void doLayout() override;
    bool init() override;

protected:
    ListView();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void cloneChildren(Widget* model) override;

    void adjustItemLayoutParameter(Widget* item);
    void selectedItemEvent(int touchType);

    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0.0f;
    int64_t _curSelectedIndex = 0;
    bool _refreshViewDirty = true;
    HeldCallback<void(Ref*, EventType)> _listViewEventCallback;
};

}  // namespace ui
}  // namespace tessel
