/*
 * Builds composite actions from other finite-time actions. Sequence and Spawn each hold exactly
 * two members, and longer lists are folded from the left into nested pairs by a shared helper;
 * RepeatForever wraps one interval action. Each factory allocates without throwing, retains the
 * members it keeps and returns an autoreleased object, or null when a member is missing or
 * allocation fails. Sequence sends progress to one member at a time around a split point, Spawn
 * gives the same progress to both members, and RepeatForever drives its inner action through step
 * and restarts it when it is done.
 */
#include "tessel/content/action_interval_composite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace tessel {

namespace {

// Folds list[0..count) from the left into pairs, stopping at the first null.
// One action is paired with an empty action so the result is always a pair.
template <class Pair>
Pair* foldIntoPairs(FiniteTimeAction* const* list, std::size_t count) {
    if (count == 0 || !list[0]) return nullptr;
    FiniteTimeAction* result = list[0];
    // With [a, null, b] the list ends after a, so a is paired with an ExtraAction and b is never
    // seen.
    if (count == 1 || !list[1]) return Pair::createPair(result, ExtraAction::create());
    Pair* pair = nullptr;
    // Trace for [a, b, c]: the first pass builds p1 = (a, b), the second builds (p1, c) and
    // returns it, so each new pair takes everything folded so far as its first member.
    for (std::size_t i = 1; i < count && list[i]; ++i) {
        pair = Pair::createPair(result, list[i]);
        // A failed pair ends the whole fold with null; the pairs built before it were already
        // autoreleased by createPair.
        if (!pair) return nullptr;
        result = pair;
    }
    return pair;
}

template <class Pair>
Pair* foldVector(const Vector<FiniteTimeAction*>& actions) {
    // The vector's underlying container gives the raw pointer and count, so a null element inside
    // a vector also ends the list there.
    const auto& items = actions.data();
    return foldIntoPairs<Pair>(items.data(), items.size());
}

}  // namespace

// ---- Sequence ----------------------------------------------------------------

Sequence* Sequence::createPair(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) return nullptr;
    auto* sequence = new (std::nothrow) Sequence();
    if (!sequence) return nullptr;
    // initWithPair retains both members, and the destructor releases them.
    sequence->initWithPair(first, second);
    sequence->autorelease();
    return sequence;
}

Sequence* Sequence::createFromList(FiniteTimeAction* const* list, std::size_t count) {
    return foldIntoPairs<Sequence>(list, count);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) {
    return foldVector<Sequence>(actions);
}

bool Sequence::initWithPair(FiniteTimeAction* first, FiniteTimeAction* second) {
    // Example: members of 1 and 3 seconds give a 4-second sequence. When both take no time, the
    // sum 0 becomes FLT_EPSILON inside initWithDuration.
    initWithDuration(first->getDuration() + second->getDuration());
    first->retain();
    second->retain();
    _actions = {first, second};
    return true;
}

Sequence::~Sequence() {
    safeRelease(_actions[0]);
    safeRelease(_actions[1]);
}

Sequence* Sequence::clone() const {
    FiniteTimeAction* first = detail::asFiniteTime(_actions[0]->clone());
    FiniteTimeAction* second = detail::asFiniteTime(_actions[1]->clone());
    // If either member has no copy, createPair sees a null and the whole clone is null.
    return createPair(first, second);
}

Sequence* Sequence::reverse() const {
    // Both members are reversed and their order swapped, so (a, b) plays reverse(b) and then
    // reverse(a).
    FiniteTimeAction* second = detail::asFiniteTime(_actions[1]->reverse());
    FiniteTimeAction* first = detail::asFiniteTime(_actions[0]->reverse());
    return createPair(second, first);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The split is the first member's share of the duration: 1 and 3 seconds give 0.25, and two
    // instant members give 0 because the duration is FLT_EPSILON.
    _split = _actions[0]->getDuration() / _duration;
    // Resetting to -1 on every start makes the next update start whichever member owns its
    // progress, even when the sequence is rerun.
    _last = -1;
}

void Sequence::stop() {
    // Only the member that received the latest update can be running, so only that one is stopped.
    if (_last != -1) _actions[_last]->stop();
    Action::stop();
}

void Sequence::update(float t) {
    int found = 0;
    float memberProgress = 0.0f;
    // Example with split 0.25: t = 0.1 gives the first member 0.4, and t = 0.5 gives the second
    // member (0.5 - 0.25) / 0.75 = 1/3.
    if (t < _split) {
        found = 0;
        memberProgress = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Running backwards (an easing below 0) into the first member.
            _actions[1]->update(0.0f);
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // A split of 1 means the second member takes no time, so it gets full progress instead of
        // a division by zero.
        memberProgress = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // The first member was jumped over (or takes no time): give it its
            // whole run now so its end state is not lost.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            // The first member was running and the frame crossed the split, so it is brought to
            // its end state and stopped before the second starts.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    }

    FiniteTimeAction* member = _actions[found];
    if (found == _last && member->isDone()) return;  // a finished instant runs once
    // A member is started only when control moves to it, so a member that keeps receiving updates
    // is not restarted.
    if (found != _last) member->startWithTarget(_target);
    member->update(memberProgress);
    _last = found;
}

// ---- Spawn -------------------------------------------------------------------

Spawn* Spawn::createPair(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) return nullptr;
    auto* spawn = new (std::nothrow) Spawn();
    if (!spawn) return nullptr;
    // Padding fails when a Sequence or delay cannot be made; the half-built spawn was never
    // autoreleased, so it is deleted directly.
    if (!spawn->initWithPair(first, second)) {
        delete spawn;
        return nullptr;
    }
    spawn->autorelease();
    return spawn;
}

Spawn* Spawn::createFromList(FiniteTimeAction* const* list, std::size_t count) {
    return foldIntoPairs<Spawn>(list, count);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) { return foldVector<Spawn>(actions); }

bool Spawn::initWithPair(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) return false;
    const float d1 = first->getDuration();
    const float d2 = second->getDuration();
    // Example: members of 2 and 5 seconds give a 5-second spawn, and the first member is wrapped
    // as a sequence of itself and a 3-second delay.
    initWithDuration(std::max(d1, d2));

    // A member shorter than the spawn waits out the rest behind a delay. When
    // both take no time the spawn still lasts FLT_EPSILON and is updated on
    // two frames, so both are padded too: an instant member is then run once
    // by its sequence instead of on every update.
    if (d1 < _duration) first = Sequence::createPair(first, DelayTime::create(_duration - d1));
    if (d2 < _duration) second = Sequence::createPair(second, DelayTime::create(_duration - d2));
    if (!first || !second) return false;

    setRetained(_one, first);
    setRetained(_two, second);
    return true;
}

Spawn::~Spawn() {
    safeRelease(_one);
    safeRelease(_two);
}

Spawn* Spawn::clone() const {
    FiniteTimeAction* first = detail::asFiniteTime(_one->clone());
    FiniteTimeAction* second = detail::asFiniteTime(_two->clone());
    return createPair(first, second);
}

Spawn* Spawn::reverse() const {
    FiniteTimeAction* first = detail::asFiniteTime(_one->reverse());
    FiniteTimeAction* second = detail::asFiniteTime(_two->reverse());
    return createPair(first, second);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both members start on the same target together with the spawn, since both run for the whole
    // duration.
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    _one->stop();
    _two->stop();
    Action::stop();
}

void Spawn::update(float t) {
    // Both members get the same progress; thanks to the padding the shorter one reaches its own
    // end at its share of t.
    if (_one) _one->update(t);
    if (_two) _two->update(t);
}

// ---- RepeatForever -----------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* inner) {
    if (!inner) return nullptr;
    auto* repeat = new (std::nothrow) RepeatForever();
    if (!repeat) return nullptr;
    // The wrapper keeps its own reference to the inner action, which the destructor releases.
    inner->retain();
    repeat->_inner = inner;
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() { safeRelease(_inner); }

// An inner action whose type keeps the base clone gets a null copy, and create then returns null.
RepeatForever* RepeatForever::clone() const { return create(_inner->clone()); }

RepeatForever* RepeatForever::reverse() const { return create(_inner->reverse()); }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    // The inner action keeps its own elapsed time, so the wrapper only needs to pass the delta on.
    _inner->step(dt);
    if (!_inner->isDone()) return;

    const float duration = _inner->getDuration();
    // Example: with a 1-second round and elapsed 1.3, overshoot is 0.3; with elapsed 3.4 the
    // overshoot 2.4 is cut by fmod to about 0.4, so only part of one round is carried.
    float overshoot = _inner->getElapsed() - duration;
    if (overshoot > duration) overshoot = std::fmod(overshoot, duration);
    _inner->startWithTarget(_target);
    // Without this empty tick the overshoot would be spent on the restart's first tick, which
    // always reports progress 0, and the carried time would be lost.
    _inner->step(0.0f);  // the restart's first tick: progress 0
    _inner->step(overshoot);
}

bool RepeatForever::isDone() const { return false; }

// Progress reaches the inner action only through its own step, so the wrapper's update has nothing
// to do.
void RepeatForever::update(float /*t*/) {}

}  // namespace tessel
