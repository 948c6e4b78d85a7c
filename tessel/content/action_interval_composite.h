#pragma once

#include <array>
#include <cstddef>

#include "tessel/content/action_interval.h"
#include "tessel/core/vector.h"

namespace tessel {

// Runs two actions one after the other. Longer lists are folded from the
// left into nested pairs: (a, b, c) becomes ((a, b), c); a single action is
// paired with an ExtraAction.
//
// The second member starts at `split`, the first member's share of the
// duration. A frame that jumps past a member still starts, finishes
// (update 1) and stops it before the next one begins, so no member's end
// state is skipped, and a finished instant member is never run twice.
class Sequence : public ActionInterval {
public:
    // Both members are required; null when either is missing.
    static Sequence* createPair(FiniteTimeAction* first, FiniteTimeAction* second);

    // Sequence::create(a, b, c, nullptr): the list ends at its first null
    // (the terminator may be left out). A null first action gives null.
    template <class... More>
    static Sequence* create(FiniteTimeAction* first, More... more) {
        FiniteTimeAction* const list[] = {first, more..., nullptr};
        return createFromList(list, sizeof...(More) + 1);
    }
    // Null for an empty vector.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);

    ~Sequence() override;

    Sequence* clone() const override;
    // (reverse of second, reverse of first); null when a member has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;
    bool initWithPair(FiniteTimeAction* first, FiniteTimeAction* second);

private:
    static Sequence* createFromList(FiniteTimeAction* const* list, std::size_t count);

    std::array<FiniteTimeAction*, 2> _actions{};
    float _split = 0.0f;
    int _last = -1;  // member that received the latest update; -1 before any
};

// Runs two actions at the same time. The shorter member is padded with a
// delay so both share the spawn's duration and receive the same progress.
class Spawn : public ActionInterval {
public:
    // Both members are required; null when either is missing.
    static Spawn* createPair(FiniteTimeAction* first, FiniteTimeAction* second);

    // Same list rules as Sequence::create.
    template <class... More>
    static Spawn* create(FiniteTimeAction* first, More... more) {
        FiniteTimeAction* const list[] = {first, more..., nullptr};
        return createFromList(list, sizeof...(More) + 1);
    }
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);

    ~Spawn() override;

    bool initWithPair(FiniteTimeAction* first, FiniteTimeAction* second);

    Spawn* clone() const override;
    // Reverses the members as stored, padding delays included.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;

private:
    static Spawn* createFromList(FiniteTimeAction* const* list, std::size_t count);

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// Repeats an interval action endlessly. The time that overshoots the end of
// one round is carried into the next, so the rhythm holds when frames do not
// divide the duration; it never runs several rounds in one frame.
class RepeatForever : public ActionInterval {
public:
    // Null without an inner action.
    static RepeatForever* create(ActionInterval* inner);

    ~RepeatForever() override;

    ActionInterval* getInnerAction() const { return _inner; }

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Never done: only stopping it ends it.
    bool isDone() const override;
    void update(float t) override;

protected:
    RepeatForever() = default;

private:
    ActionInterval* _inner = nullptr;
};

}  // namespace tessel
