#include "tessel/core/event_dispatcher.h"

#include <algorithm>
#include <optional>

#include "tessel/core/director.h"
#include "tessel/core/event.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/event_listener_ids.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/event_touch.h"
#include "tessel/core/log.h"
#include "tessel/core/scene_graph_access.h"

namespace tessel {

namespace {

constexpr size_t kListenerListReserve = 100;
constexpr size_t kPendingListenersReserve = 50;
// Claimers of one ended touch are few (a widget and the views above it).
constexpr size_t kClaimersReserve = 16;
// Claimers of the live touches: a few per finger.
constexpr size_t kClaimHoldersReserve = 64;

const std::string kEventComeToForeground = "event_come_to_foreground";
const std::string kEventComeToBackground = "event_come_to_background";
const std::string kEventRendererRecreated = "event_renderer_recreated";

const EventListener::ListenerID& listenerIdOf(Event* event) {
    static const std::string kNone;
    switch (event->getType()) {
        case Event::Type::KEYBOARD: return kListenerIdKeyboard;
        case Event::Type::ACCELERATION: return kListenerIdAcceleration;
        case Event::Type::MOUSE: return kListenerIdMouse;
        case Event::Type::FOCUS: return kListenerIdFocus;
        case Event::Type::GAME_CONTROLLER: return kListenerIdController;
        case Event::Type::CUSTOM: return static_cast<EventCustom*>(event)->getEventName();
        case Event::Type::TOUCH: break;  // touches go to the two touch ids
    }
    return kNone;
}

bool isRunning(Node* node) {
    SceneGraphAccess* access = SceneGraphAccess::get();
    return node && access && access->isRunning(node);
}

// The node as an object, or null without the scene graph.
const Ref* asRef(Node* node) {
    SceneGraphAccess* access = SceneGraphAccess::get();
    return access ? access->nodeAsRef(node) : nullptr;
}

// Walks every child of `node` (in child order) with `visit`.
template <class Visit>
void forEachChild(Node* node, Visit&& visit) {
    SceneGraphAccess* access = SceneGraphAccess::get();
    if (!access || !node) return;
    const size_t count = access->getChildCount(node);
    for (size_t i = 0; i < count; ++i) {
        if (Node* child = access->getChildAt(node, i)) visit(child);
    }
}

void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) listener->release();
}

}  // namespace

// ---------------------------------------------------------------------------
// EventListenerVector

size_t EventDispatcher::EventListenerVector::size() const {
    size_t count = 0;
    if (_fixedListeners) count += _fixedListeners->size();
    if (_sceneGraphListeners) count += _sceneGraphListeners->size();
    return count;
}

void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    std::unique_ptr<std::vector<EventListener*>>& list =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!list) {
        list = std::make_unique<std::vector<EventListener*>>();
        list->reserve(kListenerListReserve);
    }
    list->push_back(listener);
}

// ---------------------------------------------------------------------------
// Construction

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(kPendingListenersReserve);
    _liveTouches.reserve(EventTouch::MAX_TOUCHES);
    _claimersToRelease.reserve(kClaimersReserve);
    _claimHolders.reserve(kClaimHoldersReserve);
    _internalCustomListenerIDs.insert(kEventComeToForeground);
    _internalCustomListenerIDs.insert(kEventComeToBackground);
    _internalCustomListenerIDs.insert(kEventRendererRecreated);
}

EventDispatcher::~EventDispatcher() {
    // Everything goes, the internal listeners too; a listener may be added
    // to another dispatcher afterwards.
    for (EventListenerTouchOneByOne* holder : _claimHolders) holder->_isClaimHolder = false;
    _claimHolders.clear();
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // Queued additions whose id had no record are still held.
    std::vector<EventListener*> pending;
    pending.swap(_toAddedListeners);
    for (EventListener* listener : pending) listener->_isRegistered = false;
    releaseAll(pending);
}

// ---------------------------------------------------------------------------
// Adding

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !listener->checkAvailable()) return;
    if (!node) {
        log("EventDispatcher: a scene-graph listener needs a node; listener refused");
        return;
    }
    // A node whose count is 0 is being destroyed: its destructor may already
    // have taken its listeners away, and this one would outlive it.
    if (const Ref* object = asRef(node); object && object->getReferenceCount() == 0) {
        log("EventDispatcher: node %u is being destroyed; listener refused", object->getObjectId());
        return;
    }
    listener->_node = node;
    listener->_fixedPriority = 0;
    listener->_isRegistered = true;
    // Filed paused: filing resumes it when its node runs. Added back after
    // its node left the scene, it must not hear what happens there.
    listener->_paused = true;
    keepLiveClaims(listener);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || !listener->checkAvailable()) return;
    if (fixedPriority == 0) {
        // 0 marks scene-graph listeners, which have a node.
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; listener refused");
        return;
    }
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    listener->_isRegistered = true;
    listener->_paused = false;
    keepLiveClaims(listener);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // Held first: an entry that a removal during a dispatch left behind may
    // hold the listener's only reference, and filing it lets go of that entry.
    listener->retain();
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
}

void EventDispatcher::forceAddEventListener(EventListener* listener) {
    eraseStaleEntry(listener);
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    std::unique_ptr<EventListenerVector>& record = _listenerMap[listenerID];
    if (!record) record = std::make_unique<EventListenerVector>();
    record->push_back(listener);

    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        associateNodeAndEventListener(node, listener);
        if (isRunning(node)) resumeEventListenersForTarget(node);
    } else {
        setDirty(listenerID, FIXED_PRIORITY);
    }
}

EventDispatcher::EventListenerVector* EventDispatcher::findListeners(
    const EventListener::ListenerID& listenerID) const {
    auto it = _listenerMap.find(listenerID);
    return it == _listenerMap.end() ? nullptr : it->second.get();
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    std::unique_ptr<std::vector<EventListener*>>& listeners = _nodeListenersMap[node];
    if (!listeners) listeners = std::make_unique<std::vector<EventListener*>>();
    listeners->push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) return;
    std::vector<EventListener*>& listeners = *found->second;
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) listeners.erase(it);
    if (listeners.empty()) _nodeListenersMap.erase(found);
}

// ---------------------------------------------------------------------------
// Pausing, resuming, dirtiness

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) listener->_paused = true;
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->_paused = true;
    }
    if (recursive) forEachChild(target, [this](Node* child) { pauseEventListenersForTarget(child, true); });
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) listener->_paused = false;
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->_paused = false;
    }
    setDirtyForNode(target);
    if (recursive) forEachChild(target, [this](Node* child) { resumeEventListenersForTarget(child, true); });
}

void EventDispatcher::setDirtyForNode(Node* node) {
    if (_nodeListenersMap.count(node)) _dirtyNodes.insert(node);
    forEachChild(node, [this](Node* child) { setDirtyForNode(child); });
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, int flag) {
    _priorityDirtyFlagMap[listenerID] |= flag;
}

void EventDispatcher::updateDirtyFlagForSceneGraph() {
    if (_dirtyNodes.empty()) return;
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end()) continue;
        for (EventListener* listener : *found->second) {
            setDirty(listener->getListenerID(), SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

// ---------------------------------------------------------------------------
// Sorting

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == NONE) return;
    // Lists that an outer dispatch is walking keep their order until that
    // walk is over: sorted under it, the walk would call some listeners
    // twice and pass others by. The flags stay for the next dispatch after
    // the walk. Any other list is sorted now, in a nested dispatch too.
    if (const EventListenerVector* record = findListeners(listenerID); record && record->isBeingWalked()) return;
    const int flags = found->second;
    found->second = NONE;

    if (flags & FIXED_PRIORITY) sortEventListenersOfFixedPriority(listenerID);
    if (flags & SCENE_GRAPH_PRIORITY) {
        Node* root = nullptr;
        SceneGraphAccess* access = SceneGraphAccess::get();
        Scene* scene = Director::getInstance()->getRunningScene();
        if (access && scene) root = access->sceneAsNode(scene);
        if (root) {
            sortEventListenersOfSceneGraphPriority(listenerID, root);
        } else {
            // Retried at the next dispatch, once a scene runs.
            _priorityDirtyFlagMap[listenerID] = SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    EventListenerVector* record = findListeners(listenerID);
    if (!record) return;
    std::vector<EventListener*>* fixed = record->getFixedPriorityListeners();
    if (!fixed || fixed->empty()) return;
    std::stable_sort(fixed->begin(), fixed->end(), [](EventListener* a, EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    auto firstPositive = std::find_if(fixed->begin(), fixed->end(),
                                      [](EventListener* l) { return l->getFixedPriority() >= 0; });
    record->setGt0Index(static_cast<size_t>(firstPositive - fixed->begin()));
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                            Node* root) {
    EventListenerVector* record = findListeners(listenerID);
    if (!record) return;
    std::vector<EventListener*>* sceneGraph = record->getSceneGraphPriorityListeners();
    if (!sceneGraph || sceneGraph->empty()) return;

    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(root, true);

    auto priorityOf = [this](EventListener* listener) {
        auto found = _nodePriorityMap.find(listener->getAssociatedNode());
        return found == _nodePriorityMap.end() ? 0 : found->second;
    };
    std::stable_sort(sceneGraph->begin(), sceneGraph->end(),
                     [&](EventListener* a, EventListener* b) { return priorityOf(a) > priorityOf(b); });
}

// In drawing order: the children with a negative local z order, the node,
// then its other children. Nodes with listeners are grouped by global z.
// Children added since the last draw are not in that order yet; they are
// sorted as the draw would sort them, or a touch between the adding and the
// draw would rank the listeners differently from what the player sees, and
// the ranking would stay so, as the draw's sort marks nothing dirty.
void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    SceneGraphAccess* access = SceneGraphAccess::get();
    access->sortChildren(node);
    const size_t childCount = access->getChildCount(node);
    size_t i = 0;
    for (; i < childCount; ++i) {
        Node* child = access->getChildAt(node, i);
        if (child && access->getLocalZOrder(child) < 0) {
            visitTarget(child, false);
        } else {
            break;
        }
    }
    if (_nodeListenersMap.count(node)) {
        _globalZOrderNodeMap[access->getGlobalZOrder(node)].push_back(node);
    }
    for (; i < childCount; ++i) {
        if (Node* child = access->getChildAt(node, i)) visitTarget(child, false);
    }

    if (isRootNode) {
        for (const auto& entry : _globalZOrderNodeMap) {
            for (Node* n : entry.second) _nodePriorityMap[n] = ++_nodePriorityIndex;
        }
        _globalZOrderNodeMap.clear();
    }
}

// ---------------------------------------------------------------------------
// Dispatching

template <class Handler>
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, Handler& onEvent) {
    auto callable = [](EventListener* l) {
        return l->isEnabled() && !l->isPaused() && l->isRegistered() && !l->_isErasePending;
    };
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();
    // Counted on the record itself, so that a walk costs two stores. The
    // record outlives the walk: a clean-up leaves a record being walked in
    // place.
    struct WalkGuard {
        int& walks;
        explicit WalkGuard(int& w) : walks(w) { ++walks; }
        ~WalkGuard() { --walks; }
    } walk(listeners->_walks);

    size_t i = 0;
    if (fixed) {
        const size_t negatives = listeners->getGt0Index();
        for (; i < negatives && i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (callable(listener) && onEvent(listener)) return;
        }
    }
    if (sceneGraph) {
        for (size_t j = 0; j < sceneGraph->size(); ++j) {
            EventListener* listener = (*sceneGraph)[j];
            if (callable(listener) && onEvent(listener)) return;
        }
    }
    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (callable(listener) && onEvent(listener)) return;
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || !event) return;
    updateDirtyFlagForSceneGraph();

    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        auto* touchEvent = static_cast<EventTouch*>(event);
        const EventTouch::EventCode code = touchEvent->getEventCode();
        // No other dispatch runs: no touch is carried by one any more.
        if (_inDispatch == 1 && _touchEndsInDispatch != 0) {
            _touchesEndedInDispatch.clear();
            _touchEndsInDispatch = 0;
        }
        if (code == EventTouch::EventCode::BEGAN) {
            noteTouchesBegan(touchEvent);
        } else if (code != EventTouch::EventCode::MOVED && _inDispatch > 1) {
            noteTouchesEndedInDispatch(touchEvent);
        }
        dispatchTouchEvent(touchEvent);
        // However the dispatch ended (stopped, listeners removed, nested
        // dispatches), the ended touches leave every claimer.
        if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
            releaseEndedTouches(touchEvent);
        }
        return;
    }

    const EventListener::ListenerID& listenerID = listenerIdOf(event);
    sortEventListeners(listenerID);
    if (EventListenerVector* listeners = findListeners(listenerID)) {
        auto onEvent = [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            if (listener->_onEvent) listener->_onEvent(event);
            return event->isStopped();
        };
        dispatchEventToListeners(listeners, onEvent);
    }
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortEventListeners(kListenerIdTouchOneByOne);
    sortEventListeners(kListenerIdTouchAllAtOnce);
    EventListenerVector* oneByOne = findListeners(kListenerIdTouchOneByOne);
    EventListenerVector* allAtOnce = findListeners(kListenerIdTouchAllAtOnce);
    if (!oneByOne && !allAtOnce) return;

    // A touch can only be taken out when both kinds are there to see it.
    const bool isNeedsMutableSet = oneByOne && allAtOnce;
    const std::vector<Touch*>& originalTouches = event->getTouches();
    // A touch ended or cancelled from inside this dispatch has had its end
    // dispatched. Nobody is handed it after hearing that end: it is begun
    // for nobody when it ended before its turn, all-at-once listeners no
    // longer get it, and a one-by-one listener hears its end only through a
    // claim, which then is gone (or, made after the end, answered with a
    // cancel), so the walk goes on with no check per listener.
    const size_t endedMark = _touchEndsInDispatch;
    while (_remainingTouches.size() < static_cast<size_t>(_inDispatch)) _remainingTouches.emplace_back();
    std::vector<Touch*>& mutableTouches = _remainingTouches[static_cast<size_t>(_inDispatch - 1)];
    mutableTouches.assign(originalTouches.begin(), originalTouches.end());

    if (oneByOne) {
        size_t cursor = 0;
        for (size_t t = 0; t < originalTouches.size(); ++t) {
            Touch* touch = originalTouches[t];
            if (_touchEndsInDispatch != endedMark && hasEndedSince(endedMark, touch)) {
                ++cursor;  // ended by a listener of an earlier touch
                continue;
            }
            bool isSwallowed = false;

            auto onTouchEvent = [&](EventListener* l) -> bool {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                if (!listener->isRegistered()) return false;
                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                std::vector<Touch*>& claimed = listener->_claimedTouches;
                const EventTouch::EventCode code = event->getEventCode();
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        // A listener that left while it answered (removed,
                        // perhaps added back) claims nothing: its entry
                        // stays marked until the outermost dispatch ends.
                        isClaimed = listener->onTouchBegan(touch, event) && !listener->_isErasePending;
                        if (isClaimed && listener->isRegistered()) {
                            if (_touchEndsInDispatch == endedMark) {
                                noteClaim(listener, touch);
                            } else {
                                claimAfterEnds(listener, touch, endedMark);
                            }
                        }
                    }
                } else if (auto found = std::find(claimed.begin(), claimed.end(), touch); found != claimed.end()) {
                    isClaimed = true;
                    switch (code) {
                        case EventTouch::EventCode::MOVED:
                            if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
                            break;
                        case EventTouch::EventCode::ENDED:
                        case EventTouch::EventCode::CANCELLED:
                            // The claim ends before the callback: what the
                            // callback does to the listener (turning its
                            // widget's touch off, say) finds the touch over.
                            claimed.erase(found);
                            if (code == EventTouch::EventCode::ENDED) {
                                if (listener->onTouchEnded) listener->onTouchEnded(touch, event);
                            } else if (listener->onTouchCancelled) {
                                listener->onTouchCancelled(touch, event);
                            }
                            break;
                        case EventTouch::EventCode::BEGAN:
                            break;
                    }
                }

                if (event->isStopped()) return true;
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (isNeedsMutableSet && cursor < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(cursor));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };

            dispatchEventToListeners(oneByOne, onTouchEvent);
            // A stopped event ends the whole dispatch. Its clean-up is done
            // here rather than in the handler, which stays small enough to
            // be inlined in the walk: a call per listener shows on a touch.
            if (event->isStopped()) {
                updateListeners(event);
                return;
            }
            if (!isSwallowed) ++cursor;
        }
    }

    // An all-at-once listener is not handed a touch after its end.
    if (_touchEndsInDispatch != endedMark) dropEndedTouches(mutableTouches, endedMark);
    if (allAtOnce && !mutableTouches.empty()) {
        // Inlined in the walk: a call per listener shows on a dispatch to many.
        auto onTouchesEvent = [&](EventListener* l) __attribute__((always_inline)) -> bool {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered()) return false;
            event->setCurrentTarget(listener->getAssociatedNode());
            switch (event->getEventCode()) {
                case EventTouch::EventCode::BEGAN:
                    if (listener->onTouchesBegan) listener->onTouchesBegan(mutableTouches, event);
                    break;
                case EventTouch::EventCode::MOVED:
                    if (listener->onTouchesMoved) listener->onTouchesMoved(mutableTouches, event);
                    break;
                case EventTouch::EventCode::ENDED:
                    if (listener->onTouchesEnded) listener->onTouchesEnded(mutableTouches, event);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (listener->onTouchesCancelled) listener->onTouchesCancelled(mutableTouches, event);
                    break;
            }
            // Stopped: the clean-up waits for the end of the walk. A touch
            // ended from inside the callback (rare) leaves the later
            // listeners' touches; with none left the walk ends.
            if (event->isStopped()) return true;
            return _touchEndsInDispatch != endedMark && !dropEndedTouches(mutableTouches, endedMark);
        };
        dispatchEventToListeners(allAtOnce, onTouchesEvent);
    }

    updateListeners(event);
}

void EventDispatcher::updateListeners(Event* event) {
    if (_inDispatch > 1) return;

    std::vector<EventListener*> released;
    auto eraseRemoved = [&](const EventListener::ListenerID& listenerID) {
        EventListenerVector* record = findListeners(listenerID);
        if (!record) return;
        if (std::vector<EventListener*>* sceneGraph = record->getSceneGraphPriorityListeners()) {
            eraseUnregistered(*sceneGraph, released);
            if (sceneGraph->empty()) record->clearSceneGraphListeners();
        }
        if (std::vector<EventListener*>* fixed = record->getFixedPriorityListeners()) {
            const size_t before = fixed->size();
            eraseUnregistered(*fixed, released);
            // A nested dispatch may have counted the negative priorities with
            // the removed listeners still in place: count them again.
            if (fixed->size() != before) setDirty(listenerID, FIXED_PRIORITY);
            if (fixed->empty()) record->clearFixedListeners();
        }
    };

    if (_entriesToErase == 0) {
        // Nothing was removed during a dispatch: no list to compact.
    } else if (event->getType() == Event::Type::TOUCH) {
        eraseRemoved(kListenerIdTouchOneByOne);
        eraseRemoved(kListenerIdTouchAllAtOnce);
    } else {
        eraseRemoved(listenerIdOf(event));
    }

    // A record being walked stays, empty, for the next clean-up, should one
    // run from inside its walk (a stopped event's): the walk counts itself
    // out on leaving.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        if (it->second->empty() && !it->second->isBeingWalked()) {
            _priorityDirtyFlagMap.erase(it->first);
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }

    if (!_toAddedListeners.empty()) {
        for (EventListener* listener : _toAddedListeners) forceAddEventListener(listener);
        _toAddedListeners.clear();
    }

    // Released last: a listener's destruction may call back into the dispatcher.
    releaseAll(released);
}

// Compacts in place: this runs after every dispatch and must not allocate
// when nothing was removed. A listener removed during the dispatch and added
// again meanwhile is registered, but its old entry goes too: the new one
// waits in the pending list.
void EventDispatcher::eraseUnregistered(std::vector<EventListener*>& list, std::vector<EventListener*>& released) {
    auto kept = list.begin();
    for (EventListener* listener : list) {
        if (listener->isRegistered() && !listener->_isErasePending) {
            *kept++ = listener;
        } else {
            if (listener->_isErasePending) --_entriesToErase;
            listener->_isErasePending = false;
            released.push_back(listener);
        }
    }
    list.erase(kept, list.end());
}

// ---------------------------------------------------------------------------
// The life of a touch

void EventDispatcher::noteClaim(EventListenerTouchOneByOne* listener, Touch* touch) {
    listener->_claimedTouches.push_back(touch);
    if (listener->_isClaimHolder) return;
    listener->_isClaimHolder = true;
    _claimHolders.push_back(listener);
}

void EventDispatcher::forgetClaims(EventListener* listener) {
    if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) return;
    auto* oneByOne = static_cast<EventListenerTouchOneByOne*>(listener);
    oneByOne->_claimedTouches.clear();
    if (!oneByOne->_isClaimHolder) return;
    oneByOne->_isClaimHolder = false;
    auto it = std::find(_claimHolders.begin(), _claimHolders.end(), oneByOne);
    if (it != _claimHolders.end()) _claimHolders.erase(it);
}

void EventDispatcher::keepLiveClaims(EventListener* listener) {
    if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) return;
    auto* oneByOne = static_cast<EventListenerTouchOneByOne*>(listener);
    std::vector<Touch*>& claimed = oneByOne->_claimedTouches;
    claimed.erase(std::remove_if(claimed.begin(), claimed.end(),
                                 [this](Touch* touch) {
                                     return std::find(_liveTouches.begin(), _liveTouches.end(), touch) ==
                                            _liveTouches.end();
                                 }),
                  claimed.end());
    if (!claimed.empty() && !oneByOne->_isClaimHolder) {
        oneByOne->_isClaimHolder = true;
        _claimHolders.push_back(oneByOne);
    }
}

void EventDispatcher::noteTouchesBegan(EventTouch* event) {
    for (Touch* touch : event->getTouches()) {
        if (std::find(_liveTouches.begin(), _liveTouches.end(), touch) == _liveTouches.end()) {
            _liveTouches.push_back(touch);
            continue;
        }
        // Began again without an end passing through here (its touch was
        // dropped without events): whatever claims it holds belongs to the
        // touch that had this address before.
        for (EventListenerTouchOneByOne* holder : _claimHolders) {
            std::vector<Touch*>& claimed = holder->_claimedTouches;
            claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
        }
    }
}

void EventDispatcher::releaseEndedTouches(EventTouch* event) {
    const std::vector<Touch*>& touches = event->getTouches();
    for (Touch* touch : touches) {
        auto live = std::find(_liveTouches.begin(), _liveTouches.end(), touch);
        if (live != _liveTouches.end()) _liveTouches.erase(live);
    }

    // A claimer that heard the end has dropped its claim already: who still
    // claims one of these touches missed its end. Holders left with no claim
    // leave the holders on the way.
    const size_t first = _claimersToRelease.size();
    auto kept = _claimHolders.begin();
    for (EventListenerTouchOneByOne* holder : _claimHolders) {
        const std::vector<Touch*>& claimed = holder->_claimedTouches;
        for (Touch* touch : touches) {
            if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                holder->retain();
                _claimersToRelease.push_back(holder);
                break;
            }
        }
        if (claimed.empty()) {
            holder->_isClaimHolder = false;
        } else {
            *kept++ = holder;
        }
    }
    _claimHolders.erase(kept, _claimHolders.end());
    if (_claimersToRelease.size() == first) return;

    // Told over a snapshot: the callbacks may add, remove or dispatch. The
    // cancel carries the touch as any cancel does, with no click.
    std::optional<EventTouch> cancel;
    for (size_t i = first; i < _claimersToRelease.size(); ++i) {
        EventListenerTouchOneByOne* listener = _claimersToRelease[i];
        for (Touch* touch : touches) {
            std::vector<Touch*>& claimed = listener->_claimedTouches;
            auto it = std::find(claimed.begin(), claimed.end(), touch);
            if (it == claimed.end()) continue;
            claimed.erase(it);
            if (!listener->isRegistered() || !listener->onTouchCancelled) continue;
            if (!cancel) {
                cancel.emplace();
                cancel->setEventCode(EventTouch::EventCode::CANCELLED);
            }
            cancel->clearTouches();
            cancel->addTouch(touch);
            cancel->setCurrentTarget(listener->getAssociatedNode());
            listener->onTouchCancelled(touch, &*cancel);
        }
    }
    for (size_t i = first; i < _claimersToRelease.size(); ++i) _claimersToRelease[i]->release();
    _claimersToRelease.resize(first);
    // What the callbacks removed or added is settled as after any dispatch.
    updateListeners(event);
}

void EventDispatcher::noteTouchesEndedInDispatch(EventTouch* event) {
    const std::vector<Touch*>& touches = event->getTouches();
    _touchesEndedInDispatch.insert(_touchesEndedInDispatch.end(), touches.begin(), touches.end());
    _touchEndsInDispatch = _touchesEndedInDispatch.size();
}

bool EventDispatcher::hasEndedSince(size_t mark, Touch* touch) const {
    auto first = _touchesEndedInDispatch.begin() + static_cast<std::ptrdiff_t>(mark);
    return std::find(first, _touchesEndedInDispatch.end(), touch) != _touchesEndedInDispatch.end();
}

bool EventDispatcher::dropEndedTouches(std::vector<Touch*>& touches, size_t mark) const {
    touches.erase(std::remove_if(touches.begin(), touches.end(),
                                 [this, mark](Touch* touch) { return hasEndedSince(mark, touch); }),
                  touches.end());
    return !touches.empty();
}

// Some touch ended during this began dispatch. If it is the one claimed, it
// ended before the claim was made: the claimer never heard the end, and a
// claim now would never end. It hears a cancel instead (a widget goes back
// to normal, with no click).
void EventDispatcher::claimAfterEnds(EventListenerTouchOneByOne* listener, Touch* touch, size_t endedMark) {
    if (!hasEndedSince(endedMark, touch)) {
        noteClaim(listener, touch);
        return;
    }
    if (!listener->onTouchCancelled) return;
    EventTouch cancel;
    cancel.setEventCode(EventTouch::EventCode::CANCELLED);
    cancel.addTouch(touch);
    cancel.setCurrentTarget(listener->getAssociatedNode());
    listener->onTouchCancelled(touch, &cancel);
}

void EventDispatcher::unregister(EventListener* listener, bool isLeftInList) {
    listener->_isRegistered = false;
    if (isLeftInList && !listener->_isErasePending) ++_entriesToErase;
    listener->_isErasePending = isLeftInList;
    forgetClaims(listener);
}

void EventDispatcher::eraseStaleEntry(EventListener* listener) {
    if (!listener->_isErasePending) return;
    listener->_isErasePending = false;
    --_entriesToErase;
    EventListenerVector* record = findListeners(listener->getListenerID());
    if (!record) return;
    for (std::vector<EventListener*>* list :
         {record->getSceneGraphPriorityListeners(), record->getFixedPriorityListeners()}) {
        if (!list) continue;
        auto it = std::find(list->begin(), list->end(), listener);
        if (it == list->end()) continue;
        // The negative priorities are counted again.
        if (list == record->getFixedPriorityListeners()) setDirty(listener->getListenerID(), FIXED_PRIORITY);
        list->erase(it);
        // The entry's reference; the caller holds the listener.
        listener->release();
        return;
    }
}

// ---------------------------------------------------------------------------
// Removing

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;

    bool isFound = false;
    auto removeFromList = [&](std::vector<EventListener*>* list) {
        if (!list) return;
        // An entry that an earlier removal left for the dispatch's end is
        // gone already.
        auto it = std::find_if(list->begin(), list->end(),
                               [listener](EventListener* l) { return l == listener && !l->_isErasePending; });
        if (it == list->end()) return;
        isFound = true;
        listener->retain();  // alive until this removal is done
        unregister(listener, _inDispatch != 0);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndEventListener(node, listener);
            listener->_node = nullptr;
        }
        if (_inDispatch == 0) {
            list->erase(it);
            listener->release();  // the dispatcher's reference
        }
    };

    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end(); ++entry) {
        EventListenerVector* record = entry->second.get();
        removeFromList(record->getSceneGraphPriorityListeners());
        if (isFound) {
            setDirty(listener->getListenerID(), SCENE_GRAPH_PRIORITY);
        } else {
            removeFromList(record->getFixedPriorityListeners());
            if (isFound) setDirty(listener->getListenerID(), FIXED_PRIORITY);
        }
        if (isFound) {
            if (record->empty()) {
                _priorityDirtyFlagMap.erase(entry->first);
                _listenerMap.erase(entry);
            }
            listener->release();
            return;
        }
    }

    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        unregister(listener, listener->_isErasePending);
        _toAddedListeners.erase(pending);
        listener->release();
    }
}

void EventDispatcher::removeAllListenersInVector(std::vector<EventListener*>* listeners,
                                                std::vector<EventListener*>& released) {
    if (!listeners) return;
    for (EventListener* listener : *listeners) {
        if (listener->_isErasePending) continue;  // removed already
        unregister(listener, _inDispatch != 0);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndEventListener(node, listener);
            listener->_node = nullptr;
        }
    }
    if (_inDispatch == 0) {
        for (EventListener* listener : *listeners) {
            if (listener->_isErasePending) --_entriesToErase;
            listener->_isErasePending = false;
        }
        released.insert(released.end(), listeners->begin(), listeners->end());
        listeners->clear();
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    // The id may live inside a listener about to be released.
    const EventListener::ListenerID id = listenerID;
    std::vector<EventListener*> released;

    auto found = _listenerMap.find(id);
    if (found != _listenerMap.end()) {
        EventListenerVector* record = found->second.get();
        removeAllListenersInVector(record->getSceneGraphPriorityListeners(), released);
        removeAllListenersInVector(record->getFixedPriorityListeners(), released);
        _priorityDirtyFlagMap.erase(id);
        if (_inDispatch == 0) _listenerMap.erase(found);
    }

    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        if ((*it)->getListenerID() == id) {
            unregister(*it, (*it)->_isErasePending);
            released.push_back(*it);
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }
    releaseAll(released);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        const std::vector<EventListener*> listeners = *found->second;
        for (EventListener* listener : listeners) removeEventListener(listener);
    }

    std::vector<EventListener*> released;
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (listener->getAssociatedNode() == target) {
            listener->_node = nullptr;
            unregister(listener, listener->_isErasePending);
            released.push_back(listener);
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }
    releaseAll(released);

    if (recursive) forEachChild(target, [this](Node* child) { removeEventListenersForTarget(child, true); });
}

void EventDispatcher::removeAllEventListeners() {
    bool cleanMap = true;
    std::vector<EventListener::ListenerID> ids;
    ids.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) ids.push_back(entry.first);
    for (const EventListener::ListenerID& id : ids) {
        if (_internalCustomListenerIDs.count(id)) {
            cleanMap = false;
        } else {
            removeEventListenersForListenerID(id);
        }
    }
    if (_inDispatch == 0 && cleanMap) _listenerMap.clear();
}

}  // namespace tessel
