#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/core/timer.h"

namespace tessel {

namespace detail {
struct UpdateEntry;
struct TimerTargetEntry;
// A doubly linked list of per-frame entries: insertion keeps priority order
// without moving entries, and a step can walk it while callbacks add to it.
struct UpdateList {
    UpdateEntry* head = nullptr;
    UpdateEntry* tail = nullptr;
};
}  // namespace detail

// Advances everything driven by time, once per frame: per-frame updates of
// targets in priority order, then timers of targets (interval, delay,
// repeat), then functions queued from other threads.
//
// Targets are plain pointers used as identities and are never retained. An
// object target whose count is 0 is being destroyed and is refused: its
// destructor may already have unscheduled it, and an entry made now would
// name freed memory.
// Callbacks may schedule and unschedule (anything, themselves included) while
// the step runs: per-frame entries are only marked for deletion until the
// step ends, and a running timer is kept alive until its update returns.
//
// Main thread only, except performFunctionInMainThread.
class Scheduler : public Ref {
public:
    // The priority of the action manager's per-frame update: before all others.
    static constexpr int kPrioritySystem = INT_MIN;
    // The lowest priority left alone by unscheduleAll... of user code.
    static constexpr int kPriorityNonSystemMin = INT_MIN + 1;

    Scheduler();
    ~Scheduler() override;


    // One step; the director calls it once per unpaused frame.
    void update(float dt);

    // Timers. A timer is identified per target by its key (callback form) or
    // its selector; scheduling an existing one again only changes its
    // interval. One exception: a timer that does not run forever, scheduled
    // again from its own callback, is armed anew with the call's interval,
    // repeat, delay and callback, as if it had been unscheduled first. The
    // paused flag applies only when the target is new.
    void schedule(const ScheduleCallback& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const ScheduleCallback& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(ScheduleSelector selector, Ref* target, float interval, bool paused);

    void unschedule(const std::string& key, void* target);
    void unschedule(ScheduleSelector selector, Ref* target);

    // Per-frame updates: lower priorities run first; equal priorities run in
    // the order they were scheduled. T needs `void update(float)`.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        if constexpr (std::is_base_of_v<Ref, T>) {
            if (target && refusesTargetBeingDestroyed(target)) return;
        }
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    // Removes the target's timers and its per-frame update.
    void unscheduleAllForTarget(void* target);
    // Everything, the system's per-frame updates included.
    void unscheduleAll();
    // Every timer, and the per-frame updates whose priority >= minPriority.
    void unscheduleAllWithMinPriority(int minPriority);

    bool isScheduled(const std::string& key, const void* target) const;
    bool isScheduled(ScheduleSelector selector, const Ref* target) const;

    // Pausing a target holds its timers and its per-frame update.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;


    // The one entry meant for other threads: the function runs on the main
    // thread at the end of the next step.
    void performFunctionInMainThread(const std::function<void()>& function);

private:
    friend class Timer;
    using UpdateList = detail::UpdateList;

    // True, and says so, when the target is being destroyed.
    static bool refusesTargetBeingDestroyed(const Ref* target);

    void insertUpdate(UpdateList& list, const ScheduleCallback& callback, void* target, int priority,
                      bool paused);
    void deleteUpdateEntry(detail::UpdateEntry* entry);
    void removeTimerTargetEntry(detail::TimerTargetEntry* element);
    detail::TimerTargetEntry* findTimerTarget(const void* target) const;
    detail::UpdateEntry* findUpdateTarget(const void* target) const;
    // Finds or creates the target's record (paused as given when new) and
    // makes sure it has a timer array.
    detail::TimerTargetEntry* timerTargetFor(void* target, bool paused);
    void appendTimer(detail::TimerTargetEntry* element, Timer* timer);
    void salvageRunningTimer(detail::TimerTargetEntry* element, Timer* leaving);
    void removeTimerAt(detail::TimerTargetEntry* element, std::int64_t index);
    // Removes that very timer of the target, if it is still scheduled.
    void removeTimer(const void* target, const Timer* timer);
    // Whether scheduling the live timer at `index` again arms it anew
    // (see schedule) instead of only changing its interval.
    bool rearmsInsteadOfRetiming(const detail::TimerTargetEntry* element, std::int64_t index) const;
    static void collectUpdateTargets(const UpdateList& list, int minPriority, std::vector<void*>& out);
    void purgeMarkedUpdates(UpdateList& list);


    UpdateList _updatesNegList;  // priority < 0, ascending
    UpdateList _updates0List;    // priority == 0
    UpdateList _updatesPosList;  // priority > 0, ascending
    detail::UpdateEntry* _hashForUpdates = nullptr;
    detail::TimerTargetEntry* _hashForTimers = nullptr;
    detail::TimerTargetEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;

    std::mutex _performMutex;
    std::vector<std::function<void()>> _functionsToPerform;
    // Swapped with the queue at the end of a step so no step allocates.
    std::vector<std::function<void()>> _functionsRunning;
};

}  // namespace tessel
