#pragma once

#include <functional>
#include <string>

#include "tessel/core/ref.h"

namespace tessel {

class Event;
class Node;

// Base of every receiver of events. The dispatcher files a listener by its
// listener id and calls it while it is registered, enabled and not paused.
class EventListener : public Ref, public Clonable {
public:
    enum class Type : int {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    // Whether the callbacks the dispatcher needs are set; the add operations
    // refuse a listener that fails it. The base checks the event callback.
    virtual bool checkAvailable() = 0;
    EventListener* clone() const override = 0;

    // A disabled listener stays registered but is skipped.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    // Registered, and not an entry taken out during the dispatch under way
    // (added back since, it is a new entry): only such a listener can still
    // claim the touch it is answering.
    bool isRegisteredInPlace() const { return _isRegistered && !_isErasePending; }
    bool isPaused() const { return _paused; }
    int getFixedPriority() const { return _fixedPriority; }
    // The node of a scene-graph listener; null for fixed-priority ones.
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener() = default;
    bool init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback);

    std::function<void(Event*)> _onEvent;

private:
    friend class EventDispatcher;

    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    // Removed during a dispatch and still in its list until the dispatch
    // ends; registered again meanwhile, the listener is queued anew, and
    // this old entry must neither be called nor be kept.
    bool _isErasePending = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;
};

}  // namespace tessel
