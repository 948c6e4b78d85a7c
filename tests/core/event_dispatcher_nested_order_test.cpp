// The order in which an event dispatched from inside another dispatch is
// heard: every list it walks is in priority order, as at top level, except a
// list that an outer dispatch is still walking, which keeps its order (each
// of its listeners heard once by that walk) until the walk is over.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fake_scene_graph.h"
#include "support/headless_director.h"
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

enum class Kind { CUSTOM, ONE_BY_ONE, ALL_AT_ONCE };

// A running scene with two nodes, `above` drawn after `below`. Listeners log
// "<name> <what>": "<event name>" for a custom event, "one-by-one <touch
// id>" or "all-at-once <touch id>" for a began, "... ended <touch id>" for
// an end; then they run the action filed under their name, if any.
class NestedOrderTest : public test::HeadlessDirectorTest {
protected:
    void SetUp() override {
        test::HeadlessDirectorTest::SetUp();
        scene = graph.makeNode("scene");
        below = scene->addChild(graph.makeNode("below"));
        above = scene->addChild(graph.makeNode("above"));
        director()->runWithScene(scene->asScene());
        stepFrame();
        for (int i = 0; i < 2; ++i) touches[i].setTouchPoint(i, 10.0f * i, 5);
    }

    EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    void heard(const std::string& name, const std::string& what) {
        calls.push_back(name + " " + what);
        auto action = actions.find(name);
        if (action != actions.end()) action->second(what);
    }
    EventListener* listener(Kind kind, const std::string& name, const std::string& eventName = "e") {
        switch (kind) {
            case Kind::CUSTOM:
                return EventListenerCustom::create(eventName,
                                                   [this, name, eventName](EventCustom*) { heard(name, eventName); });
            case Kind::ONE_BY_ONE: {
                auto* l = EventListenerTouchOneByOne::create();
                l->onTouchBegan = [this, name](Touch* t, Event*) {
                    heard(name, "one-by-one " + std::to_string(t->getId()));
                    return claimers.count(name) != 0;
                };
                l->onTouchEnded = [this, name](Touch* t, Event*) {
                    heard(name, "one-by-one ended " + std::to_string(t->getId()));
                };
                return l;
            }
            case Kind::ALL_AT_ONCE: {
                auto* l = EventListenerTouchAllAtOnce::create();
                l->onTouchesBegan = [this, name](const std::vector<Touch*>& ts, Event*) {
                    for (Touch* t : ts) heard(name, "all-at-once " + std::to_string(t->getId()));
                };
                return l;
            }
        }
        return nullptr;
    }
    // The four: fixed priorities 5 and 1 added in that order, then
    // the scene-graph listeners of `below` and of `above`. Added in this
    // order and never sorted, they are walked "below above fixed5 fixed1".
    void addTheFour(Kind kind, const std::string& eventName = "e") {
        dispatcher()->addEventListenerWithFixedPriority(listener(kind, "fixed5", eventName), 5);
        dispatcher()->addEventListenerWithFixedPriority(listener(kind, "fixed1", eventName), 1);
        dispatcher()->addEventListenerWithSceneGraphPriority(listener(kind, "below", eventName), below->asNode());
        dispatcher()->addEventListenerWithSceneGraphPriority(listener(kind, "above", eventName), above->asNode());
    }
    void sendTouch(Code code, int touch) {
        EventTouch event;
        event.setEventCode(code);
        event.addTouch(&touches[touch]);
        dispatcher()->dispatchEvent(&event);
    }
    // Brings `below` in front of `above`: the scene-graph lists are due for
    // sorting again.
    void raiseBelow() {
        below->globalZOrder = 1;
        dispatcher()->setDirtyForNode(below->asNode());
    }
    // The names that heard `what`, in the order they heard it.
    Calls namesThatHeard(const std::string& what) const {
        Calls names;
        const std::string tail = " " + what;
        for (const std::string& line : calls) {
            if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
                names.push_back(line.substr(0, line.size() - tail.size()));
            }
        }
        return names;
    }

    test::FakeSceneGraph graph;
    test::FakeNode* scene = nullptr;
    test::FakeNode* below = nullptr;
    test::FakeNode* above = nullptr;
    Touch touches[2];
    Calls calls;
    std::map<std::string, std::function<void(const std::string& what)>> actions;
    std::map<std::string, bool> claimers;
    Event* currentEvent = nullptr;
};

// ---------------------------------------------------------------------------
// An event sent from a callback is heard in priority order

TEST_F(NestedOrderTest, AnEventSentFromACallbackIsHeardInPriorityOrder) {
    enum class Sender {
        TOP_LEVEL,           // no callback: the reference
        CUSTOM,              // a custom listener of "tap"
        ONE_BY_ONE_BEGAN,    // a one-by-one listener on touch 0's began
        CLICK,               // a one-by-one listener that claimed touch 0, on its end
        ALL_AT_ONCE,         // an all-at-once listener on touch 0's began
        CUSTOM_FROM_A_TOUCH  // touch 0's began sends "relay", whose listener sends it on
    };
    struct Case {
        const char* name;
        Kind heardKind;
        Sender sender;
        // The heard lists were sorted by an earlier top-level dispatch, and
        // the sender brings `below` to the front before it sends.
        bool raisesBelow;
    };
    const Case cases[] = {
        {"custom, at top level", Kind::CUSTOM, Sender::TOP_LEVEL, false},
        {"custom, from a custom listener", Kind::CUSTOM, Sender::CUSTOM, false},
        {"custom, from a began", Kind::CUSTOM, Sender::ONE_BY_ONE_BEGAN, false},
        {"custom, from a click", Kind::CUSTOM, Sender::CLICK, false},
        {"custom, from an all-at-once listener", Kind::CUSTOM, Sender::ALL_AT_ONCE, false},
        {"custom, two dispatches deep", Kind::CUSTOM, Sender::CUSTOM_FROM_A_TOUCH, false},
        {"custom, from a click that raised a node", Kind::CUSTOM, Sender::CLICK, true},
        {"custom, from a custom listener that raised a node", Kind::CUSTOM, Sender::CUSTOM, true},
        {"one-by-one, from a custom listener", Kind::ONE_BY_ONE, Sender::CUSTOM, false},
        {"one-by-one, from a custom listener that raised a node", Kind::ONE_BY_ONE, Sender::CUSTOM, true},
        // The one-by-one walk is over when the all-at-once listeners hear.
        {"one-by-one, from an all-at-once listener that raised a node", Kind::ONE_BY_ONE, Sender::ALL_AT_ONCE,
         true},
        {"all-at-once, from a custom listener", Kind::ALL_AT_ONCE, Sender::CUSTOM, false},
        // Not walked yet when the one-by-one listeners hear.
        {"all-at-once, from a began that raised a node", Kind::ALL_AT_ONCE, Sender::ONE_BY_ONE_BEGAN, true},
        {"all-at-once, from a click that raised a node", Kind::ALL_AT_ONCE, Sender::CLICK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        calls.clear();
        actions.clear();
        claimers.clear();

        addTheFour(c.heardKind);
        // The heard event: "e", or touch 1's began.
        auto send = [&] {
            if (c.heardKind == Kind::CUSTOM) {
                dispatcher()->dispatchCustomEvent("e");
            } else {
                sendTouch(Code::BEGAN, 1);
                sendTouch(Code::ENDED, 1);
            }
        };
        const std::string heardAs = c.heardKind == Kind::CUSTOM        ? "e"
                                    : c.heardKind == Kind::ONE_BY_ONE ? "one-by-one 1"
                                                                      : "all-at-once 1";
        if (c.raisesBelow) {
            send();
            ASSERT_EQ(namesThatHeard(heardAs), (Calls{"above", "below", "fixed1", "fixed5"}));
            calls.clear();
        }

        bool isDue = true;
        auto sendFromCallback = [&] {
            if (!isDue) return;
            isDue = false;
            if (c.raisesBelow) raiseBelow();
            send();
        };
        switch (c.sender) {
            case Sender::TOP_LEVEL:
                break;
            case Sender::CUSTOM:
                actions["tapped"] = [&](const std::string&) { sendFromCallback(); };
                dispatcher()->addEventListenerWithFixedPriority(listener(Kind::CUSTOM, "tapped", "tap"), 1);
                break;
            case Sender::ONE_BY_ONE_BEGAN:
                actions["pressed"] = [&](const std::string& what) {
                    if (what == "one-by-one 0") sendFromCallback();
                };
                dispatcher()->addEventListenerWithFixedPriority(listener(Kind::ONE_BY_ONE, "pressed"), -1);
                break;
            case Sender::CLICK:
                claimers["clicked"] = true;
                actions["clicked"] = [&](const std::string& what) {
                    if (what == "one-by-one ended 0") sendFromCallback();
                };
                dispatcher()->addEventListenerWithFixedPriority(listener(Kind::ONE_BY_ONE, "clicked"), -1);
                break;
            case Sender::ALL_AT_ONCE:
                actions["gestured"] = [&](const std::string& what) {
                    if (what == "all-at-once 0") sendFromCallback();
                };
                dispatcher()->addEventListenerWithFixedPriority(listener(Kind::ALL_AT_ONCE, "gestured"), 1);
                break;
            case Sender::CUSTOM_FROM_A_TOUCH:
                actions["relay"] = [&](const std::string&) { sendFromCallback(); };
                dispatcher()->addEventListenerWithFixedPriority(listener(Kind::CUSTOM, "relay", "relay"), 1);
                actions["pressed"] = [&](const std::string& what) {
                    if (what == "one-by-one 0") dispatcher()->dispatchCustomEvent("relay");
                };
                dispatcher()->addEventListenerWithFixedPriority(listener(Kind::ONE_BY_ONE, "pressed"), -1);
                break;
        }

        switch (c.sender) {
            case Sender::TOP_LEVEL:
                if (c.raisesBelow) raiseBelow();
                send();
                break;
            case Sender::CUSTOM:
                dispatcher()->dispatchCustomEvent("tap");
                break;
            default:
                sendTouch(Code::BEGAN, 0);
                sendTouch(Code::ENDED, 0);
                break;
        }
        ASSERT_FALSE(isDue && c.sender != Sender::TOP_LEVEL) << "the callback never sent the event";
        const Calls expected = c.raisesBelow ? Calls{"below", "above", "fixed1", "fixed5"}
                                             : Calls{"above", "below", "fixed1", "fixed5"};
        EXPECT_EQ(namesThatHeard(heardAs), expected);
    }
}

// ---------------------------------------------------------------------------
// An event sent from inside a walk of its own list

TEST_F(NestedOrderTest, AListBeingWalkedKeepsItsOrderUntilItsWalkEnds) {
    struct Case {
        const char* name;
        Kind kind;
        // What the outer dispatch's first listener hears: it raises `below`
        // and sends the nested events.
        const char* outer;
        // What the walked list's listeners hear of the nested event.
        const char* nestedOnTheWalkedList;
        // What the listeners of another list hear of a nested event.
        const char* nestedOnAnotherList;
    };
    const Case cases[] = {
        {"custom", Kind::CUSTOM, "e", "e", "f"},
        {"one-by-one", Kind::ONE_BY_ONE, "one-by-one 0", "one-by-one 1", "all-at-once 1"},
        // The one-by-one walk is over: its list is sorted.
        {"all-at-once", Kind::ALL_AT_ONCE, "all-at-once 0", "all-at-once 1", "one-by-one 1"},
    };
    const Calls sorted = {"fixed-3", "above", "below", "fixed1", "fixed5"};
    const Calls raised = {"fixed-3", "below", "above", "fixed1", "fixed5"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        calls.clear();
        actions.clear();
        claimers.clear();

        // The walked list, and another list of the same names.
        Kind otherKind = Kind::CUSTOM;
        switch (c.kind) {
            case Kind::CUSTOM: otherKind = Kind::CUSTOM; break;
            case Kind::ONE_BY_ONE: otherKind = Kind::ALL_AT_ONCE; break;
            case Kind::ALL_AT_ONCE: otherKind = Kind::ONE_BY_ONE; break;
        }
        addTheFour(c.kind);
        dispatcher()->addEventListenerWithFixedPriority(listener(c.kind, "fixed-3"), -3);
        addTheFour(otherKind, "f");  // "f" matters to custom listeners only
        dispatcher()->addEventListenerWithFixedPriority(listener(otherKind, "fixed-3", "f"), -3);

        auto sendOuter = [&] {
            if (c.kind == Kind::CUSTOM) {
                dispatcher()->dispatchCustomEvent("e");
            } else {
                sendTouch(Code::BEGAN, 0);
                sendTouch(Code::ENDED, 0);
            }
        };
        sendOuter();  // sorts both lists
        ASSERT_EQ(namesThatHeard(c.outer), sorted);
        calls.clear();

        // The walked list's first listener raises `below`; the nested events
        // see that list as its walk does, and the other list in the new order.
        bool isDue = true;
        actions["fixed-3"] = [&](const std::string& what) {
            if (what != c.outer || !isDue) return;
            isDue = false;
            raiseBelow();
            if (c.kind == Kind::CUSTOM) {
                dispatcher()->dispatchCustomEvent("f");
                dispatcher()->dispatchCustomEvent("e");
            } else {
                sendTouch(Code::BEGAN, 1);
                sendTouch(Code::ENDED, 1);
            }
        };
        sendOuter();
        ASSERT_FALSE(isDue);
        if (c.kind == Kind::CUSTOM) {
            // The nested "e" and the outer one share a name: the outer walk
            // is what comes after the nested events.
            const Calls all = namesThatHeard("e");
            ASSERT_EQ(all.size(), 10u);
            EXPECT_EQ(Calls(all.begin() + 1, all.begin() + 6), sorted) << "the nested dispatch of the walked list";
            Calls outer = {all.front()};
            outer.insert(outer.end(), all.begin() + 6, all.end());
            EXPECT_EQ(outer, sorted) << "the outer walk: each listener once, none passed by";
        } else {
            EXPECT_EQ(namesThatHeard(c.nestedOnTheWalkedList), sorted);
            EXPECT_EQ(namesThatHeard(c.outer), sorted) << "each listener once, none passed by";
        }
        EXPECT_EQ(namesThatHeard(c.nestedOnAnotherList), raised);

        // Its walk over, the list is sorted at its next dispatch.
        calls.clear();
        sendOuter();
        EXPECT_EQ(namesThatHeard(c.outer), raised);
    }
}

// A listener that leaves and stops its event: the clean-up that the stop
// runs empties the list being walked, whose record must outlive the walk.
TEST_F(NestedOrderTest, TheOnlyListenerLeavingAndStoppingItsEventEndsTheWalkCleanly) {
    for (Kind kind : {Kind::CUSTOM, Kind::ONE_BY_ONE, Kind::ALL_AT_ONCE}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TearDown();
        SetUp();
        calls.clear();
        actions.clear();
        claimers.clear();
        EventListener* leaver = listener(kind, "leaver");
        dispatcher()->addEventListenerWithSceneGraphPriority(leaver, above->asNode());
        actions["leaver"] = [this, leaver](const std::string&) {
            dispatcher()->removeEventListener(leaver);
            currentEvent->stopPropagation();
        };
        if (kind == Kind::CUSTOM) {
            EventCustom event("e");
            currentEvent = &event;
            dispatcher()->dispatchEvent(&event);
        } else {
            EventTouch event;
            event.setEventCode(Code::BEGAN);
            event.addTouch(&touches[0]);
            currentEvent = &event;
            dispatcher()->dispatchEvent(&event);
        }
        EXPECT_EQ(calls.size(), 1u);
        // The id is used again, and heard in order.
        calls.clear();
        actions.clear();
        addTheFour(kind);
        if (kind == Kind::CUSTOM) {
            dispatcher()->dispatchCustomEvent("e");
            EXPECT_EQ(namesThatHeard("e"), (Calls{"above", "below", "fixed1", "fixed5"}));
        } else {
            sendTouch(Code::BEGAN, 1);
            EXPECT_EQ(namesThatHeard(kind == Kind::ONE_BY_ONE ? "one-by-one 1" : "all-at-once 1"),
                      (Calls{"above", "below", "fixed1", "fixed5"}));
        }
    }
}

}  // namespace
}  // namespace tessel
