#pragma once

#include <functional>
#include <string>

#include "tessel/core/event_listener.h"

namespace tessel {

class EventCustom;

// Listens for custom events of one name; the name is the listener id.
class EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const Callback& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() const override;

protected:
    EventListenerCustom() = default;
    bool init(const ListenerID& listenerId, const Callback& callback);

    Callback _onCustomEvent;
};

}  // namespace tessel
