/*
 * Specifies Scheduler behaviour through its visible effects. It covers timers keyed per target by
 * selector or by string, per-frame updates ordered by priority, pausing per target, and functions
 * queued from other threads. It also covers what happens when callbacks change the schedule
 * mid-step. Each test gets a fresh Scheduler, and targets are often plain ints used only for their
 * address. Recorder callbacks append tags to order so that a test can compare the sequence of
 * firings. A timer's first update only starts it, so most step counts include one extra step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/scheduler.h"

namespace tessel {
namespace {

// A target with a member-function timer and a per-frame update.
struct Probe : Ref {
    void tick(float dt) { ticks.push_back(dt); }
    void update(float dt) { updates.push_back(dt); }
    std::vector<float> ticks;
    std::vector<float> updates;
};

// Schedules itself from its own destructor, as a callback run there might.
struct SchedulesItselfWhenDying : Ref {
    SchedulesItselfWhenDying(Scheduler* scheduler, bool perFrame, int* calls)
        : scheduler(scheduler), perFrame(perFrame), calls(calls) {}
    // Scheduling from a destructor must be ignored; AnObjectBeingDestroyedIsNotScheduled checks
    // that neither form ever fires.
    ~SchedulesItselfWhenDying() override {
        if (perFrame) {
            scheduler->scheduleUpdate(this, 0, false);
        } else {
            scheduler->schedule(scheduleSelector(&SchedulesItselfWhenDying::tick), this, 0.0f, false);
        }
    }
    void tick(float) { ++*calls; }
    void update(float) { ++*calls; }
    Scheduler* scheduler;
    bool perFrame;
    int* calls;
};

class SchedulerTest : public ::testing::Test {
protected:
    // Drops the one reference taken when the field initializer created the scheduler.
    void TearDown() override {
        scheduler->release();
        AutoreleasePoolStack::destroyInstance();
    }
    // Records (tag) each time the returned callback runs.
    ScheduleCallback recorder(std::string tag) {
        // Captures this, so a stored callback must not outlive the fixture.
        return [this, tag](float) { order.push_back(tag); };
    }
    void steps(int n, float dt) {
        for (int i = 0; i < n; ++i) scheduler->update(dt);
    }

    Scheduler* scheduler = new Scheduler();
    int targetA = 0, targetB = 0, targetC = 0;  // identities only
    std::vector<std::string> order;
};

// ---- timer counting ----------------------------------------------------------

struct TimerCase {
    // Each case runs stepCount steps of length step, and firedWith lists the elapsed value passed
    // at each firing.
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float step;
    int stepCount;
    std::vector<float> firedWith;  // the elapsed value of each firing
};

TEST_F(SchedulerTest, TimersCountIntervalDelayAndRepeat) {
    // repeat counts extra firings: repeat 0 fires once, repeat 2 three times, and kRepeatForever
    // never stops.
    const std::vector<TimerCase> cases = {
        // The first step only starts the timer; the fourth passes 1.2 s.
        {"interval 1.0, steps 0.4", 1.0f, kRepeatForever, 0.0f, 0.4f, 4, {0.4f + 0.4f + 0.4f}},
        {"interval 0 fires every step after the first", 0.0f, kRepeatForever, 0.0f, 0.25f, 4,
         {0.25f, 0.25f, 0.25f}},
        {"repeat 0: once", 0.5f, 0, 0.0f, 0.5f, 6, {0.5f}},
        {"repeat 2: three times", 0.5f, 2, 0.0f, 0.5f, 10, {0.5f, 0.5f, 0.5f}},
        // Delay 0.5 reached at 0.75: the 0.25 excess carries into the interval.
        {"delay carries its excess", 1.0f, kRepeatForever, 0.5f, 0.375f, 5, {0.75f, 1.0f}},
        // The delayed firing counts: repeat 1 with a delay fires twice.
        {"delayed firing counts toward repeat", 0.25f, 1, 0.25f, 0.25f, 8, {0.25f, 0.25f}},
        // Excess after an interval firing is dropped.
        {"interval excess dropped", 0.5f, 5, 0.0f, 0.375f, 5, {0.75f, 0.75f}},
    };
    // Every case reuses targetA and key t; unscheduleAll afterwards gives the next case a fresh
    // timer instead of a retimed one.
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> fired;
        scheduler->schedule([&fired](float elapsed) { fired.push_back(elapsed); }, &targetA, c.interval,
                            c.repeat, c.delay, false, "t");
        steps(c.stepCount, c.step);
        ASSERT_EQ(fired.size(), c.firedWith.size());
        for (size_t i = 0; i < fired.size(); ++i) EXPECT_FLOAT_EQ(fired[i], c.firedWith[i]) << "firing " << i;
        scheduler->unscheduleAll();
    }
}

TEST_F(SchedulerTest, FinishedTimerCancelsItselfAndDropsItsTarget) {
    scheduler->schedule(recorder("once"), &targetA, 0.0f, 0, 0.0f, false, "once");
    // Step 1 starts the interval-0 timer and step 2 fires it once; with repeat 0 it then removes
    // itself, so later steps add nothing.
    steps(2, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"once"}));
    EXPECT_FALSE(scheduler->isScheduled("once", &targetA));
    steps(3, 0.1f);
    EXPECT_EQ(order.size(), 1u);
}

TEST_F(SchedulerTest, SchedulingAgainOnlyChangesTheInterval) {
    auto* probe = new Probe();
    auto tick = scheduleSelector(&Probe::tick);
    scheduler->schedule(tick, probe, 1.0f, false);
    scheduler->schedule(tick, probe, 0.5f, 0, 0.0f, true);  // repeat and paused ignored
    scheduler->schedule(recorder("first"), &targetA, 1.0f, kRepeatForever, 0.0f, false, "k");
    scheduler->schedule(recorder("second"), &targetA, 0.5f, 0, 0.0f, true, "k");
    // In five 0.5 s steps, the first starts each timer and the other four fire at 0.5. This shows
    // that the second call changed the interval from 1.0 while keeping repeat forever and
    // unpaused.
    steps(5, 0.5f);
    EXPECT_EQ(probe->ticks.size(), 4u);  // still forever, not paused
    // The key form also keeps its first callback; the callback passed in the second call is
    // dropped.
    EXPECT_EQ(order, (std::vector<std::string>(4, "first")));
    EXPECT_TRUE(scheduler->isScheduled(tick, probe));
    scheduler->unschedule(tick, probe);
    EXPECT_FALSE(scheduler->isScheduled(tick, probe));
    probe->release();
}

// ---- a timer armed again from its own callback ---------------------------------

// A target whose timer, at the last firing of each arming, arms itself again
// under its own selector or key, unscheduling itself first or not.
struct Rearming : Ref {
    struct Arming {
        float interval;
        unsigned int repeat;
        float delay;
    };
    Rearming(Scheduler* scheduler, bool bySelector, bool unscheduleFirst, std::vector<Arming> armings)
        : scheduler(scheduler), bySelector(bySelector), unscheduleFirst(unscheduleFirst), armings(std::move(armings)) {}
    // Takes the next arming and resets the firing count; armed is advanced here, so tick reads the
    // current arming at armed - 1.
    void arm() {
        const Arming& a = armings[armed++];
        firedInArming = 0;
        if (bySelector)
            scheduler->schedule(scheduleSelector(&Rearming::tick), this, a.interval, a.repeat, a.delay, false);
        else
            scheduler->schedule([this](float dt) { tick(dt); }, this, a.interval, a.repeat, a.delay, false, "k");
    }
    void tick(float) {
        firedAtStep.push_back(step);
        // Returns until the arming has fired repeat + 1 times, and never rearms after the last
        // arming.
        if (++firedInArming <= armings[armed - 1].repeat || armed == armings.size()) return;
        if (unscheduleFirst) {
            if (bySelector)
                scheduler->unschedule(scheduleSelector(&Rearming::tick), this);
            else
                scheduler->unschedule("k", this);
        }
        arm();
    }
    // Asks about the timer under the same selector or key it was armed with.
    bool scheduled() const {
        return bySelector ? scheduler->isScheduled(scheduleSelector(&Rearming::tick), this)
                          : scheduler->isScheduled("k", this);
    }
    Scheduler* scheduler;
    bool bySelector;
    bool unscheduleFirst;
    std::vector<Arming> armings;
    size_t armed = 0;
    unsigned int firedInArming = 0;
    int step = 0;
    std::vector<int> firedAtStep;
};

TEST_F(SchedulerTest, ATimerArmedAgainFromItsOwnCallbackRunsAsAsked) {
    // Steps of 0.25 s; the first step of each arming only starts the timer
    // (an arming made in a callback starts in that same step).
    using A = Rearming::Arming;
    const std::vector<A> once = {{0.0f, 0, 0.5f}, {0.0f, 0, 0.75f}, {0.0f, 0, 0.25f}};
    const std::vector<A> counted = {{0.5f, 1, 0.25f}, {0.25f, 2, 0.0f}, {1.0f, 0, 0.0f}};
    // once: delay 0.5 is reached at step 3, and the next arming starts in step 3, so its 0.75
    // delay is reached at step 6 and the last 0.25 at step 7.
    const std::vector<int> onceSteps = {3, 6, 7};
    // counted: the delay fires at step 2 and the interval at step 4. The second arming starts in
    // step 4 and fires at 5, 6 and 7. The third needs four 0.25 s steps to reach 1.0 and fires at
    // 11.
    const std::vector<int> countedSteps = {2, 4, 5, 6, 7, 11};
    const struct {
        const char* name;
        std::vector<A> armings;
        std::vector<int> firedAtStep;
    } shapes[] = {{"once, once again", once, onceSteps}, {"counted, counted again", counted, countedSteps},
                  // Armed once only: the ordinary case.
                  {"once, not armed again", {once[0]}, {3}},
                  {"counted, not armed again", {counted[0]}, {2, 4}}};
    // Each shape runs under all four combinations of selector or key and of unscheduling first or
    // scheduling over itself, with a fresh target each time.
    for (const auto& shape : shapes)
        for (bool bySelector : {true, false})
            for (bool unscheduleFirst : {true, false}) {
                SCOPED_TRACE(std::string(shape.name) + (bySelector ? ", selector" : ", key") +
                             (unscheduleFirst ? ", unscheduled first" : ", scheduled over itself"));
                auto* target = new Rearming(scheduler, bySelector, unscheduleFirst, shape.armings);
                target->arm();
                // Sixteen steps run well past the last firing, so a leftover repeat would show up
                // in firedAtStep.
                for (target->step = 1; target->step <= 16; ++target->step) scheduler->update(0.25f);
                EXPECT_EQ(target->firedAtStep, shape.firedAtStep);
                // Each shape's last arming runs out its repeats, so the timer must have removed
                // itself.
                EXPECT_FALSE(target->scheduled());
                scheduler->unscheduleAllForTarget(target);
                target->release();
            }
}

TEST_F(SchedulerTest, ATimerArmedAgainFromItsCallbackLeavesItsNeighboursAlone) {
    // The callback of "a" arms "a" again and unschedules and reschedules "b"
    // (retimed only, from a callback not its own); a's finishing removes a
    // itself, never b or the new a.
    int aFired = 0;
    scheduler->schedule(
        [this, &aFired](float) {
            order.push_back("a");
            if (++aFired > 1) return;
            scheduler->schedule(recorder("unused"), &targetA, 0.5f, 0, 0.25f, false, "b");  // live: retimed
            // A new a is armed while the old one is still running; it starts in this step, and its
            // 0.25 delay is reached in the next.
            scheduler->schedule(recorder("a again"), &targetA, 0.0f, 0, 0.25f, false, "a");
        },
        &targetA, 0.0f, 0, 0.0f, false, "a");
    // This overload takes no repeat or delay, so b repeats forever every 0.25 s until a's callback
    // retimes it to 0.5.
    scheduler->schedule(recorder("b"), &targetA, 0.25f, false, "b");
    for (int i = 0; i < 5; ++i) {
        order.push_back("|");
        scheduler->update(0.25f);
    }
    // b keeps its callback and runs forever, now every 0.5 s; a runs its new
    // callback 0.25 s after it was armed again.
    EXPECT_EQ(order, (std::vector<std::string>{"|", "|", "a", "|", "b", "a again", "|", "|", "b"}));
    EXPECT_FALSE(scheduler->isScheduled("a", &targetA));
    EXPECT_TRUE(scheduler->isScheduled("b", &targetA));
}

TEST_F(SchedulerTest, ATimerUnscheduledFromItsOwnCallbackStops) {
    for (bool forever : {true, false}) {
        SCOPED_TRACE(forever ? "forever" : "counted");
        int fired = 0;
        scheduler->schedule(
            [this, &fired](float) {
                ++fired;
                scheduler->unschedule("k", &targetA);
            },
            &targetA, 0.25f, forever ? kRepeatForever : 3, 0.0f, false, "k");
        // A forever or repeat-3 timer would fire several times in eight steps; a single firing
        // shows that the unschedule inside its own callback took effect.
        steps(8, 0.25f);
        EXPECT_EQ(fired, 1);
        EXPECT_FALSE(scheduler->isScheduled("k", &targetA));
    }
}

TEST_F(SchedulerTest, AForeverTimerRetimedFromItsOwnCallbackKeepsRunning) {
    // Retiming, not arming anew: no firing is skipped for a fresh start.
    std::vector<float> fired;
    scheduler->schedule(
        [this, &fired](float elapsed) {
            fired.push_back(elapsed);
            scheduler->schedule(recorder("unused"), &targetA, 0.5f, 0, 2.0f, false, "k");
        },
        &targetA, 0.25f, false, "k");
    // Step 2 fires at 0.25 and retimes the timer to 0.5, so steps 4 and 6 fire with 0.5; the given
    // delay of 2.0 and repeat of 0 are ignored.
    steps(6, 0.25f);
    EXPECT_EQ(fired, (std::vector<float>{0.25f, 0.5f, 0.5f}));
    // The callback passed when retiming is dropped, and the original one keeps running.
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(scheduler->isScheduled("k", &targetA));
}

TEST_F(SchedulerTest, IgnoresNullTargetsSelectorsAndEmptyKeys) {
    scheduler->schedule(recorder("x"), nullptr, 0.0f, false, "k");
    scheduler->schedule(recorder("x"), &targetA, 0.0f, false, "");
    scheduler->schedulePerFrame(recorder("x"), nullptr, 0, false);
    scheduler->schedule(ScheduleSelector(nullptr), nullptr, 0.0f, false);
    scheduler->unschedule("", &targetA);
    scheduler->unschedule("k", nullptr);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->pauseTarget(nullptr);
    scheduler->resumeTarget(&targetB);  // no record: nothing
    scheduler->schedule(ScheduleCallback(), &targetA, 0.0f, false, "empty");  // fires without effect
    steps(3, 0.1f);
    // Only the first three calls carry recorder callbacks, and none of them may have been stored.
    EXPECT_TRUE(order.empty());
}

// ---- mutation during a step ----------------------------------------------------

TEST_F(SchedulerTest, TimerUnschedulingItselfFinishesThenIsReleased) {
    // Once token is reset, the callback's copy is the only owner, so alive tracks the callback's
    // lifetime.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> alive = token;
    bool aliveAfterUnschedule = false;
    scheduler->schedule(
        [this, token, &alive, &aliveAfterUnschedule](float) {
            scheduler->unschedule("self", &targetA);
            // Unscheduling itself does not destroy the callback while that callback is still
            // running.
            aliveAfterUnschedule = !alive.expired();
        },
        &targetA, 0.0f, false, "self");
    token.reset();
    steps(2, 0.1f);
    EXPECT_TRUE(aliveAfterUnschedule);
    EXPECT_TRUE(alive.expired());  // released when its update returned
    EXPECT_FALSE(scheduler->isScheduled("self", &targetA));
}

TEST_F(SchedulerTest, CallbacksUnscheduledDuringAStepDoNotRunLaterInIt) {
    // A timer of A removes B's timer, C's whole record and a later per-frame entry.
    scheduler->schedule(
        [this](float) {
            order.push_back("A");
            scheduler->unschedule("b", &targetB);
            scheduler->unscheduleAllForTarget(&targetC);
            scheduler->unscheduleAllForTarget(&targetA);  // its own record, while it runs
        },
        &targetA, 0.0f, false, "a");
    // A second timer of targetA, removed when A empties its own target's record.
    scheduler->schedule(recorder("A2"), &targetA, 0.0f, false, "a2");
    scheduler->schedule(recorder("B"), &targetB, 0.0f, false, "b");
    scheduler->schedule(recorder("C"), &targetC, 0.0f, false, "c");
    int early = 0, late = 0;
    scheduler->schedulePerFrame(
        [this, &late](float) {
            order.push_back("early");
            scheduler->unscheduleUpdate(&late);
        },
        &early, -1, false);
    scheduler->schedulePerFrame(recorder("late"), &late, 1, false);
    // Step 1 runs early, which removes late before its turn, and starts the timers. In step 2, A
    // fires after early and removes A2, B and C before they get a turn.
    steps(2, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "early", "A"}));
    for (void* target : {&targetA, &targetB, &targetC})
        EXPECT_FALSE(scheduler->isScheduled("a", target) || scheduler->isScheduled("b", target) ||
                     scheduler->isScheduled("c", target));
    scheduler->schedule(recorder("again"), &targetA, 0.0f, false, "again");  // record rebuilt cleanly
    steps(2, 0.1f);
    EXPECT_EQ(order.back(), "again");
}

TEST_F(SchedulerTest, TargetEmptiedInItsOwnStepCanScheduleAgain) {
    scheduler->schedule(
        [this](float) {
            scheduler->unscheduleAllForTarget(&targetA);
            scheduler->schedule(recorder("next"), &targetA, 0.0f, false, "next");
        },
        &targetA, 0.0f, false, "first");
    // In step 2, first fires, removes every timer of targetA including itself, and schedules next
    // for the same target.
    steps(2, 0.1f);
    EXPECT_FALSE(scheduler->isScheduled("first", &targetA));
    EXPECT_TRUE(scheduler->isScheduled("next", &targetA));
    steps(2, 0.1f);  // started, then fires
    EXPECT_EQ(order, (std::vector<std::string>{"next"}));
}

TEST_F(SchedulerTest, TargetUnscheduledByACallbackLetGoAtTheStepsEndIsForgotten) {
    // A per-frame update unschedules itself; its callback goes as the step
    // ends, and what the callback held unschedules the target whose timers
    // were walked last (paused here, so that a leftover record would show).
    struct UnschedulesWhenDying {
        Scheduler* scheduler;
        void* target;
        ~UnschedulesWhenDying() { scheduler->unscheduleAllForTarget(target); }
    };
    // Its destructor unschedules all of targetB, whose paused timer is the last one walked in the
    // step.
    std::shared_ptr<UnschedulesWhenDying> holder(new UnschedulesWhenDying{scheduler, &targetB});
    scheduler->schedule(recorder("a"), &targetA, 0.0f, false, "a");
    scheduler->schedule(recorder("b"), &targetB, 0.0f, true, "b");
    // The callback's copy of holder is its last owner once holder is reset, so the destructor runs
    // when the scheduler lets this callback go.
    scheduler->schedulePerFrame([this, holder](float) { scheduler->unscheduleUpdate(&targetC); }, &targetC, 0,
                                false);
    holder.reset();
    steps(1, 0.1f);
    EXPECT_FALSE(scheduler->isScheduled("b", &targetB));
    EXPECT_FALSE(scheduler->isTargetPaused(&targetB));
    // Scheduled anew, unpaused, it runs: nothing of the old record is left.
    scheduler->schedule(recorder("b again"), &targetB, 0.0f, false, "again");
    order.clear();
    steps(2, 0.1f);  // started, then fires
    // Exactly one firing in two steps: the timer starts in the first and fires in the second, with
    // no pause carried over.
    EXPECT_EQ(std::count(order.begin(), order.end(), "b again"), 1);
}

TEST_F(SchedulerTest, RecordsAndTimersAddedDuringAStepRunInTheSamePass) {
    scheduler->schedule(
        [this](float) {
            // The guard stops later firings of a from scheduling b again, which would only retime
            // it.
            if (!scheduler->isScheduled("b", &targetB))
                scheduler->schedule(recorder("B"), &targetB, 0.0f, false, "b");
        },
        &targetA, 0.0f, false, "a");
    steps(2, 0.1f);  // B's timer is created in step 2 and started in that same pass
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"B"}));
}

TEST_F(SchedulerTest, TimerRecordsRunInCreationOrderAfterRemovals) {
    for (int* target : {&targetA, &targetB, &targetC})
        scheduler->schedule(recorder(target == &targetA ? "A" : target == &targetB ? "B" : "C"), target, 0.0f,
                            false, "k");
    // Removing B's record and scheduling it again puts it after C, so records run in the order in
    // which they were last created.
    scheduler->unscheduleAllForTarget(&targetB);
    scheduler->schedule(recorder("B"), &targetB, 0.0f, false, "k");
    steps(2, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "B"}));
}

// ---- per-frame updates --------------------------------------------------------

TEST_F(SchedulerTest, PerFrameUpdatesRunInPriorityOrderBeforeTimers) {
    int t[6];
    scheduler->schedule(recorder("timer"), &targetA, 0.0f, false, "k");
    scheduler->schedulePerFrame(recorder("pos5"), &t[0], 5, false);
    scheduler->schedulePerFrame(recorder("zero1"), &t[1], 0, false);
    scheduler->schedulePerFrame(recorder("pos5b"), &t[2], 5, false);
    scheduler->schedulePerFrame(recorder("neg"), &t[3], -3, false);
    scheduler->schedulePerFrame(recorder("system"), &t[4], INT_MIN, false);
    scheduler->schedulePerFrame(recorder("zero2"), &t[5], 0, false);
    scheduler->performFunctionInMainThread([this] { order.push_back("queued"); });
    steps(2, 0.1f);
    // Equal priorities keep insertion order and INT_MIN runs first. The queued function runs at
    // the end of step 1, and the timer fires only in step 2, after every per-frame update.
    const std::vector<std::string> frame = {"system", "neg", "zero1", "zero2", "pos5", "pos5b"};
    std::vector<std::string> expected = frame;
    expected.push_back("queued");
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back("timer");
    EXPECT_EQ(order, expected);
}

TEST_F(SchedulerTest, ScheduleUpdateCallsTheTargetsUpdate) {
    auto* probe = new Probe();
    // The target's own update receives dt from the very first step, with no starting step as
    // timers have.
    scheduler->scheduleUpdate(probe, 0, false);
    scheduler->update(0.25f);
    EXPECT_EQ(probe->updates, (std::vector<float>{0.25f}));
    scheduler->unscheduleUpdate(probe);
    scheduler->update(0.25f);
    EXPECT_EQ(probe->updates.size(), 1u);
    probe->release();
}

TEST_F(SchedulerTest, PriorityChangeMovesOutsideAStepAndOnlyRevivesInside) {
    int x = 0, y = 0;
    scheduler->schedulePerFrame(recorder("x"), &x, 1, false);
    scheduler->schedulePerFrame(recorder("y"), &y, 2, false);
    scheduler->schedulePerFrame(recorder("x"), &x, 3, false);  // outside a step: moves behind y
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"y", "x"}));

    order.clear();
    scheduler->unscheduleUpdate(&y);
    scheduler->schedulePerFrame(
        [this, &x](float) {
            order.push_back("y");
            scheduler->unscheduleUpdate(&x);
            scheduler->schedulePerFrame(recorder("ignored"), &x, -5, true);  // revived, paused, not moved
        },
        &y, 2, false);
    // In each step y runs before x, removes x and revives it paused, so x never gets its turn.
    steps(2, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"y", "y"}));  // x stays, paused
    EXPECT_TRUE(scheduler->isTargetPaused(&x));
    scheduler->unscheduleUpdate(&y);
    scheduler->resumeTarget(&x);
    order.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"x"}));  // its first callback, at priority 3
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdates) {
    int system = 0, negative = 0, zero = 0, positive = 0;
    scheduler->schedulePerFrame(recorder("system"), &system, INT_MIN, false);
    scheduler->schedulePerFrame(recorder("negative"), &negative, -1, false);
    scheduler->schedulePerFrame(recorder("zero"), &zero, 0, false);
    scheduler->schedulePerFrame(recorder("positive"), &positive, 1, false);
    scheduler->schedule(recorder("timer"), &negative, 0.0f, false, "k");  // a timer target loses everything
    // Drops the priority 0 and 1 updates; since negative also owns a timer, both its timer and its
    // update go too, leaving only system.
    scheduler->unscheduleAllWithMinPriority(0);
    steps(2, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"system", "system"}));
    // unscheduleAll removes the INT_MIN update as well.
    scheduler->unscheduleAll();
    scheduler->update(0.1f);
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(SchedulerTest, UnscheduleAllInsideAStepIsSafe) {
    int u = 0;
    scheduler->schedulePerFrame(recorder("u"), &u, 1, false);
    scheduler->schedule([this](float) { scheduler->unscheduleAll(); }, &targetA, 0.0f, false, "all");
    scheduler->schedule(recorder("B"), &targetB, 0.0f, false, "b");
    // Step 1 runs u and starts both timers. In step 2 the all timer clears everything after u has
    // run and before B's turn, so step 3 runs nothing.
    steps(3, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"u", "u"}));
    EXPECT_FALSE(scheduler->isScheduled("all", &targetA));
}

// ---- pausing --------------------------------------------------------------------

TEST_F(SchedulerTest, PausedTargetsHoldTimersAndUpdates) {
    int u = 0;
    scheduler->schedule(recorder("timer"), &targetA, 0.0f, true, "k");  // new target: starts paused
    scheduler->schedulePerFrame(recorder("update"), &targetA, 0, false);
    scheduler->schedulePerFrame(recorder("other"), &u, 1, false);
    // Pausing the target also holds its per-frame update, which was scheduled unpaused.
    scheduler->pauseTarget(&targetA);
    steps(3, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>(3, "other")));
    order.clear();
    scheduler->resumeTarget(&targetA);
    steps(2, 0.1f);  // the timer's first update after resuming only starts it
    // Per-frame entries keep priority order, 0 before 1, and the timer follows them in the second
    // step.
    EXPECT_EQ(order, (std::vector<std::string>{"update", "other", "update", "other", "timer"}));

}

// ---- other threads ---------------------------------------------------------------

TEST_F(SchedulerTest, FunctionsFromOtherThreadsRunAtTheEndOfTheNextStep) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    int ran = 0;  // touched only on this thread, inside update()
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([this, &ran] {
            // Four threads queue 500 functions each at the same time, so the queue is filled
            // concurrently.
            for (int i = 0; i < kEach; ++i) scheduler->performFunctionInMainThread([&ran] { ++ran; });
        });
    for (auto& producer : producers) producer.join();
    // Nothing queued runs until update is called on this thread.
    EXPECT_EQ(ran, 0);
    // One update drains all 2000 queued functions.
    scheduler->update(0.0f);
    EXPECT_EQ(ran, kThreads * kEach);

    // Queued while the queue runs: waits for the next step, without deadlock.
    scheduler->performFunctionInMainThread([this] {
        order.push_back("first");
        scheduler->performFunctionInMainThread([this] { order.push_back("second"); });
    });
    scheduler->update(0.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    scheduler->update(0.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SchedulerTest, AnObjectBeingDestroyedIsNotScheduled) {
    for (bool perFrame : {false, true}) {
        int calls = 0;
        (new SchedulesItselfWhenDying(scheduler, perFrame, &calls))->release();
        // Two steps are enough for either form to fire, so zero calls means the destructor's
        // scheduling left nothing behind.
        steps(2, 0.1f);
        EXPECT_EQ(calls, 0) << perFrame;
    }
}

TEST_F(SchedulerTest, DestroyingTheSchedulerReleasesEverything) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> alive = token;
    auto* other = new Scheduler();
    // Both callbacks share token, so alive expires only once the scheduler has let go of both.
    other->schedule([token](float) {}, &targetA, 1.0f, false, "k");
    other->schedulePerFrame([token](float) {}, &targetB, 0, false);
    token.reset();
    other->update(0.1f);
    // Releasing other destroys it, and its stored callbacks with it.
    other->release();
    EXPECT_TRUE(alive.expired());
}

}  // namespace
}  // namespace tessel
