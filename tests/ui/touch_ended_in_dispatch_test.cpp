// A finger ended or cancelled through the view by one of its own listeners,
// while the dispatch of its began or move is still walking: the touch stays
// alive to the end of that dispatch, no claim on it outlives it, and the
// widget is normal and clicks on the next tap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/touch.h"
#include "tessel/ui/scroll_view.h"
#include "tessel/ui/widget.h"
#include "touch_test_widgets.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::NotingScrollView;

using Type = Widget::TouchEventType;

// A widget whose listener a test can look at.
class ProbeWidget : public Widget {
public:
    static ProbeWidget* create() {
        auto* widget = new ProbeWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }
    EventListenerTouchOneByOne* touchListener() const { return _touchListener; }
};

enum class Actor { kButton, kOneByOne, kAllAtOnce };
enum class Phase { kBegan, kMoved };

struct Case {
    const char* name;
    Actor actor;
    Phase phase;        // the phase whose callback ends the finger
    bool cancel;        // through handleTouchesCancel, else handleTouchesEnd
    bool swallows;      // the one-by-one actor's swallowing
    bool reuseSlot;     // a new finger with the same platform id begins at once
    // What the actor hears of the gesture, and what a lower all-at-once
    // listener hears; touches are numbered in the order they are first seen.
    const char* actorHears;
    const char* witnessHears;
};

constexpr intptr_t kFinger = 1;
constexpr float kX = 15;
constexpr float kY = 15;

class TouchEndedInDispatchTest : public test::UiTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dispatcher = director()->getEventDispatcher();

        // Below every actor: hears whatever nobody swallowed, and reads each
        // touch it is handed.
        witness = EventListenerTouchAllAtOnce::create();
        witness->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { note(witnessLog, "began", t); };
        witness->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { note(witnessLog, "moved", t); };
        witness->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { note(witnessLog, "ended", t); };
        witness->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event*) {
            note(witnessLog, "cancelled", t);
        };
        dispatcher->addEventListenerWithFixedPriority(witness, 100);
    }

    void TearDown() override {
        dispatcher->removeEventListener(witness);
        if (oneByOne) dispatcher->removeEventListener(oneByOne);
        if (allAtOnce) dispatcher->removeEventListener(allAtOnce);
        scene->removeAllChildren();
        UiTest::TearDown();
    }

    // The actor's trick, played once: the finger ends (or is cancelled) at
    // once, and with reuseSlot a new finger with the same id goes down.
    void endOwnFinger() {
        if (!armed) return;
        armed = false;
        const float vx = kX;
        const float vy = static_cast<float>(kHeight) - kY;
        if (GetParam().cancel) {
            view()->handleTouchesCancel(1, &kFinger, &vx, &vy);
        } else {
            view()->handleTouchesEnd(1, &kFinger, &vx, &vy);
        }
        if (GetParam().reuseSlot) view()->handleTouchesBegin(1, &kFinger, &vx, &vy);
    }

    bool isTrickPhase(Phase phase) const { return armed && GetParam().phase == phase; }

    int number(Touch* touch) {
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == touch) return static_cast<int>(i) + 1;
        }
        seen.push_back(touch);
        slots.push_back(touch->getId());
        return static_cast<int>(seen.size());
    }

    // Reads the touch, as a handler does: a freed touch shows under ASan.
    void note(std::string& log, const char* what, Touch* touch) {
        const Vec2 at = touch->getLocation();
        EXPECT_NEAR(at.x, kX, 2.0f);
        if (!log.empty()) log += ' ';
        log += what + std::string("#") + std::to_string(number(touch));
    }
    void note(std::string& log, const char* what, const std::vector<Touch*>& touches) {
        for (Touch* touch : touches) note(log, what, touch);
    }

    ProbeWidget* makeButton() {
        ProbeWidget* button = ProbeWidget::create();
        button->setIgnoreSize(false);
        button->setContentSize(Size(20, 20));
        button->setAnchorPoint(Vec2());
        button->setPosition(Vec2(5, 5));
        button->setTouchEnabled(true);
        button->setSwallowTouches(GetParam().swallows);
        button->addTouchEventListener([this](Ref*, Type type) {
            static const char* kNames[] = {"began", "moved", "ended", "cancelled"};
            if (!actorLog.empty()) actorLog += ' ';
            actorLog += kNames[static_cast<int>(type)];
            if (type == Type::BEGAN && isTrickPhase(Phase::kBegan)) endOwnFinger();
            if (type == Type::MOVED && isTrickPhase(Phase::kMoved)) endOwnFinger();
        });
        button->addClickEventListener([this](Ref*) { actorLog += " click"; });
        scene->addChild(button);
        return button;
    }

    void makeOneByOne() {
        oneByOne = EventListenerTouchOneByOne::create();
        oneByOne->setSwallowTouches(GetParam().swallows);
        oneByOne->onTouchBegan = [this](Touch* t, Event*) {
            const bool trick = isTrickPhase(Phase::kBegan);
            note(actorLog, "began", t);
            if (trick) {
                endOwnFinger();
                EXPECT_NEAR(t->getLocation().x, kX, 2.0f);  // still the finger it was
            }
            return true;
        };
        oneByOne->onTouchMoved = [this](Touch* t, Event*) {
            const bool trick = isTrickPhase(Phase::kMoved);
            note(actorLog, "moved", t);
            if (trick) {
                endOwnFinger();
                EXPECT_NEAR(t->getLocation().x, kX, 2.0f);
            }
        };
        oneByOne->onTouchEnded = [this](Touch* t, Event*) { note(actorLog, "ended", t); };
        oneByOne->onTouchCancelled = [this](Touch* t, Event*) { note(actorLog, "cancelled", t); };
        dispatcher->addEventListenerWithFixedPriority(oneByOne, 1);
    }

    void makeAllAtOnce() {
        allAtOnce = EventListenerTouchAllAtOnce::create();
        allAtOnce->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) {
            const bool trick = isTrickPhase(Phase::kBegan);
            note(actorLog, "began", t);
            if (trick) {
                endOwnFinger();
                for (Touch* touch : t) EXPECT_NEAR(touch->getLocation().x, kX, 2.0f);
            }
        };
        allAtOnce->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) {
            const bool trick = isTrickPhase(Phase::kMoved);
            note(actorLog, "moved", t);
            if (trick) {
                endOwnFinger();
                for (Touch* touch : t) EXPECT_NEAR(touch->getLocation().x, kX, 2.0f);
            }
        };
        allAtOnce->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { note(actorLog, "ended", t); };
        allAtOnce->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event*) {
            note(actorLog, "cancelled", t);
        };
        dispatcher->addEventListenerWithFixedPriority(allAtOnce, 1);
    }

    EventDispatcher* dispatcher = nullptr;
    EventListenerTouchAllAtOnce* witness = nullptr;
    EventListenerTouchOneByOne* oneByOne = nullptr;
    EventListenerTouchAllAtOnce* allAtOnce = nullptr;
    bool armed = true;
    std::vector<Touch*> seen;
    std::string actorLog;
    std::string witnessLog;
    std::vector<int> slots;  // of the touches seen, by number
};

TEST_P(TouchEndedInDispatchTest, TheTouchOutlivesTheDispatchAndNoClaimOutlivesTheTouch) {
    const Case& c = GetParam();
    ProbeWidget* button = nullptr;
    switch (c.actor) {
        case Actor::kButton:
            button = makeButton();
            break;
        case Actor::kOneByOne:
            makeOneByOne();
            break;
        case Actor::kAllAtOnce:
            makeAllAtOnce();
            break;
    }
    stepFrame();

    touchBegin(kX, kY, kFinger);
    if (c.phase == Phase::kMoved) touchMove(kX + 1, kY, kFinger);
    if (c.reuseSlot && seen.size() >= 2) {
        EXPECT_EQ(slots[1], slots[0]) << "the new finger takes the freed slot";
    }
    // The finger lifts: only the new finger of a reused slot is still down.
    touchEnd(kX + 1, kY, kFinger);
    stepFrame();

    EXPECT_EQ(actorLog, c.actorHears);
    EXPECT_EQ(witnessLog, c.witnessHears);
    EventListenerTouchOneByOne* claimer = button ? button->touchListener() : oneByOne;
    if (claimer) {
        EXPECT_TRUE(claimer->getClaimedTouches().empty()) << "a claim outlived its touch";
    }
    if (button) {
        EXPECT_FALSE(button->isHighlighted()) << "drawn pressed with no finger down";
    }

    // The next tap is an ordinary one.
    actorLog.clear();
    witnessLog.clear();
    seen.clear();
    slots.clear();
    tap(kX, kY);
    stepFrame();
    switch (c.actor) {
        case Actor::kButton:
            EXPECT_EQ(actorLog, "began ended click");
            EXPECT_FALSE(button->isHighlighted());
            EXPECT_TRUE(button->touchListener()->getClaimedTouches().empty());
            break;
        case Actor::kOneByOne:
            EXPECT_EQ(actorLog, "began#1 ended#1");
            EXPECT_TRUE(oneByOne->getClaimedTouches().empty());
            break;
        case Actor::kAllAtOnce:
            EXPECT_EQ(actorLog, "began#1 ended#1");
            break;
    }
    EXPECT_EQ(witnessLog, c.swallows && c.actor != Actor::kAllAtOnce ? "" : "began#1 ended#1");
}

// A claim that arrives after its touch ended is answered with a cancel: the
// claimer never heard the end, and a cancel gives no click.
const Case kCases[] = {
    // The button whose began callback lets its own finger go.
    {"ButtonEndedInBegan", Actor::kButton, Phase::kBegan, false, true, false, "began cancelled", "ended#1"},
    {"ButtonCancelledInBegan", Actor::kButton, Phase::kBegan, true, true, false, "began cancelled",
     "cancelled#1"},
    {"OpenButtonEndedInBegan", Actor::kButton, Phase::kBegan, false, false, false, "began cancelled", "ended#1"},
    {"OpenButtonCancelledInBegan", Actor::kButton, Phase::kBegan, true, false, false, "began cancelled",
     "cancelled#1"},
    // From its moved callback the button hears its own end there and then.
    {"OpenButtonEndedInMoved", Actor::kButton, Phase::kMoved, false, false, false, "began moved ended click",
     "began#1 ended#1"},
    {"OpenButtonCancelledInMoved", Actor::kButton, Phase::kMoved, true, false, false, "began moved cancelled",
     "began#1 cancelled#1"},
    // A new finger takes the slot at once; the button is pressed by both, and
    // the cancel of the first lets it go (no click when the second lifts).
    {"ButtonReusesTheSlotInBegan", Actor::kButton, Phase::kBegan, false, true, true,
     "began began cancelled cancelled", "ended#1"},

    {"ListenerEndedInBegan", Actor::kOneByOne, Phase::kBegan, false, false, false, "began#1 cancelled#1",
     "ended#1"},
    {"ListenerCancelledInBegan", Actor::kOneByOne, Phase::kBegan, true, false, false, "began#1 cancelled#1",
     "cancelled#1"},
    {"SwallowingListenerEndedInBegan", Actor::kOneByOne, Phase::kBegan, false, true, false,
     "began#1 cancelled#1", "ended#1"},
    {"ListenerEndedInMoved", Actor::kOneByOne, Phase::kMoved, false, false, false, "began#1 moved#1 ended#1",
     "began#1 ended#1"},
    {"ListenerCancelledInMoved", Actor::kOneByOne, Phase::kMoved, true, false, false,
     "began#1 moved#1 cancelled#1", "began#1 cancelled#1"},
    {"ListenerReusesTheSlotInBegan", Actor::kOneByOne, Phase::kBegan, false, false, true,
     "began#1 began#2 cancelled#1 ended#2", "ended#1 began#2 ended#2"},
    {"ListenerReusesTheSlotInMoved", Actor::kOneByOne, Phase::kMoved, true, false, true,
     "began#1 moved#1 cancelled#1 began#2 ended#2", "began#1 cancelled#1 began#2 ended#2"},

    // Lower all-at-once listeners hear the end only, never a phase after it.
    {"AllAtOnceEndedInBegan", Actor::kAllAtOnce, Phase::kBegan, false, false, false, "began#1 ended#1",
     "ended#1"},
    {"AllAtOnceCancelledInBegan", Actor::kAllAtOnce, Phase::kBegan, true, false, false, "began#1 cancelled#1",
     "cancelled#1"},
    {"AllAtOnceEndedInMoved", Actor::kAllAtOnce, Phase::kMoved, false, false, false, "began#1 moved#1 ended#1",
     "began#1 ended#1"},
    {"AllAtOnceCancelledInMoved", Actor::kAllAtOnce, Phase::kMoved, true, false, false,
     "began#1 moved#1 cancelled#1", "began#1 cancelled#1"},
    {"AllAtOnceReusesTheSlotInBegan", Actor::kAllAtOnce, Phase::kBegan, false, false, true,
     "began#1 ended#1 began#2 ended#2", "ended#1 began#2 ended#2"},
};

INSTANTIATE_TEST_SUITE_P(Rows, TouchEndedInDispatchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Two fingers go down in one event; the first one's began lets the second
// go. The second is begun for nobody: it ended before its turn came.
using TouchLetGoInDispatchTest = test::UiTest;

TEST_F(TouchLetGoInDispatchTest, AFingerEndedBeforeItsTurnInTheBeganIsNotBegun) {
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    const intptr_t ids[] = {1, 2};
    const float xs[] = {kX, kX + 2};
    const float vy = static_cast<float>(kHeight) - kY;
    const float ys[] = {vy, vy};
    std::vector<std::string> heard;
    auto name = [](Touch* t) { return std::to_string(t->getId()); };

    auto* listener = EventListenerTouchOneByOne::create();
    bool armed = true;
    listener->onTouchBegan = [&](Touch* t, Event*) {
        heard.push_back("began " + name(t));
        if (armed) {
            armed = false;
            view()->handleTouchesCancel(1, &ids[1], &xs[1], &ys[1]);
        }
        return true;
    };
    listener->onTouchEnded = [&](Touch* t, Event*) { heard.push_back("ended " + name(t)); };
    listener->onTouchCancelled = [&](Touch* t, Event*) { heard.push_back("cancelled " + name(t)); };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    auto* witness = EventListenerTouchAllAtOnce::create();
    auto noteAll = [&](const char* what, const std::vector<Touch*>& touches) {
        for (Touch* t : touches) heard.push_back(std::string("witness ") + what + " " + name(t));
    };
    witness->onTouchesBegan = [&](const std::vector<Touch*>& t, Event*) { noteAll("began", t); };
    witness->onTouchesEnded = [&](const std::vector<Touch*>& t, Event*) { noteAll("ended", t); };
    witness->onTouchesCancelled = [&](const std::vector<Touch*>& t, Event*) { noteAll("cancelled", t); };
    dispatcher->addEventListenerWithFixedPriority(witness, 2);

    view()->handleTouchesBegin(2, ids, xs, ys);
    view()->handleTouchesEnd(2, ids, xs, ys);
    EXPECT_EQ(heard, (std::vector<std::string>{"began 0", "witness cancelled 1", "witness began 0", "ended 0",
                                               "witness ended 0"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());
    dispatcher->removeEventListener(listener);
    dispatcher->removeEventListener(witness);
}

// A one-by-one listener below the one that lets the finger go: it hears no
// phase after the end, and a claim it makes after the end is cancelled.
TEST_F(TouchLetGoInDispatchTest, ALowerListenerHearsNoPhaseAfterTheEnd) {
    struct Row {
        bool fromMoved;
        const char* lowerHears;
    };
    const Row rows[] = {{false, "began cancelled"}, {true, "began ended"}};
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fromMoved ? "from moved" : "from began");
        std::string lowerHeard;
        auto hear = [&lowerHeard](const char* what) {
            if (!lowerHeard.empty()) lowerHeard += ' ';
            lowerHeard += what;
        };
        bool armed = true;
        auto letGo = [&] {
            if (!armed) return;
            armed = false;
            const float vx = kX;
            const float vy = static_cast<float>(kHeight) - kY;
            view()->handleTouchesEnd(1, &kFinger, &vx, &vy);
        };
        auto* upper = EventListenerTouchOneByOne::create();
        upper->onTouchBegan = [&](Touch*, Event*) {
            if (!row.fromMoved) letGo();
            return true;
        };
        upper->onTouchMoved = [&](Touch*, Event*) { letGo(); };
        auto* lower = EventListenerTouchOneByOne::create();
        lower->onTouchBegan = [&](Touch* t, Event*) {
            EXPECT_NEAR(t->getLocation().x, kX, 2.0f);
            hear("began");
            return true;
        };
        lower->onTouchMoved = [&](Touch*, Event*) { hear("moved"); };
        lower->onTouchEnded = [&](Touch*, Event*) { hear("ended"); };
        lower->onTouchCancelled = [&](Touch*, Event*) { hear("cancelled"); };
        dispatcher->addEventListenerWithFixedPriority(upper, 1);
        dispatcher->addEventListenerWithFixedPriority(lower, 2);

        touchBegin(kX, kY, kFinger);
        touchMove(kX + 1, kY, kFinger);
        touchEnd(kX + 1, kY, kFinger);
        EXPECT_EQ(lowerHeard, row.lowerHears);
        EXPECT_TRUE(upper->getClaimedTouches().empty());
        EXPECT_TRUE(lower->getClaimedTouches().empty());
        dispatcher->removeEventListener(upper);
        dispatcher->removeEventListener(lower);
    }
}

// The view above a button that lets its own finger go in its began hears
// the press end as a cancel, and the next tap goes through it as usual.
TEST_F(TouchLetGoInDispatchTest, TheViewAboveHearsTheLateClaimCancelled) {
    auto* scroll = NotingScrollView::create();
    scroll->setDirection(ScrollView::Direction::VERTICAL);
    scroll->setContentSize(Size(40, 30));
    scroll->setInnerContainerSize(Size(40, 60));
    Widget* button = Widget::create();
    button->setIgnoreSize(false);
    button->setContentSize(Size(10, 10));
    button->setAnchorPoint(Vec2());
    button->setPosition(Vec2(10, 40));  // (10, 10) in the world
    button->setTouchEnabled(true);
    bool armed = true;
    int clicks = 0;
    button->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        if (type != Widget::TouchEventType::BEGAN || !armed) return;
        armed = false;
        const intptr_t id = kFinger;
        const float vx = kX;
        const float vy = static_cast<float>(kHeight) - kY;
        view()->handleTouchesCancel(1, &id, &vx, &vy);
    });
    button->addClickEventListener([&](Ref*) { ++clicks; });
    scroll->addChild(button);
    scene->addChild(scroll);
    stepFrame();

    touchBegin(kX, kY, kFinger);
    touchEnd(kX, kY, kFinger);
    stepFrame();
    EXPECT_EQ(scroll->offered, (std::vector<int>{0, 3}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(clicks, 0);

    tap(kX, kY);
    EXPECT_EQ(scroll->offered, (std::vector<int>{0, 3, 0, 2}));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isHighlighted());
}

}  // namespace
}  // namespace ui
}  // namespace tessel
