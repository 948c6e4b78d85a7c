/*
 * Turns the game's event indices into the dispatcher's event names and wraps the director's event
 * dispatcher, so callers add, remove and dispatch game events by index alone. Each entry point
 * first looks the index up with name, and an index outside the table makes add return null and
 * dispatch do nothing.
 */
#include "game_event.h"

#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_custom.h"

#include <array>

namespace GameEvent {
namespace {
constexpr std::array<const char*, kCount> kNames = {
    "EVENT_GAME_SCORE_CHANGE", "EVENT_GAME_START", "EVENT_GAME_PAUSE", "EVENT_GAME_RESUME",
    "EVENT_GAME_RESTART",      "EVENT_GAME_OVER",  "EVENT_EXIT_CANCEL", "EVENT_LEVEL_DONE",
    "EVENT_LEVEL_NEXT",        "EVENT_GAME_HOME",  "EVENT_GAME_coin",
};
}  // namespace

const char* name(int index) {
    // The bounds test runs before the array access, so a negative index or one at kCount or above
    // never reads past the table.
    return index >= 0 && index < kCount ? kNames[static_cast<size_t>(index)] : nullptr;
}
}  // namespace GameEvent

tessel::EventListenerCustom* addGameEventListener(int index, const std::function<void(tessel::EventCustom*)>& callback) {
    const char* eventName = GameEvent::name(index);
    if (!eventName) return nullptr;
    auto* listener = tessel::EventListenerCustom::create(eventName, callback);
    if (!listener) return nullptr;
    tessel::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, kGameEventPriority);
    return listener;
}

void removeGameEventListener(tessel::EventListenerCustom* listener) {
    if (listener) tessel::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

void dispatchGameEvent(int index, void* userData) {
    const char* eventName = GameEvent::name(index);
    if (!eventName) return;
    tessel::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(eventName, userData);
}
