#pragma once

#include <string>

namespace tessel {

// The listener id of every event kind; custom listeners use the event name.
extern const std::string kListenerIdTouchOneByOne;   // "__ts_touch_one_by_one"
extern const std::string kListenerIdTouchAllAtOnce;  // "__ts_touch_all_at_once"
extern const std::string kListenerIdKeyboard;        // "__ts_keyboard"
extern const std::string kListenerIdAcceleration;    // "__ts_acceleration"
extern const std::string kListenerIdMouse;           // "__ts_mouse"
extern const std::string kListenerIdFocus;           // "__ts_focus_event"
extern const std::string kListenerIdController;      // "__ts_controller"

}  // namespace tessel
