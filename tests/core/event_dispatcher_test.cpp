/*
 * These tests check how EventDispatcher delivers events and orders its listeners. They cover
 * fixed-priority order for custom events, the dispatcher and listener enable switches, the
 * listeners it refuses, stopping propagation, and adds and removals made during a dispatch,
 * including who holds the listener references. Touch tests check claims, swallowing and the single
 * cancel a claimer gets when it misses its touch's end. The scene-graph tests use a headless
 * director and its dispatcher to check node-based order and pausing. Each fixture builds its
 * listeners to log strings into `calls`, and each test compares that log with the expected order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fake_scene_graph.h"
#include "support/headless_director.h"
#include "tessel/core/acceleration.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/event_acceleration.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_keyboard.h"
#include "tessel/core/event_listener_acceleration.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/event_listener_keyboard.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/event_touch.h"
#include "tessel/core/touch.h"

namespace tessel {
namespace {

// A dispatcher of its own, enabled, with a log of who was called.
class EventDispatcherTest : public ::testing::Test {
protected:
    // This is a dispatcher of the test's own, not the director's, so nothing else adds listeners
    // to it.
    void SetUp() override {
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
    }
    // The dispatcher is released before the pool is cleared, so listeners still held by the pool
    // are freed by the clear.
    void TearDown() override {
        dispatcher->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // The returned pointer stays valid while the pool or the dispatcher holds the listener.
    EventListenerCustom* addNamed(const std::string& event, const std::string& name, int priority) {
        auto* listener = EventListenerCustom::create(event, [this, name](EventCustom*) { calls.push_back(name); });
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // A one-by-one listener that logs "<name> <phase>" and claims when told.
    EventListenerTouchOneByOne* addOneByOne(const std::string& name, int priority, bool claim, bool swallow) {
        auto* listener = EventListenerTouchOneByOne::create();
        // Swallowing is set before the add, so the very first began already sees it.
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, name, claim](Touch* t, Event*) {
            calls.push_back(name + " began " + std::to_string(t->getId()));
            return claim;
        };
        listener->onTouchMoved = [this, name](Touch* t, Event*) {
            calls.push_back(name + " moved " + std::to_string(t->getId()));
        };
        listener->onTouchEnded = [this, name](Touch* t, Event*) {
            calls.push_back(name + " ended " + std::to_string(t->getId()));
        };
        listener->onTouchCancelled = [this, name](Touch* t, Event*) {
            calls.push_back(name + " cancelled " + std::to_string(t->getId()));
        };
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // One line lists every touch of the batch. For example, touches 0 and 1 beginning together log
    // "all began 0 1".
    EventListenerTouchAllAtOnce* addAllAtOnce(const std::string& name, int priority) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto record = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& touches, Event*) {
                std::string line = name + " " + phase;
                for (Touch* t : touches) line += " " + std::to_string(t->getId());
                calls.push_back(line);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // Touches are added in vector order. One-by-one listeners are asked about touch 0 before touch
    // 1, as the picky test's log shows.
    void dispatchTouches(EventTouch::EventCode code, std::vector<Touch*> touches) {
        EventTouch event;
        event.setEventCode(code);
        for (Touch* t : touches) event.addTouch(t);
        dispatcher->dispatchEvent(&event);
    }

    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// The listeners are added out of order at 3, -5, 2 and -1, and are called sorted ascending. The
// "tock" listener is never called by a "tick" dispatch.
TEST_F(EventDispatcherTest, FixedListenersRunInAscendingPriorityAndOnlyForTheirName) {
    addNamed("tick", "p3", 3);
    addNamed("tick", "p-5", -5);
    addNamed("tick", "p2", 2);
    addNamed("tick", "p-1", -1);
    addNamed("tock", "other", 1);
    dispatcher->dispatchCustomEvent("tick");
    EXPECT_EQ(calls, (Calls{"p-5", "p-1", "p2", "p3"}));
}

TEST_F(EventDispatcherTest, CustomEventsCarryUserDataAndNothingIsDeliveredWhileDisabled) {
    void* seen = nullptr;
    dispatcher->addCustomEventListener("level", [&](EventCustom* e) { seen = e->getUserData(); });
    int payload = 3;
    // While disabled, nothing is delivered, so `seen` keeps its null value from before.
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("level", &payload);
    EXPECT_EQ(seen, nullptr);
    dispatcher->setEnabled(true);
    dispatcher->dispatchCustomEvent("level", &payload);
    EXPECT_EQ(seen, &payload);
}

// A listener with no callback is not registered. Its count of 1 is the pool's alone, so the
// dispatcher took no hold on it.
TEST_F(EventDispatcherTest, RefusesUnavailableListenersAndPriorityZero) {
    auto* empty = EventListenerCustom::create("x", nullptr);
    dispatcher->addEventListenerWithFixedPriority(empty, 1);
    EXPECT_FALSE(empty->isRegistered());
    EXPECT_EQ(empty->getReferenceCount(), 1u);

    auto* zero = EventListenerCustom::create("x", [this](EventCustom*) { calls.push_back("zero"); });
    // Priority 0 is refused for fixed listeners, so the dispatch below reaches no one.
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
    dispatcher->dispatchCustomEvent("x");
    EXPECT_TRUE(calls.empty());

    EventListenerCustom* returned = dispatcher->addCustomEventListener("x", nullptr);
    ASSERT_NE(returned, nullptr) << "the listener is returned even when refused";
    EXPECT_FALSE(returned->isRegistered());
}

// "first" at -1 runs, then the stopper at 1. The stop keeps "after" at 2 from running.
TEST_F(EventDispatcherTest, StoppingTheEventEndsTheDispatch) {
    addNamed("e", "first", -1);
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [this](EventCustom* e) {
                                                                                  calls.push_back("stopper");
                                                                                  e->stopPropagation();
                                                                              }),
                                                  1);
    addNamed("e", "after", 2);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"first", "stopper"}));
}

// The muted listener stays registered but is passed over while disabled.
TEST_F(EventDispatcherTest, DisabledListenersAreSkipped) {
    EventListenerCustom* muted = addNamed("e", "muted", 1);
    addNamed("e", "loud", 2);
    muted->setEnabled(false);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"loud"}));
}

// `added` makes only the first dispatch add "late". Later dispatches would otherwise add one more
// listener each time.
TEST_F(EventDispatcherTest, ListenersAddedDuringADispatchWaitForTheNextOne) {
    bool added = false;
    dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        calls.push_back("adder");
        if (!added) {
            added = true;
            addNamed("e", "late", -10);  // would run first if filed at once
        }
    });
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"adder"}));
    calls.clear();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"late", "adder"}));
}

// "victim" comes after the remover in order. It must be skipped although the walk has not reached
// it yet.
TEST_F(EventDispatcherTest, ListenersRemovedDuringADispatchAreNotCalledAgainAndLiveUntilItEnds) {
    EventListenerCustom* victim = nullptr;
    EventListenerCustom* self = nullptr;
    self = EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("remover");
        dispatcher->removeEventListener(victim);
        dispatcher->removeEventListener(self);  // its own callback keeps running
        calls.push_back("remover still here");
    });
    dispatcher->addEventListenerWithFixedPriority(self, 1);
    victim = addNamed("e", "victim", 2);
    // Only the dispatcher holds them from here on.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // With a count of 1, freeing `self` on removal would free it during its own callback. The
    // dispatcher must keep removed listeners until the dispatch ends.
    EXPECT_EQ(self->getReferenceCount(), 1u);

    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"remover", "remover still here"}));
    calls.clear();
    dispatcher->dispatchCustomEvent("e");
    // Both removals took effect once the dispatch ended.
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventDispatcherTest, ListenerAddedAndRemovedInOneDispatchIsNeverFiled) {
    int lateCalls = 0;
    EventListenerCustom* late = nullptr;
    dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        // Only the first dispatch creates `late`. The second dispatch checks that it was never
        // filed.
        if (late) return;
        late = EventListenerCustom::create("e", [&](EventCustom*) { ++lateCalls; });
        // The test's own hold lets `late` be checked after the dispatcher lets go.
        late->retain();
        dispatcher->addEventListenerWithFixedPriority(late, 5);
        dispatcher->removeEventListener(late);
    });
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(lateCalls, 0);
    EXPECT_FALSE(late->isRegistered());
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(late->getReferenceCount(), 1u) << "the dispatcher let go of it";
    late->release();
}

// After the drain, the count of 2 is the test's retain plus the dispatcher's hold.
TEST_F(EventDispatcherTest, RemovingOutsideADispatchReleasesAtOnce) {
    EventListenerCustom* listener = addNamed("e", "l", 1);
    listener->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    // Outside a dispatch, removal drops the dispatcher's hold at once rather than waiting for a
    // dispatch to end.
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    EXPECT_FALSE(listener->isRegistered());
    dispatcher->removeEventListener(listener);  // not held any more: nothing
    dispatcher->removeEventListener(nullptr);
    listener->release();
}

// These three ids survive removeAllEventListeners. The "game" listener and the keyboard listener
// do not.
TEST_F(EventDispatcherTest, RemoveAllSparesTheInternalIds) {
    const std::vector<std::string> internal = {"event_come_to_foreground", "event_come_to_background",
                                               "event_renderer_recreated"};
    for (const std::string& id : internal) addNamed(id, id, 1);
    addNamed("game", "game", 1);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](int, Event*) { calls.push_back("key"); };
    dispatcher->addEventListenerWithFixedPriority(keys, 1);

    dispatcher->removeAllEventListeners();
    for (const std::string& id : internal) dispatcher->dispatchCustomEvent(id);
    dispatcher->dispatchCustomEvent("game");
    // This is a press of key code 1. With the keyboard listener gone, it must log nothing.
    EventKeyboard press(1, true);
    dispatcher->dispatchEvent(&press);
    // Only the three internal names appear, in the order they were dispatched.
    EXPECT_EQ(calls, internal);
    EXPECT_FALSE(keys->isRegistered());
}

// The test passes the event name "e" as the listener id. The call removes both listeners, so
// "second" is skipped in this dispatch and nothing is heard in the next.
TEST_F(EventDispatcherTest, RemoveForListenerIdDuringADispatchSkipsTheRest) {
    dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        calls.push_back("first");
        dispatcher->removeEventListenersForListenerID("e");
    });
    addNamed("e", "second", 2);
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"first"}));
}

// The keyboard and acceleration listeners are each reached by their own event type, and each
// callback gets the key code or sample it was sent.
TEST_F(EventDispatcherTest, KeyboardAndAccelerationEventsReachTheirListeners) {
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](int code, Event*) { calls.push_back("pressed " + std::to_string(code)); };
    keys->onKeyReleased = [this](int code, Event*) { calls.push_back("released " + std::to_string(code)); };
    dispatcher->addEventListenerWithFixedPriority(keys, 1);
    auto* motion = EventListenerAcceleration::create([this](Acceleration* a, Event*) {
        calls.push_back("acceleration " + std::to_string(static_cast<int>(a->y)));
    });
    dispatcher->addEventListenerWithFixedPriority(motion, 1);

    EventKeyboard down(65, true);
    EventKeyboard up(65, false);
    dispatcher->dispatchEvent(&down);
    dispatcher->dispatchEvent(&up);
    Acceleration sample;
    sample.y = -9;
    EventAcceleration tilt(sample);
    dispatcher->dispatchEvent(&tilt);
    EXPECT_EQ(calls, (Calls{"pressed 65", "released 65", "acceleration -9"}));
}

// ---------------------------------------------------------------------------
// Touches

class TouchDispatchTest : public EventDispatcherTest {
protected:
    // Touch i gets id i at point (10*i, 5) after the base SetUp has made the dispatcher.
    void SetUp() override {
        EventDispatcherTest::SetUp();
        for (int i = 0; i < 2; ++i) touches[i].setTouchPoint(i, 10.0f * i, 5);
    }
    Touch touches[2];
};

// The refuser at -1 is asked first but returns false, so only the claimer at 1 hears MOVED and
// ENDED.
TEST_F(TouchDispatchTest, OnlyTheClaimingListenerGetsTheLaterPhases) {
    addOneByOne("refuser", -1, false, false);
    addOneByOne("claimer", 1, true, false);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
    dispatchTouches(EventTouch::EventCode::MOVED, {&touches[0]});
    dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
    dispatchTouches(EventTouch::EventCode::MOVED, {&touches[0]});  // the claim ended with the touch
    EXPECT_EQ(calls, (Calls{"refuser began 0", "claimer began 0", "claimer moved 0", "claimer ended 0"}));
}

TEST_F(TouchDispatchTest, CancelEndsTheClaimToo) {
    EventListenerTouchOneByOne* claimer = addOneByOne("claimer", 1, true, false);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
    EXPECT_EQ(claimer->getClaimedTouches().size(), 1u);
    // The clone is never added to the dispatcher; it is only compared for its claims.
    EventListenerTouchOneByOne* copy = claimer->clone();
    EXPECT_EQ(copy->getClaimedTouches(), claimer->getClaimedTouches()) << "a clone copies the claims";
    dispatchTouches(EventTouch::EventCode::CANCELLED, {&touches[0]});
    EXPECT_TRUE(claimer->getClaimedTouches().empty());
    EXPECT_EQ(calls, (Calls{"claimer began 0", "claimer cancelled 0"}));
}

// "top" runs before the swallower and does not claim, so it hears only the began. The swallower's
// claim hides touch 0 from "below" and "all".
TEST_F(TouchDispatchTest, SwallowedTouchesReachNeitherLowerOneByOneNorAllAtOnceListeners) {
    addOneByOne("top", -1, false, false);
    addOneByOne("swallower", 1, true, true);
    addOneByOne("below", 2, true, false);
    addAllAtOnce("all", 3);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
    EXPECT_EQ(calls, (Calls{"top began 0", "swallower began 0"}));
    calls.clear();
    dispatchTouches(EventTouch::EventCode::MOVED, {&touches[0]});
    EXPECT_EQ(calls, (Calls{"swallower moved 0"}));
}

// Picky is asked about both touches first. Touch 1 is claimed and swallowed, so the all-at-once
// listener is called once with only touch 0.
TEST_F(TouchDispatchTest, AllAtOnceListenersGetOnlyTheTouchesNobodySwallowed) {
    auto* picky = EventListenerTouchOneByOne::create();
    picky->setSwallowTouches(true);
    picky->onTouchBegan = [this](Touch* t, Event*) {
        calls.push_back("picky began " + std::to_string(t->getId()));
        return t->getId() == 1;  // claims (and swallows) only touch 1
    };
    dispatcher->addEventListenerWithFixedPriority(picky, 1);
    addAllAtOnce("all", 2);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Calls{"picky began 0", "picky began 1", "all began 0"}));
}

// The swallower claims each touch in turn, so "below" is asked about neither.
TEST_F(TouchDispatchTest, SwallowingWithOnlyOneByOneListenersStopsTheWalkPerTouch) {
    addOneByOne("swallower", 1, true, true);
    addOneByOne("below", 2, true, false);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Calls{"swallower began 0", "swallower began 1"}));
}

// The stop on touch 0 keeps "below" from being asked. It also keeps touch 1 from being dispatched
// at all, and the all-at-once listener from being called.
TEST_F(TouchDispatchTest, StoppingEndsTheDispatchOfEveryRemainingTouch) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* t, Event* e) {
        calls.push_back("stopper began " + std::to_string(t->getId()));
        e->stopPropagation();
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    addOneByOne("below", 2, true, false);
    addAllAtOnce("all", 3);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0], &touches[1]});
    EXPECT_EQ(calls, (Calls{"stopper began 0"}));
}

// A claim ends with its touch. The touch objects stand still, so a touch
// begun again on one of them is what the allocator does when it hands a
// freed touch's block to the next touch.

class TouchLifeTest : public TouchDispatchTest {
protected:
    // Logs like addOneByOne; claims while `claims` is true.
    EventListenerTouchOneByOne* addClaimer(const std::string& name, int priority, bool swallow = false) {
        auto* listener = addOneByOne(name, priority, true, swallow);
        listener->onTouchBegan = [this, name](Touch* t, Event*) {
            calls.push_back(name + " began " + std::to_string(t->getId()));
            return claims[name];
        };
        claims[name] = true;
        return listener;
    }
    std::map<std::string, bool> claims;
};

TEST_F(TouchLifeTest, AClaimerThatMissesTheEndIsToldOnceThatTheTouchWasCancelled) {
    struct Case {
        const char* name;
        EventTouch::EventCode end;
        // Keeps `claimer` from hearing the end; `earlier` runs before it.
        std::function<void(EventListenerTouchOneByOne* earlier, EventListenerTouchOneByOne* claimer)> miss;
    };
    // The four cases are: the claimer disabled for an ENDED, disabled for a CANCELLED, cut off by
    // a stop in the earlier listener's end callback, and cut off by the earlier listener
    // swallowing.
    const Case cases[] = {
        {"disabled", EventTouch::EventCode::ENDED,
         [](EventListenerTouchOneByOne*, EventListenerTouchOneByOne* claimer) { claimer->setEnabled(false); }},
        {"disabled, touch cancelled", EventTouch::EventCode::CANCELLED,
         [](EventListenerTouchOneByOne*, EventListenerTouchOneByOne* claimer) { claimer->setEnabled(false); }},
        {"event stopped before it", EventTouch::EventCode::ENDED,
         [](EventListenerTouchOneByOne* earlier, EventListenerTouchOneByOne*) {
             earlier->onTouchEnded = [](Touch*, Event* e) { e->stopPropagation(); };
         }},
        {"swallowed before it", EventTouch::EventCode::ENDED,
         [](EventListenerTouchOneByOne* earlier, EventListenerTouchOneByOne*) { earlier->setSwallowTouches(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        calls.clear();
        // Both listeners claim touch 0, and "earlier" at priority 1 is walked before "claimer" at
        // 2.
        EventListenerTouchOneByOne* earlier = addClaimer("earlier", 1);
        EventListenerTouchOneByOne* claimer = addClaimer("claimer", 2);
        dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
        // The miss is applied after the began, so both claims already stand.
        c.miss(earlier, claimer);
        calls.clear();
        dispatchTouches(c.end, {&touches[0]});
        // The claimer is told exactly once, with a cancel, whatever kept it from the end.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "claimer cancelled 0"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "claimer ended 0"), 0);
        EXPECT_TRUE(claimer->getClaimedTouches().empty());
        // "earlier" heard the end, so its claim is gone too.
        EXPECT_TRUE(earlier->getClaimedTouches().empty());

        // The next touch on the same block is not the claimer's.
        claimer->setEnabled(true);
        earlier->onTouchEnded = nullptr;
        claims["earlier"] = claims["claimer"] = false;
        calls.clear();
        dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
        dispatchTouches(EventTouch::EventCode::MOVED, {&touches[0]});
        dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
        // Both are asked about the began and neither claims, so the MOVED and ENDED of the reused
        // touch reach no one.
        EXPECT_EQ(calls, (Calls{"earlier began 0", "claimer began 0"}));
    }
}

// Both listeners claim touches 0 and 1. Each end reaches each claimer once, and no extra cancel
// follows.
TEST_F(TouchLifeTest, ClaimersHearingTheEndAreNotToldAgain) {
    addClaimer("a", 1);
    addClaimer("b", 2);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0], &touches[1]});
    calls.clear();
    dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
    dispatchTouches(EventTouch::EventCode::CANCELLED, {&touches[1]});
    EXPECT_EQ(calls, (Calls{"a ended 0", "b ended 0", "a cancelled 1", "b cancelled 1"}));
}

TEST_F(TouchLifeTest, CancelCallbacksMayRemoveAddAndEndOtherTouches) {
    EventListenerTouchOneByOne* first = addClaimer("first", 1);
    EventListenerTouchOneByOne* second = addClaimer("second", 2);
    EventListenerTouchOneByOne* other = addClaimer("other", 3);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
    // After touch 0 is claimed by all three listeners, only "other" claims touch 1.
    claims["first"] = claims["second"] = false;
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[1]});
    EXPECT_EQ(other->getClaimedTouches().size(), 2u);
    // All three are disabled, so each misses the coming end of touch 0 and is due a cancel
    // instead.
    for (EventListenerTouchOneByOne* l : {first, second, other}) l->setEnabled(false);

    EventListenerTouchOneByOne* joiner = nullptr;
    // Only `first` has its cancel callback replaced. Inside it the test removes `second`, adds
    // `joiner`, and ends touch 1 in a nested dispatch.
    first->onTouchCancelled = [&](Touch* t, Event* e) {
        calls.push_back("first cancelled " + std::to_string(t->getId()));
        // The cancel callback is handed an event coded CANCELLED, even though the event being
        // dispatched was ENDED.
        EXPECT_EQ(static_cast<EventTouch*>(e)->getEventCode(), EventTouch::EventCode::CANCELLED);
        dispatcher->removeEventListener(second);
        joiner = EventListenerTouchOneByOne::create();
        joiner->onTouchBegan = [this](Touch*, Event*) {
            calls.push_back("joiner began");
            return false;
        };
        // `joiner` is added during the dispatch, so it is filed only after the dispatch ends.
        dispatcher->addEventListenerWithFixedPriority(joiner, 4);
        dispatchTouches(EventTouch::EventCode::ENDED, {&touches[1]});
    };
    calls.clear();
    dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
    // `other` hears of touch 1 inside first's callback, then of touch 0.
    EXPECT_EQ(calls, (Calls{"first cancelled 0", "other cancelled 1", "other cancelled 0"}));
    EXPECT_FALSE(second->isRegistered());
    for (EventListenerTouchOneByOne* l : {first, second, other}) EXPECT_TRUE(l->getClaimedTouches().empty());
    ASSERT_NE(joiner, nullptr);
    EXPECT_TRUE(joiner->isRegistered());
    calls.clear();
    // The three old listeners are still disabled, so the new touch reaches only `joiner`.
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
    EXPECT_EQ(calls, (Calls{"joiner began"}));
}

// `leaver` claims touches 0 and 1.
TEST_F(TouchLifeTest, ListenersLeavingOrJoiningHoldNoClaimOnEndedTouches) {
    EventListenerTouchOneByOne* leaver = addClaimer("leaver", 1);
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0], &touches[1]});
    // The clone copies both claims and the logging callbacks. Its lines therefore also read
    // "leaver ...".
    EventListenerTouchOneByOne* copy = leaver->clone();
    // Once removed, `leaver` will never hear these touches end, so its claims are dropped.
    dispatcher->removeEventListener(leaver);
    EXPECT_TRUE(leaver->getClaimedTouches().empty()) << "it will never hear their ends";

    // The copy joins after touch 0 ended: it keeps its claim on touch 1 only.
    calls.clear();
    dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
    dispatcher->addEventListenerWithFixedPriority(copy, 2);
    // The claim on touch 0 was dropped because that touch ended while the copy was out of the
    // dispatcher.
    EXPECT_EQ(copy->getClaimedTouches(), (std::vector<Touch*>{&touches[1]}));
    dispatchTouches(EventTouch::EventCode::MOVED, {&touches[0], &touches[1]});
    dispatchTouches(EventTouch::EventCode::ENDED, {&touches[1]});
    // Both lines come from the copy. No line for touch 0 appears, because no listener claims it.
    EXPECT_EQ(calls, (Calls{"leaver moved 1", "leaver ended 1"}));
    EXPECT_TRUE(copy->getClaimedTouches().empty());
}

TEST_F(TouchLifeTest, ATouchBeganAgainWithoutAnEndTakesNoOldClaim) {
    // A touch dropped without events (the view's touch table reset) leaves
    // its block to the next touch.
    addClaimer("claimer", 1);
    // Touch 0 begins and is claimed, and then begins again without an end in between.
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
    claims["claimer"] = false;
    calls.clear();
    dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
    dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
    // The only line is the second began, which did not claim. The ENDED finds no old claim, so
    // nothing more is logged.
    EXPECT_EQ(calls, (Calls{"claimer began 0"}));
}

TEST_F(TouchLifeTest, AListenerLeavingAndRejoiningInItsOwnCallbackIsFiledOnce) {
    struct Case {
        const char* name;
        // This is the phase whose callback runs the steps, and it is tested with ENDED and BEGAN.
        EventTouch::EventCode phase;  // whose callback does it
        const char* steps;            // r: removes itself, a: adds itself
    };
    const Case cases[] = {
        {"rejoins as its touch ends", EventTouch::EventCode::ENDED, "ra"},
        {"rejoins as its touch begins", EventTouch::EventCode::BEGAN, "ra"},
        {"rejoins and leaves again, then is added once more", EventTouch::EventCode::ENDED, "rar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // `self` claims, so it hears every phase of each touch.
        EventListenerTouchOneByOne* self = addClaimer("self", 1);
        const auto began = self->onTouchBegan;
        const auto ended = self->onTouchEnded;
        bool due = true;
        // The steps run only during the first tap. The second tap checks how many times `self`
        // ended up filed.
        auto leaveAndRejoin = [&] {
            if (!due) return;
            due = false;
            for (const char* step = c.steps; *step; ++step) {
                if (*step == 'r') {
                    dispatcher->removeEventListener(self);
                } else {
                    dispatcher->addEventListenerWithFixedPriority(self, 1);
                }
            }
        };
        if (c.phase == EventTouch::EventCode::ENDED) {
            self->onTouchEnded = [&](Touch* t, Event* e) {
                ended(t, e);
                leaveAndRejoin();
            };
        } else {
            // In the BEGAN case the steps run before the logging began, and the claim is still
            // returned.
            self->onTouchBegan = [&](Touch* t, Event* e) {
                leaveAndRejoin();
                return began(t, e);
            };
        }
        dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
        dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
        // After "rar" `self` is out, so it is added back here exactly once.
        if (!self->isRegistered()) dispatcher->addEventListenerWithFixedPriority(self, 1);

        // The next tap: each phase once.
        calls.clear();
        dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
        dispatchTouches(EventTouch::EventCode::MOVED, {&touches[0]});
        dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
        // A duplicate entry would show as a doubled line for some phase.
        EXPECT_EQ(calls, (Calls{"self began 0", "self moved 0", "self ended 0"}));

        // One removal takes it out.
        dispatcher->removeEventListener(self);
        calls.clear();
        dispatchTouches(EventTouch::EventCode::BEGAN, {&touches[0]});
        dispatchTouches(EventTouch::EventCode::ENDED, {&touches[0]});
        // One removal empties it, which shows it was filed only once.
        EXPECT_TRUE(calls.empty());
    }
}

// ---------------------------------------------------------------------------
// Scene-graph order, with a running scene of stand-in nodes

class SceneGraphDispatchTest : public test::HeadlessDirectorTest {
protected:
    // The scene node is made here but only runs when a test calls runScene.
    void SetUp() override {
        test::HeadlessDirectorTest::SetUp();
        scene = graph.makeNode("scene");
    }

    // Unlike the fixtures above, this uses the director's own dispatcher.
    EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // The listener checks that the current target is its node, and logs the node's name.
    void addFor(test::FakeNode* node) {
        auto* listener = EventListenerCustom::create("e", [this, node](EventCustom* e) {
            EXPECT_EQ(e->getCurrentTarget(), node->asNode());
            calls.push_back(node->name);
        });
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, node->asNode());
    }
    void addFixed(const std::string& name, int priority) {
        // A fixed-priority listener sees no current target.
        auto* listener = EventListenerCustom::create("e", [this, name](EventCustom* e) {
            EXPECT_EQ(e->getCurrentTarget(), nullptr);
            calls.push_back(name);
        });
        dispatcher()->addEventListenerWithFixedPriority(listener, priority);
    }
    // The scene is run and one frame is stepped. Listeners in these tests are added after this
    // call.
    void runScene() {
        director()->runWithScene(scene->asScene());
        stepFrame();
    }

    test::FakeSceneGraph graph;
    test::FakeNode* scene = nullptr;
    Calls calls;
};

// Negative fixed listeners run first, then scene-graph listeners, then positive fixed ones,
// whatever order they were added in.
TEST_F(SceneGraphDispatchTest, NegativeFixedThenSceneGraphThenPositiveFixed) {
    test::FakeNode* node = scene->addChild(graph.makeNode("node"));
    runScene();
    addFixed("p3", 3);
    addFor(node);
    addFixed("p-5", -5);
    dispatcher()->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"p-5", "node", "p3"}));
}

// The leaver removes itself and dispatches again while its removed entry is still in the list. The
// nested dispatch logs "node" and "p3" before the outer dispatch goes on with them.
TEST_F(SceneGraphDispatchTest, ANegativeListenerRemovedBeforeANestedDispatchLeavesTheOrderIntact) {
    test::FakeNode* node = scene->addChild(graph.makeNode("node"));
    runScene();
    addFor(node);
    addFixed("p3", 3);
    EventListenerCustom* leaver = nullptr;
    leaver = EventListenerCustom::create("e", [this, &leaver](EventCustom*) {
        calls.push_back("p-5");
        dispatcher()->removeEventListener(leaver);
        // Sorted again while the removed listener is still in the list.
        dispatcher()->dispatchCustomEvent("e");
    });
    dispatcher()->addEventListenerWithFixedPriority(leaver, -5);
    dispatcher()->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"p-5", "node", "p3", "node", "p3"}));
    calls.clear();
    dispatcher()->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"node", "p3"})) << "the positive listener still comes after the scene graph";
}

TEST_F(SceneGraphDispatchTest, NodesDrawnLaterAreCalledFirst) {
    test::FakeNode* first = scene->addChild(graph.makeNode("first"));
    test::FakeNode* second = scene->addChild(graph.makeNode("second"));
    test::FakeNode* high = scene->addChild(graph.makeNode("high"));
    test::FakeNode* behind = second->addChild(graph.makeNode("behind"));
    // Global z 1 is drawn after every node at 0, so "high" is called first.
    high->globalZOrder = 1;  // before any node of global z 0
    behind->localZOrder = -1;  // walked before its parent
    runScene();
    for (test::FakeNode* n : {first, second, high, behind}) addFor(n);
    addFor(scene);
    dispatcher()->dispatchCustomEvent("e");
    // The draw order is scene, first, behind, second, high. Calls run in the reverse of that
    // order.
    EXPECT_EQ(calls, (Calls{"high", "second", "behind", "first", "scene"}));
}

// "outsider" is never added under the running scene, so its listener stays paused and hears
// nothing.
TEST_F(SceneGraphDispatchTest, ListenersOfNodesOutsideTheRunningSceneArePaused) {
    test::FakeNode* outsider = graph.makeNode("outsider");
    runScene();
    addFor(outsider);
    dispatcher()->dispatchCustomEvent("e");
    EXPECT_TRUE(calls.empty());
    // Entering the running scene resumes them.
    scene->addChild(outsider);
    graph.onEnter(outsider->asNode());
    dispatcher()->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"outsider"}));
}

// A listener heard while its node ran, taken out, and filed again after the
// node left the scene: it waits for the node to enter again, whether it is
// filed at once or queued by a dispatch under way.
TEST_F(SceneGraphDispatchTest, AListenerAddedBackAfterItsNodeLeftWaitsForTheNodeToEnter) {
    // There is no TearDown between the two passes. The second pass adds a new node to a scene that
    // is already running.
    for (const bool duringADispatch : {false, true}) {
        SCOPED_TRACE(duringADispatch ? "added back during a dispatch" : "added back between dispatches");
        test::FakeNode* node = scene->addChild(graph.makeNode(duringADispatch ? "queued" : "filed"));
        runScene();
        graph.onEnter(node->asNode());
        auto* listener = EventListenerCustom::create("e", [this, node](EventCustom*) { calls.push_back(node->name); });
        // The test's hold keeps the listener alive after the removal drops the dispatcher's hold.
        listener->retain();
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, node->asNode());
        dispatcher()->dispatchCustomEvent("e");
        ASSERT_EQ(calls, (Calls{node->name}));
        calls.clear();

        dispatcher()->removeEventListener(listener);
        // The node leaves before the listener is filed again, so the filing sees a node that is
        // away from the scene.
        graph.onExit(node->asNode());
        if (duringADispatch) {
            // The add is made during the "add" dispatch, so it is queued until that dispatch ends.
            auto* adder = EventListenerCustom::create("add", [this, listener, node](EventCustom*) {
                dispatcher()->addEventListenerWithSceneGraphPriority(listener, node->asNode());
            });
            dispatcher()->addEventListenerWithFixedPriority(adder, 1);
            dispatcher()->dispatchCustomEvent("add");
            // This removal happens outside a dispatch, so `adder` is gone before "e" is sent.
            dispatcher()->removeEventListener(adder);
        } else {
            dispatcher()->addEventListenerWithSceneGraphPriority(listener, node->asNode());
        }
        // In both passes the listener is paused as soon as the add has taken effect.
        EXPECT_TRUE(listener->isPaused());
        dispatcher()->dispatchCustomEvent("e");
        EXPECT_TRUE(calls.empty()) << "heard while its node is away from the scene";

        // Entering again resumes it, and it hears the next dispatch.
        graph.onEnter(node->asNode());
        dispatcher()->dispatchCustomEvent("e");
        EXPECT_EQ(calls, (Calls{node->name}));
        calls.clear();
        dispatcher()->removeEventListener(listener);
        listener->release();
    }
}

TEST_F(SceneGraphDispatchTest, RemovingATargetRemovesItsListenersAndItsChildren) {
    test::FakeNode* parent = scene->addChild(graph.makeNode("parent"));
    test::FakeNode* child = parent->addChild(graph.makeNode("child"));
    runScene();
    addFor(parent);
    addFor(child);
    addFor(scene);
    // Passing true also removes the listeners of the parent's children, so only the scene's
    // listener is left.
    dispatcher()->removeEventListenersForTarget(parent->asNode(), true);
    dispatcher()->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (Calls{"scene"}));
}

TEST_F(SceneGraphDispatchTest, AListenerAwayFromTheSceneWhenItsTouchEndsIsToldItWasCancelled) {
    test::FakeNode* node = scene->addChild(graph.makeNode("node"));
    runScene();
    // `claim` is read on each began. It is true for the first touch and turned off for the second.
    bool claim = true;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) { return claim; };
    listener->onTouchMoved = [this](Touch*, Event*) { calls.push_back("moved"); };
    listener->onTouchEnded = [this](Touch*, Event*) { calls.push_back("ended"); };
    listener->onTouchCancelled = [this, node](Touch*, Event* e) {
        EXPECT_EQ(e->getCurrentTarget(), node->asNode());
        calls.push_back("cancelled");
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, node->asNode());
    Touch touch;
    touch.setTouchPoint(0, 1, 1);
    auto send = [&](EventTouch::EventCode code) {
        EventTouch event;
        event.setEventCode(code);
        event.addTouch(&touch);
        dispatcher()->dispatchEvent(&event);
    };
    send(EventTouch::EventCode::BEGAN);
    // The listener is paused while it holds the claim, so it cannot hear the ENDED normally.
    dispatcher()->pauseEventListenersForTarget(node->asNode());  // its screen is away
    send(EventTouch::EventCode::ENDED);
    // It is told of a cancel instead of the end, with its node still as the current target.
    EXPECT_EQ(calls, (Calls{"cancelled"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());

    dispatcher()->resumeEventListenersForTarget(node->asNode());
    // The second touch is not claimed, and the began callback logs nothing. The log must therefore
    // stay as it was, showing that no claim carried over to the reused touch.
    claim = false;
    send(EventTouch::EventCode::BEGAN);
    send(EventTouch::EventCode::MOVED);
    send(EventTouch::EventCode::ENDED);
    EXPECT_EQ(calls, (Calls{"cancelled"}));
}

}  // namespace
}  // namespace tessel
