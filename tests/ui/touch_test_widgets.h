#pragma once

#include <vector>

#include "tessel/ui/layout.h"
#include "tessel/ui/scroll_view.h"

namespace tessel {
namespace test {

// A layout that lets go of a child as soon as the child's touch is
// cancelled, as a user's layout may.
class DropsCancelledChildren : public ui::Layout {
public:
    static DropsCancelledChildren* create() {
        auto* layout = new DropsCancelledChildren();
        layout->init();
        layout->autorelease();
        return layout;
    }
    void interceptChildTouch(int type, ui::Widget* sender, Touch*) override {
        if (type == 3) removeChild(sender);
    }
};

// A scroll view that notes what its children offer it.
class NotingScrollView : public ui::ScrollView {
public:
    static NotingScrollView* create() {
        auto* view = new NotingScrollView();
        view->init();
        view->autorelease();
        return view;
    }
    void interceptChildTouch(int eventType, ui::Widget* sender, Touch* touch) override {
        offered.push_back(eventType);
        ui::ScrollView::interceptChildTouch(eventType, sender, touch);
    }
    std::vector<int> offered;
};

}  // namespace test
}  // namespace tessel
