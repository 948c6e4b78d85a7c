/*
 * Defines one fixed listener id per built-in listener kind; the listener init methods pass them,
 * so every listener of one kind shares an id.
 */
#include "tessel/core/event_listener_ids.h"

namespace tessel {

const std::string kListenerIdTouchOneByOne = "__ts_touch_one_by_one";
const std::string kListenerIdTouchAllAtOnce = "__ts_touch_all_at_once";
const std::string kListenerIdKeyboard = "__ts_keyboard";
const std::string kListenerIdAcceleration = "__ts_acceleration";
const std::string kListenerIdMouse = "__ts_mouse";
const std::string kListenerIdFocus = "__ts_focus_event";
const std::string kListenerIdController = "__ts_controller";

}  // namespace tessel
