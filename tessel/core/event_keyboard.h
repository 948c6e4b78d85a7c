#pragma once

#include "tessel/core/event.h"

namespace tessel {

// A key going down or up. No platform of this system produces one yet; the
// keyboard listener reads what such an event carries.
class EventKeyboard : public Event {
public:
    EventKeyboard(int keyCode, bool isPressed)
        : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

    int getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    int _keyCode;
    bool _isPressed;
};

}  // namespace tessel
