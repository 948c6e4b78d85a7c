/*
 * Drives one scheduled timer. Setup arms it, and each scheduler step calls update, which fires
 * trigger once the delay or interval has passed. When the repeat count is used up, update calls
 * cancel, which takes the timer out of its scheduler through removeTimer. The selector and
 * callback subclasses differ only in what trigger calls.
 */
#include "tessel/core/timer.h"

#include "tessel/core/scheduler.h"

namespace tessel {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    // -1 marks a fresh timer: its first update only starts the clock, so the step that scheduled
    // it does not count.
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = _delay > 0.0f;
    _repeat = repeat;
    _runForever = _repeat == kRepeatForever;
    _timesExecuted = 0;
}

void Timer::update(float dt) {
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            trigger(_elapsed);
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay) {
        // With delay 0.5 and a step leaving elapsed at 0.6, trigger gets 0.6 and 0.1 carries
        // toward the first interval.
        if (_elapsed >= _delay) {
            trigger(_elapsed);
            _elapsed -= _delay;  // the excess carries over into the interval
            _timesExecuted += 1;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger(_elapsed);
        _elapsed = 0.0f;
        _timesExecuted += 1;
    }

    // The first firing counts, so repeat 2 gives three calls before cancel.
    if (!_runForever && _timesExecuted > _repeat) cancel();
}

void Timer::removeFromScheduler(const void* target) { _scheduler->removeTimer(target, this); }

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt) {
    if (_target && _selector) (_target->*_selector)(dt);
}

void TimerTargetSelector::cancel() { removeFromScheduler(_target); }

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const ScheduleCallback& callback,
                                           void* target, const std::string& key, float seconds,
                                           unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt) {
    if (_callback) _callback(dt);
}

void TimerTargetCallback::cancel() { removeFromScheduler(_target); }

}  // namespace tessel
