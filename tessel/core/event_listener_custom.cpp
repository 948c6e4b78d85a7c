/*
 * Builds custom-event listeners whose id is the event name. The base callback casts each event to
 * EventCustom and hands it to the stored callback.
 */
#include "tessel/core/event_listener_custom.h"

#include <new>

#include "tessel/core/event_custom.h"

namespace tessel {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const Callback& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (listener && listener->init(eventName, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerCustom::init(const ListenerID& listenerId, const Callback& callback) {
    // Stored before the base init; the lambda reaches it through this when called.
    _onCustomEvent = callback;
    auto listener = [this](Event* event) {
        if (_onCustomEvent) _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

bool EventListenerCustom::checkAvailable() {
    // Requires both the base callback, which init always sets, and a non-empty user callback.
    return EventListener::checkAvailable() && _onCustomEvent;
}

EventListenerCustom* EventListenerCustom::clone() const {
    // The listener id serves again as the event name.
    return create(getListenerID(), _onCustomEvent);
}

}  // namespace tessel
