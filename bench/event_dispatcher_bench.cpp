// Dispatch cost through a large set of fixed-priority listeners.
#include <benchmark/benchmark.h>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/event_touch.h"
#include "tessel/core/touch.h"

namespace {

using namespace tessel;

// Each fan-out benchmark below registers this many listeners and counts one item per listener per
// dispatch, so the reported rate is listener calls per second.
constexpr int kListeners = 1000;

// Priorities spread over both signs, none 0.
int priorityOf(int i) { return i % 2 == 0 ? i + 1 : -(i + 1); }

// Registers 1,000 one-by-one touch listeners at priorityOf(i), which alternates signs (i = 0, 1, 2
// give 1, -2, 3), then times one BEGAN touch that no listener claims.
void BM_DispatchTouchThroughOneByOneListeners(benchmark::State& state) {
    // Made with new and balanced by the release at the end; enabled before any listener is added
    // or any event sent.
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    long calls = 0;
    for (int i = 0; i < kListeners; ++i) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&calls](Touch*, Event*) {
            ++calls;
            return false;  // nobody claims: the touch visits every listener
        };
        dispatcher->addEventListenerWithFixedPriority(listener, priorityOf(i));
    }
    // Drains the autorelease entries left by the create() calls before timing starts.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Touch touch;
    // Touch id 0 at (10, 20); the event is given this stack object's address, so both must stay in
    // scope for every dispatch below.
    touch.setTouchPoint(0, 10, 20);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.addTouch(&touch);
    dispatcher->dispatchEvent(&event);  // the first dispatch sorts
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    benchmark::DoNotOptimize(calls);
    // One item per listener call: 2,000 iterations count as 2,000,000 items.
    state.SetItemsProcessed(state.iterations() * kListeners);
    dispatcher->release();
}
BENCHMARK(BM_DispatchTouchThroughOneByOneListeners);

// A tap (began and ended) that the first of 200 one-by-one listeners claims
// and swallows: the bookkeeping of live touches and claims must cost no more
// than the claims it has to look after.
void BM_SwallowedTapThrough200Listeners(benchmark::State& state) {
    // Only listener 0, at priority 1, both swallows and returns true from onTouchBegan; the other
    // 199 return false and do not swallow.
    constexpr int kTapListeners = 200;
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    long calls = 0;
    for (int i = 0; i < kTapListeners; ++i) {
        auto* listener = EventListenerTouchOneByOne::create();
        const bool claims = i == 0;
        listener->setSwallowTouches(claims);
        listener->onTouchBegan = [&calls, claims](Touch*, Event*) {
            ++calls;
            return claims;
        };
        listener->onTouchEnded = [&calls](Touch*, Event*) { ++calls; };
        dispatcher->addEventListenerWithFixedPriority(listener, i + 1);  // the first is asked first
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Touch touch;
    touch.setTouchPoint(0, 10, 20);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.addTouch(&touch);
    EventTouch ended;
    ended.setEventCode(EventTouch::EventCode::ENDED);
    ended.addTouch(&touch);
    // Each pass sends BEGAN then ENDED with the same touch, so the timed loop repeats whole taps
    // instead of piling up began touches.
    dispatcher->dispatchEvent(&began);  // the first dispatch sorts
    dispatcher->dispatchEvent(&ended);
    for (auto _ : state) {
        dispatcher->dispatchEvent(&began);
        dispatcher->dispatchEvent(&ended);
    }
    benchmark::DoNotOptimize(calls);
    // Counted per tap, not per listener, unlike the other benchmarks here.
    state.SetItemsProcessed(state.iterations());
    dispatcher->release();
}
BENCHMARK(BM_SwallowedTapThrough200Listeners);

// The same 1,000-listener fan-out as the one-by-one case, but with all-at-once listeners and a
// MOVED event; each callback adds the size of the touch list, which is 1 here.
void BM_DispatchTouchThroughAllAtOnceListeners(benchmark::State& state) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    long calls = 0;
    for (int i = 0; i < kListeners; ++i) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesMoved = [&calls](const std::vector<Touch*>& touches, Event*) {
            calls += static_cast<long>(touches.size());
        };
        dispatcher->addEventListenerWithFixedPriority(listener, priorityOf(i));
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Touch touch;
    touch.setTouchPoint(0, 10, 20);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::MOVED);
    event.addTouch(&touch);
    // Untimed first dispatch, as in the one-by-one benchmark.
    dispatcher->dispatchEvent(&event);
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * kListeners);
    dispatcher->release();
}
BENCHMARK(BM_DispatchTouchThroughAllAtOnceListeners);

// All 1,000 listeners are registered under "game_event", the name the event built below carries.
void BM_DispatchCustomEvent(benchmark::State& state) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    long calls = 0;
    for (int i = 0; i < kListeners; ++i) {
        auto* listener = EventListenerCustom::create("game_event", [&calls](EventCustom*) { ++calls; });
        dispatcher->addEventListenerWithFixedPriority(listener, priorityOf(i));
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // Built once outside the loop, so the timed loop measures dispatch alone; the next benchmark
    // adds the cost of building it per call.
    EventCustom event("game_event");
    dispatcher->dispatchEvent(&event);
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * kListeners);
    dispatcher->release();
}
BENCHMARK(BM_DispatchCustomEvent);

// The convenience form builds the event on every call.
void BM_DispatchCustomEventByName(benchmark::State& state) {
    // Same listeners as above; here only the name is passed on each call.
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    long calls = 0;
    for (int i = 0; i < kListeners; ++i) {
        auto* listener = EventListenerCustom::create("game_event", [&calls](EventCustom*) { ++calls; });
        dispatcher->addEventListenerWithFixedPriority(listener, priorityOf(i));
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    dispatcher->dispatchCustomEvent("game_event");
    for (auto _ : state) {
        dispatcher->dispatchCustomEvent("game_event");
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * kListeners);
    dispatcher->release();
}
BENCHMARK(BM_DispatchCustomEventByName);

}  // namespace
