/*
 * Drives scroll views one frame at a time through the test clock and checks container positions
 * against closed formulas for dragging, bounce limits, inertia gliding and timed scrolls. Every
 * scenario is built by the fixture's view helper, which also records each reported event as an
 * integer in one shared list. Touches are injected in screen coordinates through the UI fixture,
 * and frames are stepped between them to give a drag its elapsed time. A second fixture puts a
 * button inside a vertical list to check where a touch on a child stops being the button's and
 * becomes the view's drag.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tessel/ui/button.h"
#include "tessel/ui/scroll_view.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAre;
using Event = ScrollView::EventType;

// Every expected position below uses n / 64 seconds for frame n, so durations such as 0.125 s (8
// frames) or 0.5 s (32 frames) land exactly on frame boundaries.
constexpr double kFrame = 1.0 / 64;  // exact in binary and in microseconds

// Scroll views stepped one frame at a time by the manual clock; positions
// are checked against the closed formulas of dragging, gliding and bouncing.
class ScrollViewTest : public test::UiTest {
protected:
    // The rect's origin is the view's position and its size is the view's; the bounce flag
    // defaults off. The single step after adding to the scene comes before any touch, so no test's
    // drag begins on a view that has never run a frame.
    ScrollView* view(ScrollView::Direction direction, const Rect& frame, const Size& inner, bool bounce = false) {
        ScrollView* v = ScrollView::create();
        v->setDirection(direction);
        v->setBounceEnabled(bounce);
        v->setContentSize(frame.size);
        v->setPosition(frame.origin);
        v->setInnerContainerSize(inner);
        v->addEventListener([this](Ref*, Event type) { events.push_back(static_cast<int>(type)); });
        scene->addChild(v);
        stepFrame(kFrame);
        return v;
    }
    void frame() { stepFrame(kFrame); }
    // At rest this equals the view's height: 30 for the 40 x 30 views, 48 for the 64 x 48 ones.
    float containerTop(ScrollView* v) { return v->getInnerContainer()->getTopBoundary(); }
    float containerY(ScrollView* v) { return v->getInnerContainer()->getPositionY(); }
    float containerX(ScrollView* v) { return v->getInnerContainer()->getPositionX(); }

    std::vector<int> events;
};

TEST_F(ScrollViewTest, SizingPutsTheContainerTopAtTheViewTopAndNeverBelowTheViewSize) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL, Rect(0, 0, 40, 30), Size(40, 90));
    EXPECT_EQ(v->getDescription(), "ScrollView");
    EXPECT_TRUE(v->isClippingEnabled());
    // 30 - 90: the container's bottom sits 60 points below the view so its top meets the view's
    // top.
    EXPECT_FLOAT_EQ(containerY(v), -60.0f);
    v->setInnerContainerSize(Size(10, 10));
    // A 10 x 10 request is raised to the view's 40 x 30, which puts the container back at y 0.
    EXPECT_EQ(v->getInnerContainerSize(), Size(40, 30));
    EXPECT_FLOAT_EQ(containerY(v), 0.0f);
    // Growing keeps the top where it was.
    v->setInnerContainerSize(Size(40, 50));
    // The 50-high container sits at y -20, keeping the top at 30.
    EXPECT_FLOAT_EQ(containerTop(v), 30.0f);
}

TEST_F(ScrollViewTest, ChildrenLiveInTheInnerContainer) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL, Rect(0, 0, 40, 30), Size(40, 90));
    Widget* child = Widget::create();
    child->setName("child");
    v->addChild(child, 3, 7);
    // addChild forwards to the inner container, while the count, tag and name lookups on the view
    // see the same child.
    EXPECT_EQ(child->getParent(), v->getInnerContainer());
    EXPECT_EQ(v->getChildrenCount(), 1u);
    EXPECT_EQ(v->getChildByTag(7), child);
    EXPECT_EQ(v->getChildByName("child"), child);
    v->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_EQ(v->getInnerContainer()->getLayoutType(), Layout::Type::VERTICAL);
    v->removeAllChildren();
    EXPECT_EQ(v->getChildrenCount(), 0u);
}

TEST_F(ScrollViewTest, DragPastTheTopStopsAtTwoThirdsAndBouncesBackInAFifthOfASecond) {
    // The view spans screen y 10..40, so the touches below begin inside it.
    ScrollView* v = view(ScrollView::Direction::VERTICAL, Rect(10, 10, 40, 30), Size(40, 90), true);
    touchBegin(30, 38);
    frame();
    touchMove(30, 26);
    frame();
    touchMove(30, 18);
    // The finger went down 20 points, but the top stops 10 points short, at two thirds of the
    // view's 30-point height.
    EXPECT_FLOAT_EQ(containerTop(v), 20.0f);  // the bounce limit: 30 - 30 / 3
    EXPECT_THAT(events, ElementsAre(4, 0, 4, 0));
    events.clear();
    touchEnd(30, 18);
    EXPECT_THAT(events, ElementsAre(0));  // the bounce check
    ASSERT_TRUE(v->isBouncing());

    // 10 points at 50 points per second: frame n puts the top at 20 + 50 n / 64.
    events.clear();
    int frames = 0;
    while (v->isBouncing() && frames < 100) {
        frame();
        ++frames;
        // fmin caps the last frame: frame 13 would give 30.16, so the bounce stops exactly at 30.
        const float expected = std::fmin(20.0f + 50.0f * frames / 64.0f, 30.0f);
        ASSERT_NEAR(containerTop(v), expected, 1e-4) << "frame " << frames;
    }
    EXPECT_EQ(frames, 13);  // 0.2 s is 12.8 frames
    EXPECT_FLOAT_EQ(containerTop(v), 30.0f);
    EXPECT_EQ(events.back(), static_cast<int>(Event::BOUNCE_TOP));
}

TEST_F(ScrollViewTest, WithoutBounceTheSameDragStopsAtTheTopEdge) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL, Rect(10, 10, 40, 30), Size(40, 90));
    touchBegin(30, 38);
    touchMove(30, 28);
    touchMove(30, 18);
    // Without bounce the 20-point pull moves the top not at all, and release starts no bounce.
    EXPECT_FLOAT_EQ(containerTop(v), 30.0f);
    touchEnd(30, 18);
    EXPECT_FALSE(v->isBouncing());
    frame();
    EXPECT_FLOAT_EQ(containerTop(v), 30.0f);
}

TEST_F(ScrollViewTest, AQuickReleaseGlidesOnAndSlowsDownAtAThousandPointsPerSecondSquared) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL, Rect(0, 0, 64, 48), Size(64, 480));
    // 40 points up in 8 frames (0.125 s): 320 points per second.
    touchBegin(30, 4);
    for (int i = 1; i <= 8; ++i) {
        frame();
        touchMove(30, 4 + 5 * i);
    }
    touchEnd(30, 44);
    // The 480-high container starts at y -432 (48 - 480), and the 40-point drag moves it to about
    // -392.
    const float y0 = containerY(v);
    ASSERT_NEAR(y0, -432.0f + 40.0f, 0.1f);
    ASSERT_TRUE(v->isAutoScrolling());
    // The touch points come back through the projection a little off 40.
    const double distance = v->getTouchEndPosition().y - v->getTouchBeganPosition().y;
    ASSERT_NEAR(distance, 40.0, 0.1);
    const double v0 = distance / 0.125;
    // The time until the speed runs out: 320 / 1000 = 0.32 s.
    const double stop = v0 / 1000.0;
    int frames = 0;
    while (v->isAutoScrolling() && frames < 100) {
        frame();
        ++frames;
        // The last frame goes on to where the speed runs out.
        const double t = std::fmin(frames / 64.0, stop);
        // Constant deceleration of 1000 points per second squared gives v0 t - 500 t squared.
        ASSERT_NEAR(containerY(v), y0 + v0 * t - 500.0 * t * t, 2e-3) << "frame " << frames;
    }
    EXPECT_EQ(frames, 21);  // 0.32 s is 20.48 frames
    // The whole glide: v0^2 / 2000 points, about 51.2.
    EXPECT_NEAR(containerY(v) - y0, v0 * v0 / 2000.0, 2e-3);
}

TEST_F(ScrollViewTest, InertiaStartsNoFasterThanAThousandPointsPerSecond) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL, Rect(0, 0, 64, 48), Size(64, 480));
    touchBegin(30, 4);
    frame();
    touchMove(30, 24);
    frame();
    touchMove(30, 44);
    // 1280 is capped to 1000, so after one frame the container has moved (1000 - 500 dt) dt, about
    // 15.5 points.
    touchEnd(30, 44);  // 40 points in 1/32 s would be 1280
    const float y0 = containerY(v);
    frame();
    const double dt = kFrame;
    EXPECT_NEAR(containerY(v) - y0, (1000.0 - 1000.0 * dt / 2) * dt, 1e-3);
}

TEST_F(ScrollViewTest, ShortDragsAndDisabledInertiaDoNotGlide) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL, Rect(0, 0, 64, 48), Size(64, 480));
    touchBegin(30, 4);
    touchMove(30, 24);
    // The release speed would be 20 points over zero time, so no glide starts.
    touchEnd(30, 24);  // no frame in between: the drag took no time
    EXPECT_FALSE(v->isAutoScrolling());

    // Here the drag does take two frames, so only the disabled flag keeps the view from gliding.
    v->setInertiaScrollEnabled(false);
    touchBegin(30, 4);
    frame();
    frame();
    touchMove(30, 24);
    touchEnd(30, 24);
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(ScrollViewTest, ADragCancelledWhileAwayEndsWhereItsFingerWasLastSeen) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL, Rect(0, 0, 64, 48), Size(64, 480));
    // A quick drag up that ends at y 45, glided out.
    touchBegin(30, 5);
    // This first glide leaves behind a touch end 40 points above its start, which the later
    // release must not reuse.
    for (int i = 1; i <= 8; ++i) {
        frame();
        touchMove(30, 5 + 5 * i);
    }
    touchEnd(30, 45);
    for (int i = 0; i < 100 && v->isAutoScrolling(); ++i) frame();
    ASSERT_FALSE(v->isAutoScrolling());

    // A slow drag down, 4 points in 0.125 s, from y 5 to y 1.
    touchBegin(30, 5);
    for (int i = 1; i <= 8; ++i) {
        frame();
        // Every second frame the finger moves down one point: y 4, 3, 2, 1 at frames 2, 4, 6, 8.
        if (i % 2 == 0) touchMove(30, 5 - i / 2);
    }
    // Its screen leaves; the finger moves on unseen and lifts there.
    v->retain();
    v->removeFromParentAndCleanup(false);
    touchMove(30, 30);
    touchEnd(30, 30);
    // The end position is still y 1, the last point the view saw, not the unseen y 30.
    EXPECT_NEAR(v->getTouchEndPosition().y, 1.0f, 0.1f);
    scene->addChild(v);
    v->release();
    const float back = containerY(v);
    for (int i = 0; i < 100 && v->isAutoScrolling(); ++i) frame();

    // At most the glide of its own 4 points at 32 points per second, down
    // (half a point, less where the top edge stops it); another touch's end
    // would send it some 51 points up.
    const float glide = containerY(v) - back;
    EXPECT_LE(glide, 0.01f);
    // 32 points per second stops after 32 squared / 2000 = 0.512 points, so the glide lies between
    // about -0.53 and 0.
    EXPECT_GE(glide, -32.0f * 32.0f / 2000.0f - 0.02f);
}

TEST_F(ScrollViewTest, ScrollToPercentMovesAtConstantSpeedAndStopsExactly) {
    // The container is 96 points wider than the view, which is the whole range of the horizontal
    // percent.
    ScrollView* v = view(ScrollView::Direction::HORIZONTAL, Rect(0, 0, 64, 48), Size(160, 48));
    ASSERT_FLOAT_EQ(containerX(v), 0.0f);
    v->scrollToPercentHorizontal(100, 1.0f, false);
    for (int n = 1; n <= 64; ++n) {
        frame();
        // 100 percent over 1 s is a constant 96 points per second, 1.5 points a frame.
        ASSERT_NEAR(containerX(v), -96.0 * n / 64, 1e-3) << "frame " << n;
    }
    EXPECT_FALSE(v->isAutoScrolling());
    EXPECT_FLOAT_EQ(containerX(v), -96.0f);
}

TEST_F(ScrollViewTest, AttenuatedScrollToPercentSlowsToAStopAtTheDestination) {
    ScrollView* v = view(ScrollView::Direction::HORIZONTAL, Rect(0, 0, 64, 48), Size(160, 48));
    v->scrollToPercentHorizontal(50, 0.5f, true);  // 48 points in 0.5 s
    // Start speed 192, deceleration 384: x(t) = -(192 t - 192 t^2).
    for (int n = 1; n <= 31; ++n) {
        frame();
        const double t = n / 64.0;
        ASSERT_NEAR(containerX(v), -(192.0 * t - 192.0 * t * t), 1e-3) << "frame " << n;
    }
    frame();  // t = 0.5: the speed is spent
    EXPECT_FALSE(v->isAutoScrolling());
    EXPECT_NEAR(containerX(v), -48.0f, 1e-3);
}

TEST_F(ScrollViewTest, AScrollWithNoTimeGoesThereAtOnceWithinTheLimits) {
    ScrollView* v = view(ScrollView::Direction::HORIZONTAL, Rect(0, 0, 64, 48), Size(160, 48));
    v->scrollToPercentHorizontal(50, 0.0f, true);
    EXPECT_FLOAT_EQ(containerX(v), -48.0f);
    // 300 percent is held at the far limit, 100 percent or -96.
    v->scrollToPercentHorizontal(300, 0.0f, false);
    EXPECT_FLOAT_EQ(containerX(v), -96.0f);
    EXPECT_FALSE(v->isAutoScrolling());
    // The horizontal scroll with zero duration must leave the vertical position a number.
    EXPECT_FALSE(std::isnan(containerY(v)));
}

TEST_F(ScrollViewTest, BothWaysEveryEdgeStopsAtItsLimit) {
    ScrollView* v = view(ScrollView::Direction::BOTH, Rect(0, 0, 64, 48), Size(128, 96));
    // The 128 x 96 container in a 64 x 48 view starts with its left edge at 0 and its top at 48.
    ASSERT_EQ(v->getInnerContainer()->getPosition(), Vec2(0, -48));
    // Right and down: the left and top edges are already at the view's.
    EXPECT_FALSE(v->scrollChildren(10, -10));
    EXPECT_EQ(v->getInnerContainer()->getPosition(), Vec2(0, -48));
    // Far left and up: the right and bottom edges stop at the view's.
    EXPECT_FALSE(v->scrollChildren(-500, 500));
    EXPECT_EQ(v->getInnerContainer()->getPosition(), Vec2(-64, 0));
    // A 20-point move inside the range is applied whole and returns true.
    EXPECT_TRUE(v->scrollChildren(20, -20));
    EXPECT_EQ(v->getInnerContainer()->getPosition(), Vec2(-44, -20));
}

TEST_F(ScrollViewTest, DirectionNoneMovesNothing) {
    ScrollView* v = view(ScrollView::Direction::NONE, Rect(0, 0, 64, 48), Size(128, 96));
    const Vec2 before = v->getInnerContainer()->getPosition();
    // Direction NONE reports true yet moves the container neither by this call nor by the drag
    // that follows.
    EXPECT_TRUE(v->scrollChildren(-10, 10));
    touchBegin(30, 10);
    frame();
    touchMove(10, 40);
    touchEnd(10, 40);
    frame();
    EXPECT_EQ(v->getInnerContainer()->getPosition(), before);
}

class ScrollViewChildTouchTest : public ScrollViewTest {
protected:
    void SetUp() override {
        ScrollViewTest::SetUp();
        test::makeSolidTexture("/ui-test/item.png", 20, 10, test::Rgba{255, 0, 0, 255});
        // At rest the 200-high container sits at y -152, so the button's y 180 is 28 on screen;
        // its 20 x 10 image covers x 22..42 and y 23..33.
        list = view(ScrollView::Direction::VERTICAL, Rect(0, 0, 64, 48), Size(64, 200));
        button = Button::create("/ui-test/item.png");
        button->setPosition(Vec2(32, 180));  // 28 on screen
        button->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            // The names follow the order of TouchEventType, which the cast uses as the index.
            static const char* kNames[] = {"began", "moved", "ended", "cancelled"};
            seen.push_back(kNames[static_cast<int>(type)]);
        });
        button->addClickEventListener([this](Ref*) { seen.push_back("click"); });
        list->addChild(button);
        frame();
    }
    ScrollView* list = nullptr;
    Button* button = nullptr;
    std::vector<std::string> seen;
};

TEST_F(ScrollViewChildTouchTest, AMoveOfFourPointsStillClicks) {
    touchBegin(32, 28);
    touchMove(32, 32);
    EXPECT_TRUE(button->isHighlighted());
    // Four points stay with the button: it is still highlighted and the container has not moved.
    EXPECT_FLOAT_EQ(containerTop(list), 48.0f);
    touchEnd(32, 32);
    EXPECT_THAT(seen, ElementsAre("began", "moved", "ended", "click"));
}

TEST_F(ScrollViewChildTouchTest, AMoveOfSixPointsIsTakenOverByTheView) {
    touchBegin(32, 28);
    touchMove(32, 34);
    EXPECT_FALSE(button->isHighlighted());
    // Six points pass to the view, which moves the container the whole 6 and cancels the button's
    // touch instead of clicking.
    EXPECT_NEAR(containerTop(list), 54.0f, 0.05f);
    touchEnd(32, 34);
    EXPECT_THAT(seen, ElementsAre("began", "moved", "cancelled"));
    EXPECT_FALSE(list->isInterceptingTouch());
}

TEST_F(ScrollViewChildTouchTest, AChildWhoseTouchGoesWithoutAReleaseLeavesTheViewReadyForItsOwnDrag) {
    struct Case {
        const char* name;
        // Each case ends the button's touch without a normal release; the seen list holds what the
        // button reports meanwhile.
        std::function<void(ScrollView* list, Button* button)> leave;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"cancelled while away: the screen leaves, the finger lifts",
         [this](ScrollView* list, Button*) {
             list->retain();
             list->removeFromParentAndCleanup(false);
             touchEnd(32, 28);
             scene->addChild(list);
             list->release();
         },
         {"began", "cancelled"}},
        {"turned off while pressed, the finger lifts",
         [this](ScrollView*, Button* button) {
             button->setTouchEnabled(false);
             touchEnd(32, 28);
             button->setTouchEnabled(true);
         },
         {"began"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        touchBegin(32, 28);
        // A touch beginning on the button makes the view watch it, so each case starts from that
        // state.
        ASSERT_TRUE(list->isInterceptingTouch());
        c.leave(list, button);
        EXPECT_THAT(seen, ::testing::ElementsAreArray(c.seen));
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_FALSE(list->isInterceptingTouch());
        frame();

        // The view's own drag beside the button moves it.
        const float top = containerTop(list);
        // x 8 is left of the button's 22..42, so this drag is the view's own, and its 10 points
        // must all reach the container.
        touchBegin(8, 10);
        touchMove(8, 20);
        EXPECT_NEAR(containerTop(list) - top, 10.0f, 0.05f);
        touchEnd(8, 20);
        // -1000 is held at the limit, putting the container back at rest with its top at 48.
        list->scrollChildren(0, -1000);  // back to the top for the next case
    }
}

TEST_F(ScrollViewTest, ClonesKeepContainerSizeDirectionAndFlags) {
    ScrollView* v = view(ScrollView::Direction::HORIZONTAL, Rect(0, 0, 64, 48), Size(160, 48), true);
    v->setInertiaScrollEnabled(false);
    // clone returns a Widget pointer; the dynamic_cast checks that the copy is really a ScrollView
    // before its fields are read.
    auto* copy = dynamic_cast<ScrollView*>(v->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInnerContainerSize(), Size(160, 48));
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
}

}  // namespace
}  // namespace ui
}  // namespace tessel
