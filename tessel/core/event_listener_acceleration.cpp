/*
 * Builds accelerometer listeners. The base callback casts each event to an acceleration event and
 * forwards its sample to the stored user callback.
 */
#include "tessel/core/event_listener_acceleration.h"

#include <new>

#include "tessel/core/event_acceleration.h"
#include "tessel/core/event_listener_ids.h"

namespace tessel {

EventListenerAcceleration* EventListenerAcceleration::create(const Callback& callback) {
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (listener && listener->init(callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerAcceleration::init(const Callback& callback) {
    // The lambda captures this and reads onAccelerationEvent only when called, so assigning the
    // callback after the base init still takes effect.
    auto listener = [this](Event* event) {
        // Created without a callback there is nothing to call.
        if (!onAccelerationEvent) return;
        auto* accelerationEvent = static_cast<EventAcceleration*>(event);
        onAccelerationEvent(&accelerationEvent->_acceleration, event);
    };
    if (!EventListener::init(Type::ACCELERATION, kListenerIdAcceleration, listener)) return false;
    onAccelerationEvent = callback;
    return true;
}

// Always true: a listener made with an empty callback is accepted, and the lambda then drops its
// events.
bool EventListenerAcceleration::checkAvailable() { return true; }

EventListenerAcceleration* EventListenerAcceleration::clone() const {
    // The clone builds a fresh lambda bound to itself and shares only the user callback.
    return create(onAccelerationEvent);
}

}  // namespace tessel
