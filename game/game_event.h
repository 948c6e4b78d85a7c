// The game's screens never call each other to switch: they dispatch these
// named events, and the main scene swaps the screens.
#pragma once

#include <functional>

namespace tessel {
class EventCustom;
class EventListenerCustom;
}  // namespace tessel

namespace GameEvent {
enum Index {
    SCORE_CHANGE = 0,
    START = 1,
    PAUSE = 2,
    RESUME = 3,
    RESTART = 4,
    OVER = 5,
    EXIT_CANCEL = 6,
    LEVEL_DONE = 7,
    LEVEL_NEXT = 8,
    HOME = 9,
    COIN = 10,
};
constexpr int kCount = 11;
// The event's name, or null for an index outside the table.
const char* name(int index);
}  // namespace GameEvent

// Every game event listener shares this fixed priority.
constexpr int kGameEventPriority = 12;

tessel::EventListenerCustom* addGameEventListener(int index, const std::function<void(tessel::EventCustom*)>& callback);
void removeGameEventListener(tessel::EventListenerCustom* listener);
void dispatchGameEvent(int index, void* userData = nullptr);
