/*
 * Tests ListView. Widgets added through appendItem are stacked in an inner container, and the list
 * derives the container's size and each item's margin and gravity from its own settings. Most
 * tests call relayoutNow and check sizes and positions. The tests driven by ListViewSelectionTest
 * send touches and record the event codes the list's listener receives. Frame tests check that
 * items are clipped to the list and follow scrolling. Items also refresh lazily, on the next
 * visit, and are carried over by clones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tessel/ui/button.h"
#include "tessel/ui/layout_parameter.h"
#include "tessel/ui/list_view.h"
#include "support/frame_capture.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAre;
using LinearGravity = LinearLayoutParameter::LinearGravity;

class ListViewTest : public test::UiTest {
protected:
    static Widget* item(float w, float h) {
        Widget* widget = Widget::create();
        widget->setIgnoreSize(false);
        widget->setContentSize(Size(w, h));
        return widget;
    }
    // dynamic_cast gives null if the item's parameter is not a linear one.
    static LinearLayoutParameter* parameterOf(Widget* widget) {
        return dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter());
    }
};

TEST_F(ListViewTest, ANewListIsVerticalWithGravityCentreVertical) {
    ListView* list = ListView::create();
    EXPECT_EQ(list->getDescription(), "ListView");
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_VERTICAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::VERTICAL);
    list->setDirection(ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getInnerContainer()->getLayoutType(), Layout::Type::VERTICAL);
    list->setDirection(ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getInnerContainer()->getLayoutType(), Layout::Type::HORIZONTAL);
    // An unknown direction is ignored: the list stays horizontal and so does its inner container.
    list->setDirection(static_cast<ScrollView::Direction>(7));
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getInnerContainer()->getLayoutType(), Layout::Type::HORIZONTAL);
}

TEST_F(ListViewTest, ItemsStandOneAfterTheOtherWithTheGapBetweenThem) {
    ListView* list = ListView::create();
    list->setContentSize(Size(60, 100));
    list->setItemMargin(10);
    Widget* a = item(20, 40);
    Widget* b = item(20, 50);
    Widget* c = item(20, 60);
    for (Widget* w : {a, b, c}) list->appendItem(w);
    list->relayoutNow();
    // Heights 40 + 50 + 60 plus two gaps of 10 make 170. The width stays the view's 60, and only
    // the items after the first get the gap as a top margin.
    EXPECT_EQ(list->getInnerContainerSize(), Size(60, 170));
    EXPECT_EQ(parameterOf(a)->getMargin(), Margin());
    EXPECT_EQ(parameterOf(b)->getMargin(), Margin(0, 10, 0, 0));
    EXPECT_EQ(parameterOf(c)->getMargin(), Margin(0, 10, 0, 0));
    // Placed top down by their anchors (the middle): 170 - 20, 170 - 40 - 10 - 25, ...
    EXPECT_FLOAT_EQ(a->getPositionY(), 150.0f);
    EXPECT_FLOAT_EQ(b->getPositionY(), 95.0f);
    // 95 - 25 - 10 - 30 = 30. Each item is placed below the previous one's bottom and its own gap,
    // at its middle.
    EXPECT_FLOAT_EQ(c->getPositionY(), 30.0f);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    // Local z order follows each item's index: 0, 1, 2.
    EXPECT_EQ(c->getLocalZOrder(), 2);
}

TEST_F(ListViewTest, HorizontalListsUseTheLeftMarginAndTheirHeight) {
    ListView* list = ListView::create();
    list->setDirection(ScrollView::Direction::HORIZONTAL);
    list->setContentSize(Size(50, 30));
    list->setItemMargin(4);
    list->setGravity(ListView::Gravity::BOTTOM);
    Widget* a = item(30, 10);
    Widget* b = item(40, 10);
    list->appendItem(a);
    list->appendItem(b);
    list->relayoutNow();
    // Horizontal: 30 + 40 + the gap 4 = 74 wide, and the height stays the view's 30. The gap
    // becomes b's left margin.
    EXPECT_EQ(list->getInnerContainerSize(), Size(74, 30));
    EXPECT_EQ(parameterOf(b)->getMargin(), Margin(4, 0, 0, 0));
    EXPECT_EQ(parameterOf(b)->getGravity(), LinearGravity::BOTTOM);
}

TEST_F(ListViewTest, AnEmptyListGetsTheViewSizeWhateverTheMargin) {
    ListView* list = ListView::create();
    list->setContentSize(Size(60, 100));
    list->setItemMargin(25);
    list->relayoutNow();
    // With no items there is no gap to add, so the inner container keeps the view's 60 x 100.
    EXPECT_EQ(list->getInnerContainerSize(), Size(60, 100));
}

TEST_F(ListViewTest, GravityDecidesTheItemsPlaceAcrossTheList) {
    ListView* list = ListView::create();
    list->setContentSize(Size(60, 100));
    Widget* a = item(20, 10);
    list->appendItem(a);
    list->relayoutNow();
    // Centre vertical means nothing to a vertical list: placed by its anchor.
    EXPECT_EQ(parameterOf(a)->getGravity(), LinearGravity::NONE);
    // With gravity NONE the middle anchor leaves the 20-wide item at x 10. Centred gives 60 / 2 =
    // 30, and right gives 60 - 10 = 50.
    EXPECT_FLOAT_EQ(a->getPositionX(), 10.0f);
    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    list->relayoutNow();
    EXPECT_EQ(parameterOf(a)->getGravity(), LinearGravity::CENTER_HORIZONTAL);
    EXPECT_FLOAT_EQ(a->getPositionX(), 30.0f);
    list->setGravity(ListView::Gravity::RIGHT);
    list->relayoutNow();
    EXPECT_FLOAT_EQ(a->getPositionX(), 50.0f);
}

TEST_F(ListViewTest, SettingTheCurrentGravityOrMarginSchedulesNoRefresh) {
    ListView* list = ListView::create();
    list->relayoutNow();
    // relayoutNow clears any pending refresh.
    ASSERT_FALSE(list->isRefreshPending());
    list->setGravity(ListView::Gravity::CENTER_VERTICAL);
    list->setItemMargin(0);
    // Setting the gravity and margin to their current values leaves nothing pending; only a real
    // change, such as the margin becoming 1, does.
    EXPECT_FALSE(list->isRefreshPending());
    list->setItemMargin(1);
    EXPECT_TRUE(list->isRefreshPending());
}

TEST_F(ListViewTest, ManyChangesRefreshOnceAtTheNextVisit) {
    ListView* list = ListView::create();
    list->setContentSize(Size(60, 40));
    scene->addChild(list);
    for (int i = 0; i < 5; ++i) list->appendItem(item(20, 30));
    EXPECT_TRUE(list->isRefreshPending());
    // Five appends only mark a refresh. The inner container keeps the view's size until the next
    // visit.
    EXPECT_EQ(list->getInnerContainerSize(), Size(60, 40));
    stepFrame();
    EXPECT_FALSE(list->isRefreshPending());
    // After the visit: 5 items x 30, with margin 0, make 150.
    EXPECT_EQ(list->getInnerContainerSize(), Size(60, 150));
}

TEST_F(ListViewTest, ItemsOutsideTheListAreNullAndRemovedItemsLeaveIt) {
    ListView* list = ListView::create();
    Widget* a = item(10, 10);
    Widget* b = item(10, 10);
    list->appendItem(a);
    list->appendItem(b);
    // A child that is not a widget is not counted as an item.
    list->addChild(Node::create());  // not a widget: no item
    EXPECT_EQ(list->getItems().size(), 2u);
    EXPECT_EQ(list->getItem(-1), nullptr);
    EXPECT_EQ(list->getItem(2), nullptr);
    list->removeChild(a);
    // Removing a shifts b down to index 0.
    EXPECT_EQ(list->getItem(0), b);
    list->removeAllChildren();
    EXPECT_EQ(list->getItem(0), nullptr);
    EXPECT_EQ(list->getChildrenCount(), 0u);
}

class ListViewSelectionTest : public ListViewTest {
protected:
    void SetUp() override {
        ListViewTest::SetUp();
        // A 40 x 10 red texture serves as the face of each button.
        test::makeSolidTexture("/ui-test/item.png", 40, 10, test::Rgba{255, 0, 0, 255});
        list = ListView::create();
        list->setContentSize(Size(64, 48));
        list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
        list->setItemMargin(2);
        for (int i = 0; i < 6; ++i) list->appendItem(Button::create("/ui-test/item.png"));
        // Six buttons, a gap of 2 and the plain widget give an inner container 7 x 10 + 6 x 2 = 82
        // high in a 48-high view. The view starts at the top of the list.
        list->appendItem(item(40, 10));  // not touch-enabled
        // Event types are stored as ints. The tests expect 0 when a touch starts on an item and 1
        // when a tap ends there.
        list->addEventListener([this](Ref*, ListView::EventType type) { codes.push_back(static_cast<int>(type)); });
        scene->addChild(list);
        stepFrame();
    }
    ListView* list = nullptr;
    std::vector<int> codes;
};

TEST_F(ListViewSelectionTest, ATapOnAnItemSelectsIt) {
    // Item 1 spans 26..36 from the bottom of the 48-high view.
    touchBegin(32, 30);
    EXPECT_THAT(codes, ElementsAre(0));
    touchEnd(32, 30);
    EXPECT_THAT(codes, ElementsAre(0, 1));
    EXPECT_EQ(list->getSelectedIndex(), 1);
}

TEST_F(ListViewSelectionTest, ADragFiresOnlyTheStart) {
    touchBegin(32, 30);
    // Moving 7 points turns the touch into a drag: only the start code is recorded.
    touchMove(32, 37);
    touchEnd(32, 37);
    EXPECT_THAT(codes, ElementsAre(0));
}

TEST_F(ListViewSelectionTest, AnItemThatTakesNoTouchLeavesItToTheList) {
    // With the inner container at y 0, its bottom lines up with the view's bottom, so the last
    // item covers 0..9.
    list->getInnerContainer()->setPositionY(0);  // the last item is on screen
    stepFrame();
    Widget* last = list->getItem(6);
    const Vec2 centre = last->convertToWorldSpace(Vec2(20, 5));
    tap(centre.x, centre.y);
    // The plain widget does not take touches, so not even a start code is recorded.
    EXPECT_TRUE(codes.empty());
}

TEST_F(ListViewSelectionTest, ItemsShowOnlyInsideTheListAndFollowTheScroll) {
    // The view now covers y 9..38. Counting down from the top of the inner container, the first
    // item is at 29..38 and the gap at 27..28.
    list->setContentSize(Size(64, 30));
    list->setPosition(Vec2(0, 9));
    stepFrame();
    testing::saveFramePng("list_view_top.png", kWidth, kHeight);
    // The top item fills 29..39 and the gap below it shows nothing; the
    // items past the bottom edge are clipped away.
    expectPixel(readPixel(32, 34), {255, 0, 0, 255}, "first item");
    expectPixel(readPixel(32, 28), {0, 0, 0, 255}, "gap");
    expectPixel(readPixel(32, 5), {0, 0, 0, 255}, "below the list");
    // Column 5 lies left of the centred item, which covers 12..51.
    expectPixel(readPixel(5, 34), {0, 0, 0, 255}, "beside the centred item");
    // Scrolling 12 points up pushes the first item above the clip, and moves the second from
    // 17..26 to 29..38.
    list->scrollChildren(0, 12);
    stepFrame();
    testing::saveFramePng("list_view_scrolled.png", kWidth, kHeight);
    expectPixel(readPixel(32, 34), {255, 0, 0, 255}, "second item moved up");
    expectPixel(readPixel(32, 42), {0, 0, 0, 255}, "above the list");
}

TEST_F(ListViewTest, ClonesCopyItemsMarginAndGravity) {
    ListView* list = ListView::create();
    list->setItemMargin(3);
    list->setGravity(ListView::Gravity::RIGHT);
    list->appendItem(item(10, 10));
    list->appendItem(item(10, 20));
    // Added directly to the inner container rather than through appendItem, so it is not an item
    // and the clone leaves it out.
    list->getInnerContainer()->addChild(item(5, 5));  // not an item: not cloned
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 2u);
    EXPECT_EQ(copy->getChildrenCount(), 2u);
    EXPECT_FLOAT_EQ(copy->getItemMargin(), 3.0f);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::RIGHT);
    EXPECT_EQ(copy->getItem(1)->getContentSize(), Size(10, 20));
}

}  // namespace
}  // namespace ui
}  // namespace tessel
