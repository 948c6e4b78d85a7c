// Listeners that leave, come back or change places while a dispatch that
// concerns them is running.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/event_touch.h"
#include "tessel/core/touch.h"

namespace tessel {
namespace {

using Calls = std::vector<std::string>;
using Code = EventTouch::EventCode;

const char* phaseName(Code code) {
    switch (code) {
        case Code::BEGAN: return "began";
        case Code::MOVED: return "moved";
        case Code::ENDED: return "ended";
        case Code::CANCELLED: return "cancelled";
    }
    return "?";
}

// A dispatcher of its own; listeners log "<name> <phase> <touch id>". The
// listeners are held by the dispatcher alone once the pool is drained.
class ReentryTest : public ::testing::Test {
protected:
    // Every case calls TearDown and SetUp again, so each case gets a new enabled dispatcher. Touch
    // i gets id i at point (10*i, 5): touch 0 sits at (0, 5) and touch 1 at (10, 5). The same two
    // Touch objects are used for every dispatch.
    void SetUp() override {
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        for (int i = 0; i < 2; ++i) touches[i].setTouchPoint(i, 10.0f * i, 5);
    }
    // The dispatcher is released before the pool is cleared. Listeners made by create() in the
    // finished case are then freed by the pool or by the dispatcher, whichever lets go last, and
    // none of them reaches the next case.
    void TearDown() override {
        dispatcher->release();
        drainPool();
    }
    // After this clear, a listener made by create() has only the references others took. In these
    // tests that is the dispatcher's add, plus any explicit retain.
    static void drainPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // The listener is built but not added. Its onTouchBegan logs and returns `claim`. Each later
    // phase gets its own logging callback, which captures the phase code through `log`. With the
    // default claim of false, it logs only the began of each touch, because only a claimer is sent
    // a touch's later phases.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, bool claim = false) {
        auto* listener = EventListenerTouchOneByOne::create();
        auto log = [this, name](Code code) {
            return [this, name, code](Touch* t, Event*) { note(name, code, t); };
        };
        listener->onTouchBegan = [this, name, claim](Touch* t, Event*) {
            note(name, Code::BEGAN, t);
            return claim;
        };
        listener->onTouchMoved = log(Code::MOVED);
        listener->onTouchEnded = log(Code::ENDED);
        listener->onTouchCancelled = log(Code::CANCELLED);
        return listener;
    }
    // Each callback logs one line per touch in the batch. A two-touch event therefore yields two
    // lines, such as "x began 0" and "x began 1".
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto log = [this, name](Code code) {
            return [this, name, code](const std::vector<Touch*>& ts, Event*) {
                for (Touch* t : ts) note(name, code, t);
            };
        };
        listener->onTouchesBegan = log(Code::BEGAN);
        listener->onTouchesMoved = log(Code::MOVED);
        listener->onTouchesEnded = log(Code::ENDED);
        listener->onTouchesCancelled = log(Code::CANCELLED);
        return listener;
    }
    // Logs "<name> e", or "<name> nested" for an "e" sent with user data.
    EventListenerCustom* custom(const std::string& name, std::function<void()> then = nullptr) {
        // A custom listener's callback cannot be swapped later, so `then` is captured here. It
        // runs after the line is logged, so anything it dispatches is logged after this listener's
        // own line.
        return EventListenerCustom::create("e", [this, name, then](EventCustom* e) {
            calls.push_back(name + (e->getUserData() ? " nested" : " e"));
            if (then) then();
        });
    }

    // This gives lines like "self began 0". The last character is the touch id, which the
    // nested-dispatch test reads back.
    void note(const std::string& name, Code code, Touch* t) {
        calls.push_back(name + " " + phaseName(code) + " " + std::to_string(t->getId()));
    }
    // The event lives on the stack and carries a single touch. dispatchEvent runs every callback
    // before returning, so a send made inside a callback is a nested dispatch.
    void send(Code code, Touch* touch) {
        EventTouch event;
        event.setEventCode(code);
        event.addTouch(touch);
        dispatcher->dispatchEvent(&event);
    }

    // This is created with new in SetUp and released in TearDown. It is not the director's
    // dispatcher.
    EventDispatcher* dispatcher = nullptr;
    // These objects outlive every dispatch, so beginning touch 0 again reuses the same Touch
    // address.
    Touch touches[2];
    Calls calls;
};

// ---------------------------------------------------------------------------
// Adding back a listener that only its stale entry holds

TEST_F(ReentryTest, AListenerAddedBackWhileOnlyItsStaleEntryHoldsItStaysAlive) {
    // Each case covers one of the four pairings of listener kind and re-add priority.
    struct Case {
        const char* name;
        // Removed during a dispatch of the other kind, its entry stays until
        // a dispatch of its own kind.
        bool isTouchListener;
        // This is the fixed priority used when the listener is added back. The value 1 is the
        // priority it was first added with.
        int priorityBack;
    };
    const Case cases[] = {
        {"a custom listener removed in a touch callback, back at its priority", false, 1},
        {"a custom listener removed in a touch callback, back at another", false, -4},
        {"a touch listener removed in a custom callback, back at its priority", true, 1},
        {"a touch listener removed in a custom callback, back at another", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        calls.clear();
        EventListener* listener = nullptr;
        if (c.isTouchListener) {
            listener = oneByOne("listener");
        } else {
            listener = custom("listener");
        }
        // The listener under test is added at 1. The remover is of the other kind, so its priority
        // of 2 puts it on a different list and does not order it against the listener.
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        // The other kind's listener removes it.
        if (c.isTouchListener) {
            dispatcher->addEventListenerWithFixedPriority(
                EventListenerCustom::create("e", [&](EventCustom*) { dispatcher->removeEventListener(listener); }), 2);
        } else {
            // The remover returns false, so it claims nothing. It only needs to be asked about the
            // began.
            auto* remover = EventListenerTouchOneByOne::create();
            remover->onTouchBegan = [&](Touch*, Event*) {
                dispatcher->removeEventListener(listener);
                return false;
            };
            dispatcher->addEventListenerWithFixedPriority(remover, 2);
        }
        // From here on the dispatcher is the only holder of both listeners. When the listener is
        // removed, only the dispatcher's entry keeps it alive.
        drainPool();
        // This dispatch goes only to the remover's kind. The listener's own list is not walked, so
        // its removed entry stays in that list while it is unregistered.
        if (c.isTouchListener) {
            dispatcher->dispatchCustomEvent("e");
        } else {
            send(Code::BEGAN, &touches[0]);
            send(Code::ENDED, &touches[0]);
        }
        ASSERT_FALSE(listener->isRegistered());
        calls.clear();

        // Added back through a plain pointer: the add is what holds it.
        dispatcher->addEventListenerWithFixedPriority(listener, c.priorityBack);
        // A count of 1 means the stale entry and the new add together hold it exactly once. A
        // count of 2 would mean it is held twice, and a count of 0 would mean it was freed.
        EXPECT_EQ(listener->getReferenceCount(), 1u);
        if (c.isTouchListener) {
            // Touch 1 is used so that the listener cannot hear a later phase of touch 0. The
            // single "began 1" line shows it was called once, not once for the stale entry and
            // once for the new add.
            send(Code::BEGAN, &touches[1]);
            send(Code::ENDED, &touches[1]);
            EXPECT_EQ(calls, (Calls{"listener began 1"}));
        } else {
            dispatcher->dispatchCustomEvent("e");
            EXPECT_EQ(calls, (Calls{"listener e"}));
        }
    }
}

// ---------------------------------------------------------------------------
// A listener leaving while it answers a began

TEST_F(ReentryTest, AListenerLeavingWhileItAnswersABeganIsLeftWithNoClaim) {
    struct Case {
        const char* name;
        // What happens during the listener's own onTouchBegan.
        std::function<void(EventDispatcher*, EventListenerTouchOneByOne* self)> leave;
        bool isBackAfterwards;
    };
    // Two cases end registered, and two end with the listener out of the dispatcher.
    const Case cases[] = {
        {"removes itself",
         [](EventDispatcher* d, EventListenerTouchOneByOne* self) { d->removeEventListener(self); }, false},
        {"removes itself and is added back",
         [](EventDispatcher* d, EventListenerTouchOneByOne* self) {
             d->removeEventListener(self);
             d->addEventListenerWithFixedPriority(self, 1);
         },
         true},
        {"is removed by a listener of an event it sends",
         [](EventDispatcher* d, EventListenerTouchOneByOne*) { d->dispatchCustomEvent("remove"); }, false},
        {"is removed with every touch listener and added back",
         [](EventDispatcher* d, EventListenerTouchOneByOne* self) {
             // Every one-by-one listener shares this id. Here `self` is the only one, so only
             // `self` is removed before it is added back.
             d->removeEventListenersForListenerID(self->getListenerID());
             d->addEventListenerWithFixedPriority(self, 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        calls.clear();
        EventListenerTouchOneByOne* self = oneByOne("self", true);
        // `self` both claims and swallows. Had its claim been kept, the MOVED and ENDED sends
        // below would reach it.
        self->setSwallowTouches(true);
        // The test's own hold keeps `self` alive through the removals in every case until the
        // release at the end of the loop.
        self->retain();
        const auto began = self->onTouchBegan;
        // `leave` runs only on the first began. The second tap below goes through the plain
        // logging callback.
        bool due = true;
        // The began is logged before leaving, and true is still returned. The dispatcher must
        // refuse that claim because the listener left while answering.
        self->onTouchBegan = [&](Touch* t, Event* e) {
            const bool answer = began(t, e);
            if (due) {
                due = false;
                c.leave(dispatcher, self);
            }
            return answer;
        };
        dispatcher->addEventListenerWithFixedPriority(self, 1);
        // Only the third case dispatches "remove". In the other cases this listener never runs.
        dispatcher->addEventListenerWithFixedPriority(
            EventListenerCustom::create("remove", [&](EventCustom*) { dispatcher->removeEventListener(self); }), 1);

        send(Code::BEGAN, &touches[0]);
        // The callback returned true, yet no claim is recorded.
        EXPECT_TRUE(self->getClaimedTouches().empty());
        EXPECT_EQ(self->isRegistered(), c.isBackAfterwards);
        send(Code::MOVED, &touches[0]);
        send(Code::ENDED, &touches[0]);
        // MOVED and ENDED of touch 0 reach no listener, because no claim was recorded for it.
        EXPECT_EQ(calls, (Calls{"self began 0"})) << "no later phase of the touch it left";

        // The next touch is its own again.
        if (!self->isRegistered()) dispatcher->addEventListenerWithFixedPriority(self, 1);
        calls.clear();
        // The same Touch object begins again. This time `self` claims it and hears its end.
        send(Code::BEGAN, &touches[0]);
        send(Code::ENDED, &touches[0]);
        EXPECT_EQ(calls, (Calls{"self began 0", "self ended 0"}));
        self->release();
    }
}

// ---------------------------------------------------------------------------
// Lists sorted again by a nested dispatch while an outer walk is on them

TEST_F(ReentryTest, AListenerMovedByANestedDispatchHearsTheOuterEventOnce) {
    enum class Kind { ONE_BY_ONE, ALL_AT_ONCE, CUSTOM };
    struct Case {
        const char* name;
        Kind kind;
        // The first listener called does the move in every case, so the mover is never the first
        // listener itself when it is "d".
        const char* mover;  // removed and added back at `priorityBack`
        // -1 puts "d" ahead of "a" (priority 1), and 10 puts "a" behind "d" (priority 4).
        int priorityBack;
    };
    // Each case pairs a listener kind with a mover and a new priority.
    const Case cases[] = {
        {"one-by-one, a later listener moves to the front", Kind::ONE_BY_ONE, "d", -1},
        {"one-by-one, the first listener moves to the back", Kind::ONE_BY_ONE, "a", 10},
        {"all-at-once, a later listener moves to the front", Kind::ALL_AT_ONCE, "d", -1},
        {"custom, a later listener moves to the front", Kind::CUSTOM, "d", -1},
        {"custom, the first listener moves to the back", Kind::CUSTOM, "a", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        calls.clear();
        std::map<std::string, EventListener*> listeners;
        const char* names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i) {
            EventListener* listener = nullptr;
            switch (c.kind) {
                case Kind::ONE_BY_ONE: listener = oneByOne(names[i]); break;
                case Kind::ALL_AT_ONCE: listener = allAtOnce(names[i]); break;
                case Kind::CUSTOM: listener = custom(names[i]); break;
            }
            listeners[names[i]] = listener;
            // Priorities 1 to 4 give the walk order a, b, c, d before the move.
            dispatcher->addEventListenerWithFixedPriority(listener, i + 1);
        }
        // The first listener called moves `mover` and dispatches again; the
        // nested dispatch sorts the list.
        bool due = true;
        // The nested dispatch calls "a" again, so `due` keeps the move from being done a second
        // time.
        auto move = [&] {
            if (!due) return;
            due = false;
            EventListener* mover = listeners[c.mover];
            dispatcher->removeEventListener(mover);
            dispatcher->addEventListenerWithFixedPriority(mover, c.priorityBack);
            // The nested custom event carries user data, so its lines end in "nested". The nested
            // touch event is MOVED of touch 1, so its lines end in "1" or are not logged at all.
            // Either way they never end like an outer line.
            if (c.kind == Kind::CUSTOM) {
                // Only the address is used, as non-null user data.
                static int nested;
                dispatcher->dispatchCustomEvent("e", &nested);
            } else {
                send(Code::MOVED, &touches[1]);
            }
        };
        EventListener* first = listeners["a"];
        if (c.kind == Kind::ONE_BY_ONE) {
            // The wrapper logs first, then moves, and still returns the original answer of false,
            // so "a" claims nothing.
            auto* l = static_cast<EventListenerTouchOneByOne*>(first);
            const auto began = l->onTouchBegan;
            l->onTouchBegan = [&, began](Touch* t, Event* e) {
                const bool answer = began(t, e);
                move();
                return answer;
            };
        } else if (c.kind == Kind::ALL_AT_ONCE) {
            auto* l = static_cast<EventListenerTouchAllAtOnce*>(first);
            const auto began = l->onTouchesBegan;
            l->onTouchesBegan = [&, began](const std::vector<Touch*>& ts, Event* e) {
                began(ts, e);
                move();
            };
        } else {
            // A custom listener's callback is fixed at creation: a new first.
            dispatcher->removeEventListener(first);
            first = custom("a", move);
            listeners["a"] = first;
            dispatcher->addEventListenerWithFixedPriority(first, 1);
        }

        // This is the outer dispatch. Every move and nested dispatch happens inside it.
        if (c.kind == Kind::CUSTOM) {
            dispatcher->dispatchCustomEvent("e");
        } else {
            send(Code::BEGAN, &touches[0]);
        }
        // The outer event: touch 0, or "e" without user data.
        std::map<std::string, int> outerHeard;
        for (const std::string& line : calls) {
            // Outer custom lines end in " e", so in 'e'. Nested ones end in "nested", so in 'd'.
            // Outer touch lines end in touch id '0', and nested ones in '1'.
            const char outerTag = c.kind == Kind::CUSTOM ? 'e' : '0';
            if (line.back() == outerTag) ++outerHeard[line];
        }
        // Any listener walked twice by the outer dispatch after the re-sort would show a count of
        // 2.
        for (const auto& [line, count] : outerHeard) EXPECT_EQ(count, 1) << line << " heard twice";
        // Who stayed in place all along hears the outer event.
        for (const char* name : names) {
            if (std::string(name) == c.mover) continue;
            const std::string line =
                std::string(name) + (c.kind == Kind::CUSTOM ? " e" : " began 0");
            EXPECT_EQ(outerHeard.count(line), 1u) << line << " passed by";
        }
    }
}

// ---------------------------------------------------------------------------
// The dispatcher's rules on ending claims and erasing entries

TEST_F(ReentryTest, AClaimIsOverWhenItsEndOrCancelCallbackRuns) {
    struct Case {
        const char* name;
        // Either ENDED or CANCELLED; both must end the claim.
        Code end;
        // Run inside the claimer's end callback.
        bool sendsACancelOfTheSameTouch;
    };
    // Each end code is tried with and without a nested cancel.
    const Case cases[] = {
        {"ended", Code::ENDED, false},
        {"cancelled", Code::CANCELLED, false},
        {"ended, and the callback cancels the same touch", Code::ENDED, true},
        {"cancelled, and the callback cancels the same touch", Code::CANCELLED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        calls.clear();
        EventListenerTouchOneByOne* claimer = oneByOne("claimer", true);
        // One entry is pushed per end or cancel callback that runs. Each entry is the claim count
        // at that moment.
        std::vector<size_t> claimsSeen;
        // `c` is copied into the lambdas. `claimsSeen`, `claimer` and `send` are reached by
        // reference and outlive the dispatches.
        auto atEnd = [&, c](auto log) {
            return [&, c, log](Touch* t, Event* e) {
                log(t, e);
                claimsSeen.push_back(claimer->getClaimedTouches().size());
                // An app cancelling every touch from a release handler.
                if (c.sendsACancelOfTheSameTouch && claimsSeen.size() == 1) send(Code::CANCELLED, t);
            };
        };
        // Both end paths are wrapped, so the nested CANCELLED would be logged and counted if it
        // were delivered.
        claimer->onTouchEnded = atEnd(claimer->onTouchEnded);
        claimer->onTouchCancelled = atEnd(claimer->onTouchCancelled);
        dispatcher->addEventListenerWithFixedPriority(claimer, 1);

        send(Code::BEGAN, &touches[0]);
        send(c.end, &touches[0]);
        // The single 0 says two things: the claim was gone when the end callback ran, and the
        // nested cancel reached no callback.
        EXPECT_EQ(claimsSeen, (std::vector<size_t>{0})) << "the claim must end before its end is told";
        // Two lines are expected: "claimer began 0" and "claimer ended 0" or "claimer cancelled
        // 0". A third line would come from the nested cancel.
        EXPECT_EQ(calls, (Calls{"claimer began 0", std::string("claimer ") + phaseName(c.end) + " 0"}));
    }
}

TEST_F(ReentryTest, ListenersOfAnIdRemovedDuringADispatchLeaveTheirLists) {
    struct Case {
        const char* name;
        bool isTouchId;
    };
    const Case cases[] = {
        {"custom listeners removed in their own dispatch", false},
        {"one-by-one listeners removed in a touch dispatch", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // `kept` is the only listener of its id, so removing the id removes exactly it.
        EventListener* kept = nullptr;
        std::string id;
        if (c.isTouchId) {
            auto* listener = oneByOne("kept");
            const auto began = listener->onTouchBegan;
            // The removal happens only on the first call of a round, while `calls` is still empty.
            // The began is logged afterwards, and the listener claims nothing, so the ENDED
            // reaches no one.
            listener->onTouchBegan = [&, began](Touch* t, Event* e) {
                if (calls.empty()) dispatcher->removeEventListenersForListenerID(id);
                return began(t, e);
            };
            kept = listener;
        } else {
            kept = EventListenerCustom::create("e", [&](EventCustom*) {
                // The removal is made before logging, so a second call in the same round would
                // show up as a second line.
                if (calls.empty()) dispatcher->removeEventListenersForListenerID(id);
                calls.push_back("kept e");
            });
        }
        // `id` is captured by reference above, so it must be set before any dispatch.
        id = kept->getListenerID();
        // After the drain, the test and the dispatcher each hold `kept` once, for a count of 2.
        kept->retain();
        dispatcher->addEventListenerWithFixedPriority(kept, 1);
        drainPool();

        // Each round files it again and removes it during the dispatch.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            calls.clear();
            if (c.isTouchId) {
                send(Code::BEGAN, &touches[0]);
                send(Code::ENDED, &touches[0]);
            } else {
                dispatcher->dispatchCustomEvent("e");
            }
            EXPECT_EQ(calls.size(), 1u) << "heard once";
            EXPECT_FALSE(kept->isRegistered());
            // A count of 1 is the test's own retain. The dispatcher has let go of the entry by the
            // time the dispatch returns.
            EXPECT_EQ(kept->getReferenceCount(), 1u) << "the dispatcher still holds a removed entry";
            // After the last round `kept` stays registered. The dispatcher's release in TearDown
            // drops that hold once the test has released its own.
            dispatcher->addEventListenerWithFixedPriority(kept, 1);
        }
        kept->release();
    }
}

}  // namespace
}  // namespace tessel
