#pragma once

#include <functional>
#include <string>

#include "tessel/core/ref.h"

namespace tessel {

class Scheduler;

// A member function of an engine object that takes the elapsed seconds.
using ScheduleSelector = void (Ref::*)(float);
// A scheduled callback; it receives the elapsed seconds.
using ScheduleCallback = std::function<void(float)>;

// The repeat count that means "forever" (one below the largest unsigned value).
constexpr unsigned int kRepeatForever = 0xFFFFFFFEu;

// Turns `&Derived::method` into a ScheduleSelector.
template <class T>
ScheduleSelector scheduleSelector(void (T::*method)(float)) {
    return static_cast<ScheduleSelector>(method);
}

// Counts time for one scheduled call: interval, initial delay, repeat count.
// Fires at most once per update and hands its accumulated elapsed time (not
// the step's delta) to the call.
class Timer : public Ref {
public:
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    // One scheduler step. The first update after scheduling only starts the
    // timer; its delta is not counted.
    void update(float dt);

    virtual void trigger(float dt) = 0;
    // Removes this timer, and no other, from its scheduler: its callback may
    // have armed a new timer under the same key, which is to run.
    virtual void cancel() = 0;

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    float getElapsed() const { return _elapsed; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }
    unsigned int getRepeat() const { return _repeat; }
    float getDelay() const { return _delay; }
    bool isRunningForever() const { return _runForever; }

protected:
    Timer() = default;
    // What cancel does; nothing when the timer is no longer scheduled.
    void removeFromScheduler(const void* target);

    Scheduler* _scheduler = nullptr;  // not retained: the scheduler owns its timers
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

// A timer that calls a member function of its target.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;
    bool initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    ScheduleSelector getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

private:
    Ref* _target = nullptr;  // an identity, never retained
    ScheduleSelector _selector = nullptr;
};

// A timer that calls a std::function, identified per target by a key.
class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback() = default;
    bool initWithCallback(Scheduler* scheduler, const ScheduleCallback& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);

    const ScheduleCallback& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }
    void* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

private:
    void* _target = nullptr;  // an identity, never retained
    ScheduleCallback _callback;
    std::string _key;
};

}  // namespace tessel
