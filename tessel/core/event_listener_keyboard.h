/*
 * Declares a keyboard listener made only through create, with two public callbacks taking key code
 * and event; it is available when either is set.
 */
#pragma once

#include <functional>

#include "tessel/core/event_listener.h"

namespace tessel {

// Key presses and releases.
class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() const override;

    std::function<void(int keyCode, Event*)> onKeyPressed;
    std::function<void(int keyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard() = default;
    bool init();
};

}  // namespace tessel
