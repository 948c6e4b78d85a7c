// A widget that turns its own touch off as it is pressed: a button that
// works once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/ui/scroll_view.h"
#include "tessel/ui/widget.h"
#include "touch_test_widgets.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::NotingScrollView;

using ::testing::ElementsAre;
using Type = Widget::TouchEventType;

class PressOnceTest : public test::UiTest {
protected:
    // A 10 x 10 button at (10, y) that turns its touch off when pressed.
    Widget* pressOnce(float y) {
        Widget* button = Widget::create();
        button->setIgnoreSize(false);
        button->setContentSize(Size(10, 10));
        button->setAnchorPoint(Vec2());
        button->setPosition(Vec2(10, y));
        button->setTouchEnabled(true);
        button->addTouchEventListener([this, button](Ref*, Type type) {
            static const char* kNames[] = {"began", "moved", "ended", "cancelled"};
            seen.push_back(kNames[static_cast<int>(type)]);
            if (type == Type::BEGAN) button->setTouchEnabled(false);
        });
        button->addClickEventListener([this](Ref*) { seen.push_back("click"); });
        return button;
    }

    std::vector<std::string> seen;
};

TEST_F(PressOnceTest, AButtonTurningItsTouchOffAsItIsPressedIsBackToNormalWithNoClick) {
    for (const bool inScrollView : {false, true}) {
        SCOPED_TRACE(inScrollView ? "inside a scroll view" : "alone");
        scene->removeAllChildren();
        seen.clear();
        // At (10, 10) in the world either way: the scroll view's content
        // starts 30 points below its top.
        Widget* button = pressOnce(inScrollView ? 40.0f : 10.0f);
        NotingScrollView* view = nullptr;
        if (inScrollView) {
            view = NotingScrollView::create();
            view->setDirection(ScrollView::Direction::VERTICAL);
            view->setContentSize(Size(40, 30));
            view->setInnerContainerSize(Size(40, 60));
            view->addChild(button);
            scene->addChild(view);
        } else {
            scene->addChild(button);
        }
        stepFrame();

        touchBegin(15, 15);
        EXPECT_FALSE(button->isTouchEnabled());
        EXPECT_FALSE(button->isHighlighted()) << "left pressed";
        touchMove(16, 16);
        touchEnd(16, 16);
        stepFrame();
        EXPECT_FALSE(button->isHighlighted()) << "left pressed";
        EXPECT_THAT(seen, ElementsAre("began"));
        if (view) {
            // Every began it heard of came to an end.
            ASSERT_FALSE(view->offered.empty());
            EXPECT_EQ(view->offered.front(), 0);
            EXPECT_EQ(view->offered.back(), 3) << "the view still thinks the touch began";
        }

        // Pressed again, it is not touchable and stays as it is.
        seen.clear();
        touchBegin(15, 15);
        touchEnd(15, 15);
        EXPECT_TRUE(seen.empty());
        EXPECT_FALSE(button->isHighlighted());
    }
}

}  // namespace
}  // namespace ui
}  // namespace tessel
