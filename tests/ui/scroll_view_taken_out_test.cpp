// A scroll view closed from its own scroll event (pull down to dismiss, a
// list closed as it reaches its top): dragged by the finger on the view or
// on a child button, gliding or bouncing back. The view stops there: it
// moves no further and reports nothing more, and whether the game keeps a
// reference to it or lets it go, nothing reads it after it is freed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tessel/ui/button.h"
#include "tessel/ui/scroll_view.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAre;
using Event = ScrollView::EventType;

constexpr double kFrame = 1.0 / 64;

// Where the view is when the event fires.
enum class Stage { Drag, Release, Glide, Bounce };

// Two motions of a vertical view 64 x 48 over a container 200 high, bounce
// on. Pull: from the top, the finger moves down 18 points (past the bounce
// limit), lifts, and the container bounces back. Fling: from 40 points down,
// a quick 20-point pull glides on to the top limit and bounces back.
enum class Motion { Pull, Fling };

struct Case {
    const char* name;
    Motion motion;
    bool onButton;
    Event event;
    Stage stage;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"ScrollingDraggedOnTheView", Motion::Pull, false, Event::SCROLLING, Stage::Drag},
    {"ToTopDraggedOnTheView", Motion::Pull, false, Event::SCROLL_TO_TOP, Stage::Drag},
    {"ToTopReleasedOnTheView", Motion::Pull, false, Event::SCROLL_TO_TOP, Stage::Release},
    {"ScrollingDraggedOnAButton", Motion::Pull, true, Event::SCROLLING, Stage::Drag},
    {"ToTopDraggedOnAButton", Motion::Pull, true, Event::SCROLL_TO_TOP, Stage::Drag},
    {"ToTopReleasedOnAButton", Motion::Pull, true, Event::SCROLL_TO_TOP, Stage::Release},
    {"BounceTopAfterAPull", Motion::Pull, false, Event::BOUNCE_TOP, Stage::Bounce},
    {"BounceTopAfterAPullOnAButton", Motion::Pull, true, Event::BOUNCE_TOP, Stage::Bounce},
    {"ScrollingGliding", Motion::Fling, false, Event::SCROLLING, Stage::Glide},
    {"ToTopGliding", Motion::Fling, false, Event::SCROLL_TO_TOP, Stage::Glide},
    {"ToTopGlidingAfterAFlingOnAButton", Motion::Fling, true, Event::SCROLL_TO_TOP, Stage::Glide},
    {"BounceTopAfterAFling", Motion::Fling, false, Event::BOUNCE_TOP, Stage::Bounce},
};

class ScrollViewTakenOut : public test::UiTest {
protected:
    // The view in the scene, which alone holds it; the button 28 points up
    // on screen, in the container's coordinates.
    void build(Motion motion) {
        test::makeSolidTexture("/ui-test/item.png", 20, 10, test::Rgba{255, 0, 0, 255});
        view = ScrollView::create();
        view->setDirection(ScrollView::Direction::VERTICAL);
        view->setBounceEnabled(true);
        view->setContentSize(Size(64, 48));
        view->setInnerContainerSize(Size(64, 200));
        const float down = motion == Motion::Fling ? 40.0f : 0.0f;
        Button* button = Button::create("/ui-test/item.png");
        button->setPosition(Vec2(32, 180 - down));
        view->addChild(button);
        scene->addChild(view);
        view->scrollChildren(0, down);
        frame();
    }
    void frame() { stepFrame(kFrame); }
    // The motion, the stage noted before each step; `x` 32 is on the
    // button, 8 beside it.
    void play(Motion motion, float x) {
        stage = Stage::Drag;
        touchBegin(x, 28);
        frame();
        touchMove(x, motion == Motion::Pull ? 20 : 18);
        frame();
        touchMove(x, motion == Motion::Pull ? 10 : 8);
        stage = Stage::Release;
        touchEnd(x, motion == Motion::Pull ? 10 : 8);
        for (int i = 0; i < 60; ++i) {
            stage = Stage::Glide;
            frame();
        }
    }
    Stage stageNow() const {
        if (stage != Stage::Glide) return stage;
        if (view->isAutoScrolling()) return Stage::Glide;
        return view->isBouncing() ? Stage::Bounce : Stage::Release;
    }

    ScrollView* view = nullptr;
    Stage stage = Stage::Drag;
    std::vector<int> events;
};

TEST_F(ScrollViewTakenOut, AViewThatStaysReportsAsBefore) {
    for (Motion motion : {Motion::Pull, Motion::Fling}) {
        for (float x : {8.0f, 32.0f}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(motion)) + " at " + std::to_string(x));
            build(motion);
            events.clear();
            view->addEventListener([this](Ref*, Event type) { events.push_back(static_cast<int>(type)); });
            play(motion, x);
            if (motion == Motion::Pull) {
                EXPECT_THAT(events, ElementsAre(4, 4, 0, 0, 5));
            } else {
                std::vector<int> glide(events.begin(), events.end() - 4);
                EXPECT_THAT(std::vector<int>(events.end() - 4, events.end()), ElementsAre(4, 0, 0, 5));
                EXPECT_EQ(std::count(glide.begin(), glide.end(), 4), static_cast<long>(glide.size()));
                EXPECT_GT(glide.size(), 4u);
            }
            EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopBoundary(), 48.0f);

            view->removeFromParent();
            frame();
        }
    }
}

class ScrollViewTakenOutByItsEvent : public ScrollViewTakenOut,
                                     public ::testing::WithParamInterface<std::tuple<Case, bool>> {};

TEST_P(ScrollViewTakenOutByItsEvent, StopsThere) {
    const Case& c = std::get<0>(GetParam());
    const bool kept = std::get<1>(GetParam());
    build(c.motion);
    if (kept) view->retain();
    bool taken = false;
    std::size_t heardWhenTaken = 0;
    Vec2 containerWhenTaken;
    view->addEventListener([&, this](Ref*, Event type) {
        events.push_back(static_cast<int>(type));
        if (taken || type != c.event || stageNow() != c.stage) return;
        taken = true;
        containerWhenTaken = view->getInnerContainer()->getPosition();
        view->removeFromParent();
        // Whatever the view reports while it leaves (a drag it lets go of
        // ends as a release does), it reports nothing afterwards.
        heardWhenTaken = events.size();
    });
    play(c.motion, c.onButton ? 32.0f : 8.0f);
    ASSERT_TRUE(taken);
    EXPECT_EQ(events.size(), heardWhenTaken);
    if (!kept) return;
    EXPECT_EQ(view->getInnerContainer()->getPosition(), containerWhenTaken);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FALSE(view->isBouncing());
    view->release();
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, bool>>& info) {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Kept" : "LetGo");
}

INSTANTIATE_TEST_SUITE_P(EveryStage, ScrollViewTakenOutByItsEvent,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()), caseName);

}  // namespace
}  // namespace ui
}  // namespace tessel
