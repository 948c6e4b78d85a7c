/*
 * Builds keyboard listeners whose single base callback sends each event to the pressed or released
 * user callback, chosen by the event's pressed flag. create runs init and then autoreleases the
 * listener. clone builds a fresh listener through create and copies the two user callbacks into
 * it.
 */
#include "tessel/core/event_listener_keyboard.h"

#include <new>

#include "tessel/core/event_keyboard.h"
#include "tessel/core/event_listener_ids.h"

namespace tessel {

EventListenerKeyboard* EventListenerKeyboard::create() {
    EventListenerKeyboard* listener = new (std::nothrow) EventListenerKeyboard();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerKeyboard::init() {
    // Captures this and reads the callbacks at dispatch time, so callbacks assigned after create
    // still take effect.
    auto listener = [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->isPressed()) {
            if (onKeyPressed) onKeyPressed(keyboardEvent->getKeyCode(), event);
        } else if (onKeyReleased) {
            onKeyReleased(keyboardEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, kListenerIdKeyboard, listener);
}

bool EventListenerKeyboard::checkAvailable() { return onKeyPressed || onKeyReleased; }

EventListenerKeyboard* EventListenerKeyboard::clone() const {
    EventListenerKeyboard* copy = create();
    if (!copy) return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

}  // namespace tessel
