#pragma once

#include <string>

#include "tessel/core/event.h"

namespace tessel {

// A named event carrying an unowned pointer; listeners are keyed by the name.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName)
        : Event(Type::CUSTOM), _eventName(eventName) {}

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace tessel
