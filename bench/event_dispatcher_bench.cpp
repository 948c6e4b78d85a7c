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

constexpr int kListeners = 1000;

// Priorities spread over both signs, none 0.
int priorityOf(int i) { return i % 2 == 0 ? i + 1 : -(i + 1); }

void BM_DispatchTouchThroughOneByOneListeners(benchmark::State& state) {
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
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Touch touch;
    touch.setTouchPoint(0, 10, 20);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.addTouch(&touch);
    dispatcher->dispatchEvent(&event);  // the first dispatch sorts
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * kListeners);
    dispatcher->release();
}
BENCHMARK(BM_DispatchTouchThroughOneByOneListeners);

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
    dispatcher->dispatchEvent(&event);
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * kListeners);
    dispatcher->release();
}
BENCHMARK(BM_DispatchTouchThroughAllAtOnceListeners);

void BM_DispatchCustomEvent(benchmark::State& state) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    long calls = 0;
    for (int i = 0; i < kListeners; ++i) {
        auto* listener = EventListenerCustom::create("game_event", [&calls](EventCustom*) { ++calls; });
        dispatcher->addEventListenerWithFixedPriority(listener, priorityOf(i));
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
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
