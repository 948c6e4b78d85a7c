/*
 * Builds the two touch listener kinds through the usual create, init and autorelease path, with no
 * base callback. One-by-one listeners count as available only with a began callback; all-at-once
 * listeners need any one of their four. Clones copy the callbacks, and one-by-one clones also copy
 * the claimed touches and the swallow flag.
 */
#include "tessel/core/event_listener_touch.h"

#include <new>

#include "tessel/core/event_listener_ids.h"

namespace tessel {

// The touch callbacks are called by the dispatcher itself, so the base
// callback stays empty.
bool EventListenerTouchOneByOne::init() {
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, kListenerIdTouchOneByOne, nullptr);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    EventListenerTouchOneByOne* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    // When the nothrow new failed, listener is null and deleting it does nothing.
    delete listener;
    return nullptr;
}

// Began is required because claims come only from its answer; without it no touch is claimed, so
// the later phases never reach this listener.
bool EventListenerTouchOneByOne::checkAvailable() { return static_cast<bool>(onTouchBegan); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    EventListenerTouchOneByOne* copy = create();
    if (!copy) return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // The clone starts with the same claims, as the same raw Touch pointers; _isClaimHolder is not
    // copied and stays false.
    copy->_claimedTouches = _claimedTouches;
    copy->_needSwallow = _needSwallow;
    return copy;
}

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, kListenerIdTouchAllAtOnce, nullptr);
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    EventListenerTouchAllAtOnce* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const {
    EventListenerTouchAllAtOnce* copy = create();
    if (!copy) return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

}  // namespace tessel
