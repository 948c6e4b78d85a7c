/*
 * Wraps one accelerometer sample as an ACCELERATION event by copying it into a member that callers
 * read through a const reference; the friend listener class can reach that member directly.
 */
#pragma once

#include "tessel/core/acceleration.h"
#include "tessel/core/event.h"

namespace tessel {

// Carries its own copy of an accelerometer sample.
class EventAcceleration : public Event {
public:
    // The event keeps its own copy, so the caller's sample may go away before dispatch ends.
    explicit EventAcceleration(const Acceleration& acceleration) : Event(Type::ACCELERATION) {
        _acceleration.x = acceleration.x;
        _acceleration.y = acceleration.y;
        _acceleration.z = acceleration.z;
        _acceleration.timestamp = acceleration.timestamp;
    }

    // The reference is valid only while the event lives.
    const Acceleration& getAcceleration() const { return _acceleration; }

private:
    friend class EventListenerAcceleration;
    Acceleration _acceleration;
};

}  // namespace tessel
