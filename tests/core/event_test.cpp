/*
 * Tests that event listeners, touches and events keep the contracts the engine relies on.
 * Listeners made by create() land in the current autorelease pool, and the fixture's teardown
 * empties that pool after each test. The listener tests cover when each listener kind counts as
 * available, the state and ID a new listener starts with, and what clone() carries over. The plain
 * tests trace how a Touch moves its points forward and how custom and acceleration events keep
 * their payloads.
 */
#include <gtest/gtest.h>

#include "tessel/core/acceleration.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/event_acceleration.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_keyboard.h"
#include "tessel/core/event_listener_acceleration.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/event_listener_keyboard.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/touch.h"

namespace tessel {
namespace {

class EventListenerTest : public ::testing::Test {
protected:
    // Clearing the pool after each test releases the listeners that create() left there, so one
    // test's objects never stay alive into the next.
    void TearDown() override { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }
};

// Each kind needs a different minimum: one-by-one needs onTouchBegan, all-at-once is satisfied by
// onTouchesCancelled alone, keyboard by onKeyReleased alone, and custom by a non-null callback. An
// acceleration listener reports available even when its callback is null.
TEST_F(EventListenerTest, AvailabilityFollowsTheCallbacksEachKindNeeds) {
    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchMoved = [](Touch*, Event*) {};
    oneByOne->onTouchEnded = [](Touch*, Event*) {};
    oneByOne->onTouchCancelled = [](Touch*, Event*) {};
    // Setting moved, ended and cancelled is still not enough without began.
    EXPECT_FALSE(oneByOne->checkAvailable()) << "began is what claims touches";
    oneByOne->onTouchBegan = [](Touch*, Event*) { return true; };
    EXPECT_TRUE(oneByOne->checkAvailable());

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    EXPECT_FALSE(allAtOnce->checkAvailable());
    allAtOnce->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
    EXPECT_TRUE(allAtOnce->checkAvailable());

    auto* keyboard = EventListenerKeyboard::create();
    EXPECT_FALSE(keyboard->checkAvailable());
    keyboard->onKeyReleased = [](int, Event*) {};
    EXPECT_TRUE(keyboard->checkAvailable());

    EXPECT_FALSE(EventListenerCustom::create("x", nullptr)->checkAvailable());
    EXPECT_TRUE(EventListenerCustom::create("x", [](EventCustom*) {})->checkAvailable());
    EXPECT_TRUE(EventListenerAcceleration::create(nullptr)->checkAvailable());
}

// Built-in kinds get fixed IDs with the "__ts_" prefix, while a custom listener's ID is the event
// name it was created with, here "game_over".
TEST_F(EventListenerTest, NewListenersAreUnregisteredPausedAndEnabledWithTheirIds) {
    struct Case {
        EventListener* listener;
        EventListener::Type type;
        const char* id;
    } cases[] = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE, "__ts_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE, "__ts_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__ts_keyboard"},
        {EventListenerAcceleration::create([](Acceleration*, Event*) {}), EventListener::Type::ACCELERATION,
         "__ts_acceleration"},
        {EventListenerCustom::create("game_over", [](EventCustom*) {}), EventListener::Type::CUSTOM, "game_over"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        // A fresh listener is unregistered and paused but enabled, and its single reference is the
        // one held by the autorelease pool.
        EXPECT_FALSE(c.listener->isRegistered());
        EXPECT_TRUE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_EQ(c.listener->getReferenceCount(), 1u);
        EXPECT_TRUE(AutoreleasePoolStack::getInstance()->getCurrentPool()->contains(c.listener));
    }
}

TEST_F(EventListenerTest, ClonesCopyTheCallbacks) {
    auto* original = EventListenerTouchOneByOne::create();
    int began = 0;
    // The lambda captures began by reference, so a call through the clone that raises it to 1
    // proves the callback itself was copied.
    original->onTouchBegan = [&](Touch*, Event*) { return ++began > 0; };
    original->setSwallowTouches(true);

    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->isSwallowTouches());
    Touch touch;
    // A null event is passed because this callback never reads it.
    copy->onTouchBegan(&touch, nullptr);
    EXPECT_EQ(began, 1);

    int custom = 0;
    auto* named = EventListenerCustom::create("level_done", [&](EventCustom*) { ++custom; });
    EventListenerCustom* namedCopy = named->clone();
    EXPECT_EQ(namedCopy->getListenerID(), "level_done");
    EXPECT_TRUE(namedCopy->checkAvailable());

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [](int, Event*) {};
    // The clone is only checked for availability, so it only has to keep onKeyPressed.
    EXPECT_TRUE(keys->clone()->checkAvailable());
}

// The first point fixes start, current and previous at (10,20). Moving to (15,25) shifts (10,20)
// into previous. Moving again to (30,35) makes previous (15,25), while start stays at (10,20).
TEST(TouchTest, FirstPointFixesTheStartLaterPointsShiftIntoPrevious) {
    Touch touch;
    touch.setTouchPoint(3, 10, 20);
    EXPECT_EQ(touch.getId(), 3);
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10, 20));

    touch.setTouchPoint(3, 15, 25);
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getLocationInView(), Vec2(15, 25));

    touch.setTouchPoint(3, 30, 35);
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(15, 25));
}

TEST(EventTest, PayloadsAreCarriedAsGiven) {
    EventCustom custom("score");
    int payload = 7;
    custom.setUserData(&payload);
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(custom.getEventName(), "score");
    EXPECT_EQ(custom.getUserData(), &payload);
    EXPECT_FALSE(custom.isStopped());
    // stopPropagation only sets the flag that isStopped reads back.
    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());

    Acceleration sample;
    sample.x = 0.5;
    sample.y = -1;
    sample.z = 9.8;
    sample.timestamp = 12.25;
    // The sample is passed by value, so x still reads 0.5 after the local is changed to 100.
    EventAcceleration acceleration(sample);
    sample.x = 100;  // the event holds its own copy
    EXPECT_EQ(acceleration.getType(), Event::Type::ACCELERATION);
    EXPECT_EQ(acceleration.getAcceleration().x, 0.5);
    EXPECT_EQ(acceleration.getAcceleration().z, 9.8);
    EXPECT_EQ(acceleration.getAcceleration().timestamp, 12.25);
}

}  // namespace
}  // namespace tessel
