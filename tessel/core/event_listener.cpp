/*
 * Implements the listener base: setting its callback, type and id, and the availability test.
 */
#include "tessel/core/event_listener.h"

#include <utility>

namespace tessel {

bool EventListener::init(Type type, const ListenerID& listenerID,
                         std::function<void(Event*)> callback) {
    _onEvent = std::move(callback);
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

// Available only when an event callback is set; an empty std::function fails.
bool EventListener::checkAvailable() { return static_cast<bool>(_onEvent); }

}  // namespace tessel
