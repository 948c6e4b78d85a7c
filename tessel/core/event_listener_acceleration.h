/*
 * Declares the accelerometer listener, created autoreleased by create with a callback that
 * receives the sample and the event.
 */
#pragma once

#include <functional>

#include "tessel/core/event_listener.h"

namespace tessel {

class Acceleration;

// Accelerometer samples; created with its callback.
class EventListenerAcceleration : public EventListener {
public:
    using Callback = std::function<void(Acceleration*, Event*)>;

    static EventListenerAcceleration* create(const Callback& callback);

    bool checkAvailable() override;
    EventListenerAcceleration* clone() const override;

protected:
    EventListenerAcceleration() = default;
    bool init(const Callback& callback);

    // May be empty; such a listener still passes checkAvailable and ignores events.
    Callback onAccelerationEvent;
};

}  // namespace tessel
