#pragma once

#include <vector>

#include "tessel/core/event.h"

namespace tessel {

class Touch;

// The touches of one phase, as the GL view hands them in. The event does not
// retain its touches: the GL view keeps them alive while it dispatches it.
class EventTouch : public Event {
public:
    // Fifteen is also the number of touch slots of the GL view.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };

    EventTouch() : Event(Type::TOUCH) { _touches.reserve(MAX_TOUCHES); }

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    void addTouch(Touch* touch) { _touches.push_back(touch); }
    // Empties the list, keeping its room, so the event can be reused.
    void clearTouches() { _touches.clear(); }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace tessel
