#include "tessel/core/scheduler.h"

#include <algorithm>
#include <uthash.h>

#include "tessel/core/log.h"
#include "tessel/core/ref_array.h"

namespace tessel {
namespace detail {

// One per target with a per-frame update: a list node and a record of the
// per-frame table at once (one allocation instead of two).
struct UpdateEntry {
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    UpdateList* list = nullptr;
    ScheduleCallback callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
    UT_hash_handle hh;
};

// One per target with timers. uthash keeps records in the order they were
// added and removing one keeps the order of the rest.
struct TimerTargetEntry {
    RefArray* timers = nullptr;
    void* target = nullptr;
    std::int64_t timerIndex = 0;
    Timer* currentTimer = nullptr;
    bool currentTimerSalvaged = false;
    bool paused = false;
    UT_hash_handle hh;
};

}  // namespace detail

using detail::TimerTargetEntry;
using detail::UpdateEntry;

namespace {
constexpr std::int64_t kTimerArrayCapacity = 10;
constexpr std::size_t kFunctionQueueReserve = 30;

void linkBefore(detail::UpdateList& list, UpdateEntry* position, UpdateEntry* entry) {
    entry->list = &list;
    entry->next = position;
    entry->prev = position ? position->prev : list.tail;
    if (entry->prev)
        entry->prev->next = entry;
    else
        list.head = entry;
    if (position)
        position->prev = entry;
    else
        list.tail = entry;
}

void unlink(UpdateEntry* entry) {
    detail::UpdateList& list = *entry->list;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        list.head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        list.tail = entry->prev;
    entry->prev = entry->next = nullptr;
    entry->list = nullptr;
}

Timer* timerAt(const TimerTargetEntry* element, std::int64_t index) {
    return static_cast<Timer*>(element->timers->items[index]);
}
std::int64_t timerCount(const TimerTargetEntry* element) {
    return element->timers ? element->timers->count : 0;
}

std::int64_t indexOfKey(const TimerTargetEntry* element, const std::string& key) {
    for (std::int64_t i = 0; i < timerCount(element); ++i) {
        auto* timer = dynamic_cast<TimerTargetCallback*>(timerAt(element, i));
        if (timer && timer->getKey() == key) return i;
    }
    return -1;
}
std::int64_t indexOfSelector(const TimerTargetEntry* element, ScheduleSelector selector) {
    for (std::int64_t i = 0; i < timerCount(element); ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(timerAt(element, i));
        if (timer && timer->getSelector() == selector) return i;
    }
    return -1;
}
}  // namespace

Scheduler::Scheduler() {
    _functionsToPerform.reserve(kFunctionQueueReserve);
    _functionsRunning.reserve(kFunctionQueueReserve);
}

Scheduler::~Scheduler() {
    // Releasing timers and callbacks may run destructors that schedule again;
    // a few passes settle that without looping forever on a pathological case.
    for (int pass = 0; pass < 4 && (_hashForTimers || _hashForUpdates); ++pass) unscheduleAll();
}

// ---- lookups ---------------------------------------------------------------

TimerTargetEntry* Scheduler::findTimerTarget(const void* target) const {
    TimerTargetEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    return element;
}

UpdateEntry* Scheduler::findUpdateTarget(const void* target) const {
    UpdateEntry* entry = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, entry);
    return entry;
}

// ---- timers ----------------------------------------------------------------

TimerTargetEntry* Scheduler::timerTargetFor(void* target, bool paused) {
    TimerTargetEntry* element = findTimerTarget(target);
    if (!element) {
        element = new TimerTargetEntry();
        element->target = target;
        element->paused = paused;
        HASH_ADD_PTR(_hashForTimers, target, element);
    }
    if (!element->timers) element->timers = refArrayNew(kTimerArrayCapacity);
    return element;
}

void Scheduler::appendTimer(TimerTargetEntry* element, Timer* timer) {
    refArrayEnsureExtraCapacity(element->timers, 1);
    refArrayAppend(element->timers, timer);  // the array's reference
    timer->release();                        // the creator's
}

void Scheduler::schedule(const ScheduleCallback& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    if (!target || key.empty()) {
        // Such a timer could never be unscheduled by its key.
        log("Scheduler: a callback timer needs a target and a key");
        return;
    }
    TimerTargetEntry* element = timerTargetFor(target, paused);
    std::int64_t index = indexOfKey(element, key);
    if (index >= 0) {
        if (!rearmsInsteadOfRetiming(element, index)) {
            timerAt(element, index)->setInterval(interval);
            return;
        }
        removeTimerAt(element, index);  // it finishes its update, then goes
    }
    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    appendTimer(element, timer);
}

void Scheduler::schedule(const ScheduleCallback& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, kRepeatForever, 0.0f, paused, key);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat,
                         float delay, bool paused) {
    if (!target || !selector) {
        log("Scheduler: a selector timer needs a target and a selector");
        return;
    }
    if (refusesTargetBeingDestroyed(target)) return;
    TimerTargetEntry* element = timerTargetFor(target, paused);
    std::int64_t index = indexOfSelector(element, selector);
    if (index >= 0) {
        if (!rearmsInsteadOfRetiming(element, index)) {
            timerAt(element, index)->setInterval(interval);
            return;
        }
        removeTimerAt(element, index);  // it finishes its update, then goes
    }
    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    appendTimer(element, timer);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

bool Scheduler::refusesTargetBeingDestroyed(const Ref* target) {
    if (target->getReferenceCount() != 0) return false;
    log("Scheduler: object %u is being destroyed; nothing scheduled", target->getObjectId());
    return true;
}

void Scheduler::salvageRunningTimer(TimerTargetEntry* element, Timer* leaving) {
    // The timer being updated must outlive its own update; the step releases it.
    if (leaving == element->currentTimer && !element->currentTimerSalvaged) {
        leaving->retain();
        element->currentTimerSalvaged = true;
    }
}

void Scheduler::removeTimerAt(TimerTargetEntry* element, std::int64_t index) {
    Timer* timer = timerAt(element, index);
    salvageRunningTimer(element, timer);
    // Take the timer out first and release it last, so that whatever its
    // destruction runs sees the record consistent.
    refArrayRemoveAt(element->timers, index, false);
    if (element->timerIndex >= index) element->timerIndex -= 1;
    if (element->timers->count == 0) {
        if (element == _currentTarget)
            _currentTargetSalvaged = true;
        else
            removeTimerTargetEntry(element);
    }
    timer->release();
}

bool Scheduler::rearmsInsteadOfRetiming(const TimerTargetEntry* element, std::int64_t index) const {
    // Only the timer being updated is in its own callback. One that runs
    // forever keeps running when its callback retimes it; one that is about to
    // finish would be cancelled after the callback, losing what was asked.
    const Timer* timer = timerAt(element, index);
    return timer == element->currentTimer && !timer->isRunningForever();
}

void Scheduler::removeTimer(const void* target, const Timer* timer) {
    TimerTargetEntry* element = findTimerTarget(target);
    if (!element) return;
    // A timer cancels itself from its update, at the running index.
    const std::int64_t count = timerCount(element);
    if (element->timerIndex >= 0 && element->timerIndex < count && timerAt(element, element->timerIndex) == timer) {
        removeTimerAt(element, element->timerIndex);
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        if (timerAt(element, i) == timer) {
            removeTimerAt(element, i);
            return;
        }
    }
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (!target || key.empty()) return;
    TimerTargetEntry* element = findTimerTarget(target);
    if (!element) return;
    std::int64_t index = indexOfKey(element, key);
    if (index >= 0) removeTimerAt(element, index);
}

void Scheduler::unschedule(ScheduleSelector selector, Ref* target) {
    if (!target || !selector) return;
    TimerTargetEntry* element = findTimerTarget(target);
    if (!element) return;
    std::int64_t index = indexOfSelector(element, selector);
    if (index >= 0) removeTimerAt(element, index);
}

void Scheduler::removeTimerTargetEntry(TimerTargetEntry* element) {
    HASH_DEL(_hashForTimers, element);
    RefArray* timers = element->timers;
    delete element;
    refArrayFree(timers);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    if (!target || key.empty()) return false;
    const TimerTargetEntry* element = findTimerTarget(target);
    return element && indexOfKey(element, key) >= 0;
}

bool Scheduler::isScheduled(ScheduleSelector selector, const Ref* target) const {
    if (!target || !selector) return false;
    const TimerTargetEntry* element = findTimerTarget(target);
    return element && indexOfSelector(element, selector) >= 0;
}

// ---- per-frame updates -----------------------------------------------------

void Scheduler::insertUpdate(UpdateList& list, const ScheduleCallback& callback, void* target, int priority,
                             bool paused) {
    auto* entry = new UpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    // After every entry of equal priority: equal priorities run in the order
    // they were scheduled. The zero list holds one priority, so it appends.
    UpdateEntry* position = nullptr;
    if (priority != 0)
        for (position = list.head; position && position->priority <= priority; position = position->next) {
        }
    linkBefore(list, position, entry);
    HASH_ADD_PTR(_hashForUpdates, target, entry);
}

void Scheduler::schedulePerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused) {
    if (!target) {
        log("Scheduler: a per-frame update needs a target");
        return;
    }
    if (UpdateEntry* existing = findUpdateTarget(target)) {
        // During a step an entry is never moved between lists: only revived.
        if (existing->priority == priority || _updateHashLocked) {
            existing->markedForDeletion = false;
            existing->paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }
    UpdateList& list = priority == 0 ? _updates0List : (priority < 0 ? _updatesNegList : _updatesPosList);
    insertUpdate(list, callback, target, priority, paused);
}

void Scheduler::deleteUpdateEntry(UpdateEntry* entry) {
    unlink(entry);
    HASH_DEL(_hashForUpdates, entry);
    delete entry;  // its callback's captures may run destructors: all links are gone by now
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) return;
    UpdateEntry* entry = findUpdateTarget(target);
    if (!entry) return;
    if (_updateHashLocked)
        entry->markedForDeletion = true;
    else
        deleteUpdateEntry(entry);
}

// ---- wholesale removal -----------------------------------------------------

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) return;
    if (TimerTargetEntry* element = findTimerTarget(target)) {
        // Detach the timers before releasing them: their destruction may
        // call back into the scheduler for this very target.
        RefArray* timers = element->timers;
        element->timers = nullptr;
        if (timers && element->currentTimer && refArrayContains(timers, element->currentTimer))
            salvageRunningTimer(element, element->currentTimer);
        if (element == _currentTarget)
            _currentTargetSalvaged = true;
        else
            removeTimerTargetEntry(element);
        refArrayFree(timers);
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(kPrioritySystem); }

void Scheduler::collectUpdateTargets(const UpdateList& list, int minPriority, std::vector<void*>& out) {
    for (UpdateEntry* entry = list.head; entry; entry = entry->next)
        if (entry->priority >= minPriority) out.push_back(entry->target);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Targets are collected first and looked up again one by one: releasing
    // one target's timers or callbacks may remove other records.
    std::vector<void*> targets;
    targets.reserve(HASH_COUNT(_hashForTimers));
    for (TimerTargetEntry* element = _hashForTimers; element;
         element = static_cast<TimerTargetEntry*>(element->hh.next))
        targets.push_back(element->target);
    for (void* target : targets) unscheduleAllForTarget(target);

    targets.clear();
    if (minPriority < 0) collectUpdateTargets(_updatesNegList, minPriority, targets);
    if (minPriority <= 0) collectUpdateTargets(_updates0List, minPriority, targets);
    collectUpdateTargets(_updatesPosList, minPriority, targets);
    for (void* target : targets) unscheduleUpdate(target);
}

// ---- pausing ---------------------------------------------------------------

void Scheduler::pauseTarget(void* target) {
    if (!target) return;
    if (TimerTargetEntry* element = findTimerTarget(target)) element->paused = true;
    if (UpdateEntry* entry = findUpdateTarget(target)) entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (!target) return;
    if (TimerTargetEntry* element = findTimerTarget(target)) element->paused = false;
    if (UpdateEntry* entry = findUpdateTarget(target)) entry->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    if (!target) return false;
    if (const TimerTargetEntry* element = findTimerTarget(target)) return element->paused;
    if (const UpdateEntry* entry = findUpdateTarget(target)) return entry->paused;
    return false;
}

// ---- other threads ---------------------------------------------------------

void Scheduler::performFunctionInMainThread(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
}

// ---- the step --------------------------------------------------------------

void Scheduler::purgeMarkedUpdates(UpdateList& list) {
    for (UpdateEntry* entry = list.head; entry;) {
        UpdateEntry* next = entry->next;
        if (entry->markedForDeletion) deleteUpdateEntry(entry);
        entry = next;
    }
}

void Scheduler::update(float dt) {
    _updateHashLocked = true;

    // Per-frame updates in priority order. Entries are only marked for
    // deletion while the step runs, so the remembered successor stays valid.
    for (UpdateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (UpdateEntry* entry = list->head; entry;) {
            UpdateEntry* next = entry->next;
            if (!entry->paused && !entry->markedForDeletion) entry->callback(dt);
            entry = next;
        }
    }

    // Timers, target by target in the order the targets were first scheduled.
    // Records and timers added meanwhile are stepped in this same pass.
    for (TimerTargetEntry* element = _hashForTimers; element;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;
        if (!element->paused) {
            for (element->timerIndex = 0; element->timerIndex < timerCount(element); ++element->timerIndex) {
                element->currentTimer = timerAt(element, element->timerIndex);
                element->currentTimerSalvaged = false;
                Timer* timer = element->currentTimer;
                timer->update(dt);
                element->currentTimer = nullptr;
                // Unscheduled during its own update: the last reference goes now.
                if (element->currentTimerSalvaged) timer->release();
            }
        }
        auto* next = static_cast<TimerTargetEntry*>(element->hh.next);
        if (_currentTargetSalvaged && timerCount(element) == 0) removeTimerTargetEntry(element);
        element = next;
    }
    // No record is current from here on: the purge below destroys callbacks,
    // and what they held may unschedule the target walked last, whose record
    // must then go at once instead of lingering (empty, with a stale target
    // and paused flag) as if it were still being walked.
    _currentTarget = nullptr;

    purgeMarkedUpdates(_updatesNegList);
    purgeMarkedUpdates(_updates0List);
    purgeMarkedUpdates(_updatesPosList);

    _updateHashLocked = false;

    // Functions from other threads. Those they queue wait for the next step.
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (_functionsToPerform.empty()) return;
        _functionsRunning.swap(_functionsToPerform);
    }
    for (auto& function : _functionsRunning) function();
    _functionsRunning.clear();
}

}  // namespace tessel
