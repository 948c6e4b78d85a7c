#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/core/event_listener.h"
#include "tessel/core/ref.h"

namespace tessel {

class Event;
class EventCustom;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class EventTouch;
class Node;
class Touch;

// Owns every registered listener and routes events to them. Fixed-priority
// listeners run in ascending priority (negative ones before, positive ones
// after the scene-graph listeners); scene-graph listeners run in the reverse
// of their nodes' drawing order. Handlers may add listeners (queued until the
// outermost dispatch ends) and remove them (unregistered at once, erased when
// the outermost dispatch ends). Every dispatch sorts the lists it is about
// to walk when they are due, a nested one too, except lists that an outer
// dispatch is walking: those keep their order until that walk is over.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // The listener is called while `node` is in the running scene. A node
    // being destroyed (its count at 0) is refused.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // `fixedPriority` must not be 0, which marks scene-graph listeners.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Adds a custom listener at fixed priority 1 and returns it.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    // Spares the engine's internal custom listener ids.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // A node's z order changed: its listeners (and its children's) re-sort.
    void setDirtyForNode(Node* node);

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    // The listeners of one listener id.
    class EventListenerVector {
    public:
        size_t size() const;
        bool empty() const { return size() == 0; }
        void push_back(EventListener* listener);
        void clearSceneGraphListeners() { _sceneGraphListeners.reset(); }
        void clearFixedListeners() { _fixedListeners.reset(); }
        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners.get(); }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const {
            return _sceneGraphListeners.get();
        }
        // After sorting: the number of fixed listeners with a negative priority.
        size_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(size_t index) { _gt0Index = index; }
        // A dispatch is walking these lists: their order must not change.
        bool isBeingWalked() const { return _walks != 0; }

    private:
        friend class EventDispatcher;
        std::unique_ptr<std::vector<EventListener*>> _fixedListeners;
        std::unique_ptr<std::vector<EventListener*>> _sceneGraphListeners;
        size_t _gt0Index = 0;
        // The walks in progress, nested dispatches of the same id included.
        int _walks = 0;
    };

private:
    enum DirtyFlag : int { NONE = 0, FIXED_PRIORITY = 1, SCENE_GRAPH_PRIORITY = 2 };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    EventListenerVector* findListeners(const EventListener::ListenerID& listenerID) const;

    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);

    void dispatchTouchEvent(EventTouch* event);
    template <class Handler>
    void dispatchEventToListeners(EventListenerVector* listeners, Handler& onEvent);
    // Clean-up after the outermost dispatch: erases what was removed during
    // it, drops empty records and files the queued additions.
    void updateListeners(Event* event);
    // Erases the listeners of `list` that were removed, keeping the order of
    // the others, and appends them to `released`.
    void eraseUnregistered(std::vector<EventListener*>& list, std::vector<EventListener*>& released);
    void updateDirtyFlagForSceneGraph();

    // The touch life cycle around a touch dispatch.
    void noteTouchesBegan(EventTouch* event);
    void releaseEndedTouches(EventTouch* event);
    // Touches ended or cancelled from inside another dispatch, which may
    // still be carrying them. Until one such end happens the walks compare
    // a count only; what follows it is kept out of line.
    void noteTouchesEndedInDispatch(EventTouch* event);
    [[gnu::noinline]] bool hasEndedSince(size_t mark, Touch* touch) const;
    // Takes those out of `touches`; false when none is left.
    [[gnu::noinline]] bool dropEndedTouches(std::vector<Touch*>& touches, size_t mark) const;
    // Files a listener's claim on a touch where the touch's end finds it.
    void noteClaim(EventListenerTouchOneByOne* listener, Touch* touch);
    // The same for a claim made in a began dispatch that started at
    // `endedMark`, when a touch ended meanwhile: perhaps this one.
    [[gnu::noinline]] void claimAfterEnds(EventListenerTouchOneByOne* listener, Touch* touch, size_t endedMark);
    // Claims of a listener leaving the dispatcher end with it; a listener
    // joining keeps only its claims on live touches (a clone's copy).
    void forgetClaims(EventListener* listener);
    void keepLiveClaims(EventListener* listener);
    // A listener taken out of the dispatcher: unregistered, its claims
    // forgotten; an entry left in its list during a dispatch is marked so.
    void unregister(EventListener* listener, bool isLeftInList);
    // Drops the entry that a removal during a dispatch left behind.
    void eraseStaleEntry(EventListener* listener);

    void setDirty(const EventListener::ListenerID& listenerID, int flag);
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* root);
    void visitTarget(Node* node, bool isRootNode);

    // Unregisters every listener of the list; outside a dispatch also empties
    // the list, handing the listeners to `released` for release.
    void removeAllListenersInVector(std::vector<EventListener*>* listeners,
                                    std::vector<EventListener*>& released);

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>> _listenerMap;
    std::unordered_map<EventListener::ListenerID, int> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<std::vector<EventListener*>>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    // Entries removed during a dispatch and still in their lists: the
    // clean-up after a dispatch walks the lists only when there are some.
    size_t _entriesToErase = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;

    // Per dispatch depth, the touches not yet swallowed; kept between
    // dispatches so that steady-state touch dispatch allocates nothing.
    std::deque<std::vector<Touch*>> _remainingTouches;
    // Touches between their began and their ended or cancelled dispatch.
    std::vector<Touch*> _liveTouches;
    // The one-by-one listeners that claimed a touch since an end last looked
    // at them, each once: ends and repeated begans look at these only, so
    // their cost follows the claims, not the number of listeners. A listener
    // leaving is taken out at once, so the dispatcher's reference keeps
    // every one alive. Reused between dispatches.
    std::vector<EventListenerTouchOneByOne*> _claimHolders;
    // The touches whose end or cancel was dispatched inside another
    // dispatch, in order: a dispatch ignores those before its own mark. The
    // outermost touch dispatch empties it; reused.
    std::vector<Touch*> _touchesEndedInDispatch;
    // Its size, read after every all-at-once listener: one load.
    size_t _touchEndsInDispatch = 0;
    // The claimers of ended touches still to be told, retained; a stack, as
    // their callbacks may dispatch further ends. Reused between dispatches.
    std::vector<EventListenerTouchOneByOne*> _claimersToRelease;
};

}  // namespace tessel
