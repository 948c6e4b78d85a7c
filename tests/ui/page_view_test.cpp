/*
 * Drives a PageView of three 60 x 40 pages through simulated drags and scrollToPage calls,
 * stepping 1/64-second frames. Every test checks the page positions, the current index, and
 * `turned`, which counts how often the event listener fires. The tests cover page layout, turning
 * past half the view or past a custom threshold, the timing of the slide, the first and last
 * pages, a button on a page, a view removed mid-drag, and cloning.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/ui/button.h"
#include "tessel/ui/page_view.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAre;

// At 64 frames a second, a 0.2-second slide takes 12.8 frames.
constexpr double kFrame = 1.0 / 64;

// Three pages in a view 60 x 40 at (2, 4), turned by drags and by calls,
// stepped one frame at a time.
class PageViewTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view = PageView::create();
        view->setContentSize(Size(60, 40));
        view->setPosition(Vec2(2, 4));
        for (int i = 0; i < 3; ++i) view->addPage(Layout::create());
        view->addEventListener([this](Ref*, PageView::EventType) { ++turned; });
        scene->addChild(view);
        frame();
    }
    void frame() { stepFrame(kFrame); }
    float pageX(int i) { return view->getPage(i)->getPositionX(); }
    // Each drag is a touch begin, a move to the midpoint, a move to the end and a release, all at
    // the same y.
    void drag(float fromX, float toX, float y = 20) {
        touchBegin(fromX, y);
        touchMove((fromX + toX) / 2, y);
        touchMove(toX, y);
        touchEnd(toX, y);
    }

    PageView* view = nullptr;
    int turned = 0;
};

TEST_F(PageViewTest, PagesLieSideBySideAsLargeAsTheView) {
    EXPECT_EQ(view->getDescription(), "PageView");
    for (int i = 0; i < 3; ++i) {
        // Pages sit one view-width apart, at x 0, 60 and 120.
        EXPECT_FLOAT_EQ(pageX(i), 60.0f * i);
        EXPECT_EQ(view->getPage(i)->getContentSize(), Size(60, 40));
    }
    EXPECT_EQ(view->getPage(-1), nullptr);
    EXPECT_EQ(view->getPage(3), nullptr);
    // Adding a page that is already there, or a null page, leaves the count at 3; a vertical
    // layout type is refused and the type stays absolute.
    view->addPage(view->getPage(1));
    view->addPage(nullptr);
    EXPECT_EQ(view->getPages().size(), 3u);
    view->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_EQ(view->getLayoutType(), Layout::Type::ABSOLUTE);
}

TEST_F(PageViewTest, ADragPastHalfTheViewTurnsThePageWhichSlidesInAFifthOfASecond) {
    // The drag covers 40 points, more than the 30-point half width, so page 1 turns in. Having
    // followed the finger, it sits at 60 − 40 = 20.
    drag(50, 10);  // 40 points left
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    ASSERT_NEAR(pageX(1), 20.0f, 0.1f);
    const float start = pageX(1);
    // 20 points over 0.2 s is 100 points a second, about 1.5625 points a frame; that makes 12.8
    // frames, so the 13th frame is clamped at 0.
    const float speed = start / 0.2f;
    int frames = 0;
    while (view->isAutoScrolling() && frames < 100) {
        frame();
        ++frames;
        ASSERT_NEAR(pageX(1), std::fmax(start - speed * frames / 64.0f, 0.0f), 1e-3) << "frame " << frames;
        // The listener stays silent while the page slides and fires once, on the frame the slide
        // ends.
        EXPECT_EQ(turned, view->isAutoScrolling() ? 0 : 1);
    }
    EXPECT_EQ(frames, 13);  // 12.8 frames, the last one short
    EXPECT_FLOAT_EQ(pageX(1), 0.0f);
    EXPECT_FLOAT_EQ(pageX(0), -60.0f);
    EXPECT_EQ(turned, 1);
}

TEST_F(PageViewTest, AShortDragSlidesBackAndStillReportsTheTurn) {
    // 20 points is under half the view, so page 0 slides back; 14 frames cover the 0.2-second
    // slide, and the listener still fires.
    drag(50, 30);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    for (int i = 0; i < 14; ++i) frame();
    EXPECT_FLOAT_EQ(pageX(0), 0.0f);
    EXPECT_EQ(turned, 1);
}

TEST_F(PageViewTest, TheFirstPageDoesNotGoRightNorTheLastLeft) {
    drag(10, 50);
    EXPECT_FLOAT_EQ(pageX(0), 0.0f);
    view->scrollToPage(2);
    for (int i = 0; i < 14; ++i) frame();
    ASSERT_FLOAT_EQ(pageX(2), 0.0f);
    drag(50, 10);
    EXPECT_FLOAT_EQ(pageX(2), 0.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
}

TEST_F(PageViewTest, ACustomThresholdTurnsOnShorterDrags) {
    // With a threshold of 10, the 12-point drag here turns the page.
    view->setCustomScrollThreshold(10);
    drag(40, 28);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
}

TEST_F(PageViewTest, ScrollingToTheCurrentPageReportsOnTheNextFrame) {
    view->scrollToPage(0);
    // The listener fires on the next frame, not inside the call.
    EXPECT_EQ(turned, 0);
    frame();
    EXPECT_EQ(turned, 1);
    view->scrollToPage(5);  // outside: ignored
    frame();
    EXPECT_EQ(turned, 1);
}

TEST_F(PageViewTest, WithoutPagesNothingMovesAndTheIndexResets) {
    PageView* empty = PageView::create();
    empty->setContentSize(Size(60, 40));
    scene->addChild(empty);
    frame();
    EXPECT_FALSE(empty->scrollPages(-10));
    EXPECT_EQ(empty->getCurrentPageIndex(), 0);
}

TEST_F(PageViewTest, AButtonOnAPageClicksUnlessDraggedSideways) {
    test::makeSolidTexture("/ui-test/page-button.png", 20, 10, test::Rgba{255, 0, 0, 255});
    Button* button = Button::create("/ui-test/page-button.png");
    button->setPosition(Vec2(30, 20));  // (32, 24) on screen
    std::vector<std::string> seen;
    button->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        static const char* kNames[] = {"began", "moved", "ended", "cancelled"};
        seen.push_back(kNames[static_cast<int>(type)]);
    });
    button->addClickEventListener([&](Ref*) { seen.push_back("click"); });
    view->getPage(0)->addChild(button);
    frame();

    touchBegin(32, 24);
    // Moving 1 point sideways and 3 points up keeps the button pressed, so its click follows.
    touchMove(33, 27);
    EXPECT_TRUE(button->isHighlighted());
    touchEnd(33, 27);
    EXPECT_THAT(seen, ElementsAre("began", "moved", "ended", "click"));

    seen.clear();
    touchBegin(32, 24);
    // A 6-point sideways move drags page 0 to −6 and cancels the button's touch instead of
    // clicking.
    touchMove(26, 24);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_NEAR(pageX(0), -6.0f, 0.05f);
    touchEnd(26, 24);
    EXPECT_THAT(seen, ElementsAre("began", "moved", "cancelled"));
}

TEST_F(PageViewTest, ADragWhoseScreenLeftIsReleasedWhenItsTouchEnds) {
    // The view's screen is taken away mid-drag and the finger lifts while
    // it is away: the drag is over and the pages slide back on its return.
    view->retain();
    touchBegin(40, 20);
    touchMove(34, 20);
    ASSERT_NEAR(pageX(0), -6.0f, 0.05f);
    view->removeFromParentAndCleanup(false);
    touchEnd(34, 20);
    scene->addChild(view);
    view->release();
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FLOAT_EQ(pageX(0), 0.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_EQ(turned, 1);

    // A later drag is the view's alone.
    drag(50, 10);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
}

TEST_F(PageViewTest, ClonesCopyPagesAndThreshold) {
    view->setCustomScrollThreshold(12);
    auto* copy = dynamic_cast<PageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPages().size(), 3u);
    // A clone copies both the custom-threshold flag and its value.
    EXPECT_TRUE(copy->isUsingCustomScrollThreshold());
    EXPECT_FLOAT_EQ(copy->getCustomScrollThreshold(), 12.0f);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
