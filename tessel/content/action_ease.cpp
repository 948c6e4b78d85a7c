/*
 * Implements the easing wrappers. ActionEase ties an inner interval action to its own clock: it
 * forwards start and stop and feeds the inner action's update with a remapped progress.
 * EaseBezierAction remaps progress through cubicBezierValue using four stored values. Two macros
 * generate one class per named curve from the tween functions, and the elastic ones also carry a
 * period. Each creator allocates with nothrow, initialises around the inner action, releases the
 * half-built object on failure and returns it autoreleased. Copies and reverses go through the
 * same creators around the inner action's clone or reverse, so when that result is null the copy
 * or reverse is null too.
 */
#include "tessel/content/action_ease.h"

#include <new>

#include "tessel/content/tween_function.h"

namespace tessel {

// ---- ActionEase --------------------------------------------------------------

bool ActionEase::initWithInner(ActionInterval* inner) {
    // Refusing a null inner action here is how the creators end up returning null for a clone or
    // reverse that the inner action could not supply.
    if (!inner) return false;
    // The wrapper takes the inner action's duration as it stands now; initWithDuration turns a
    // zero duration into FLT_EPSILON.
    initWithDuration(inner->getDuration());
    // The inner action stays held in _inner until the destructor's safeRelease.
    setRetained(_inner, inner);
    return true;
}

ActionEase::~ActionEase() { safeRelease(_inner); }

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action is started on the same target so its update acts on that node. It is never
    // stepped, so only this wrapper's clock drives it.
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action is stopped before this action's own stop runs.
    _inner->stop();
    Action::stop();
}

// The plain wrapper passes progress on unchanged.
void ActionEase::update(float t) { _inner->update(t); }

// ---- EaseBezierAction --------------------------------------------------------

EaseBezierAction* EaseBezierAction::create(ActionInterval* inner) {
    auto* action = new (std::nothrow) EaseBezierAction();
    // An allocation failure yields null.
    if (!action) return nullptr;
    if (!action->initWithInner(inner)) {
        // The object is released rather than autoreleased, since nothing else holds it yet.
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

void EaseBezierAction::setControlValues(float a, float b, float c, float d) {
    _a = a;
    _b = b;
    _c = c;
    _d = d;
}

EaseBezierAction* EaseBezierAction::clone() const {
    EaseBezierAction* copy = create(_inner->clone());
    // The inner action's clone is wrapped afresh and the four values are copied, so the original
    // and the copy run the same curve independently.
    if (copy) copy->setControlValues(_a, _b, _c, _d);
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    EaseBezierAction* reversed = create(_inner->reverse());
    // For example, values (0, 0.2, 0.9, 1) become (1, 0.9, 0.2, 0) around the reversed inner
    // action.
    if (reversed) reversed->setControlValues(_d, _c, _b, _a);
    return reversed;
}

// The inner action receives the curve's value at t, not t itself.
void EaseBezierAction::update(float t) { _inner->update(cubicBezierValue(_a, _b, _c, _d, t)); }

// ---- The curve classes -------------------------------------------------------
// A reverse wraps the inner action's reverse, so it is null when the inner
// action has none.

#define TESSEL_DEFINE_EASE(Name, Reverse, Curve)                         \
    Name* Name::create(ActionInterval* inner) {                          \
        auto* action = new (std::nothrow) Name();                        \
        if (!action) return nullptr;                                     \
        if (!action->initWithInner(inner)) {                             \
            action->release();                                           \
            return nullptr;                                              \
        }                                                                \
        action->autorelease();                                           \
        return action;                                                   \
    }                                                                    \
    Name* Name::clone() const { return create(_inner->clone()); }        \
    ActionEase* Name::reverse() const { return Reverse::create(_inner->reverse()); } \
    void Name::update(float t) { _inner->update(Curve(t)); }

// In the elastic variant, create without a period uses 0.3. The period is set only after a
// successful init, and clone and reverse pass _period on so that copies keep the same oscillation.
#define TESSEL_DEFINE_EASE_ELASTIC(Name, Reverse, Curve)                         \
    Name* Name::create(ActionInterval* inner) { return create(inner, 0.3f); }    \
    Name* Name::create(ActionInterval* inner, float period) {                    \
        auto* action = new (std::nothrow) Name();                                \
        if (!action) return nullptr;                                             \
        if (!action->initWithInner(inner)) {                                     \
            action->release();                                                   \
            return nullptr;                                                      \
        }                                                                        \
        action->_period = period;                                                \
        action->autorelease();                                                   \
        return action;                                                           \
    }                                                                            \
    Name* Name::clone() const { return create(_inner->clone(), _period); }       \
    ActionEase* Name::reverse() const { return Reverse::create(_inner->reverse(), _period); } \
    void Name::update(float t) { _inner->update(Curve(t, _period)); }

// In curves reverse into out curves and back.
TESSEL_DEFINE_EASE(EaseExponentialIn, EaseExponentialOut, easeExpoIn)
TESSEL_DEFINE_EASE(EaseExponentialOut, EaseExponentialIn, easeExpoOut)
TESSEL_DEFINE_EASE(EaseExponentialInOut, EaseExponentialInOut, easeExpoInOut)
TESSEL_DEFINE_EASE(EaseSineIn, EaseSineOut, easeSineIn)
TESSEL_DEFINE_EASE(EaseSineOut, EaseSineIn, easeSineOut)
TESSEL_DEFINE_EASE(EaseSineInOut, EaseSineInOut, easeSineInOut)
TESSEL_DEFINE_EASE_ELASTIC(EaseElasticIn, EaseElasticOut, easeElasticIn)
TESSEL_DEFINE_EASE_ELASTIC(EaseElasticOut, EaseElasticIn, easeElasticOut)
TESSEL_DEFINE_EASE_ELASTIC(EaseElasticInOut, EaseElasticInOut, easeElasticInOut)
TESSEL_DEFINE_EASE(EaseBounceIn, EaseBounceOut, easeBounceIn)
TESSEL_DEFINE_EASE(EaseBounceOut, EaseBounceIn, easeBounceOut)
TESSEL_DEFINE_EASE(EaseBounceInOut, EaseBounceInOut, easeBounceInOut)
TESSEL_DEFINE_EASE(EaseBackIn, EaseBackOut, easeBackIn)
TESSEL_DEFINE_EASE(EaseBackOut, EaseBackIn, easeBackOut)
TESSEL_DEFINE_EASE(EaseBackInOut, EaseBackInOut, easeBackInOut)

// The "Action" classes reverse into themselves: the same curve over the
// reversed inner action.
TESSEL_DEFINE_EASE(EaseQuadraticActionIn, EaseQuadraticActionIn, easeQuadIn)
TESSEL_DEFINE_EASE(EaseQuadraticActionOut, EaseQuadraticActionOut, easeQuadOut)
TESSEL_DEFINE_EASE(EaseQuadraticActionInOut, EaseQuadraticActionInOut, easeQuadInOut)
TESSEL_DEFINE_EASE(EaseQuarticActionIn, EaseQuarticActionIn, easeQuartIn)
TESSEL_DEFINE_EASE(EaseQuarticActionInOut, EaseQuarticActionInOut, easeQuartInOut)
TESSEL_DEFINE_EASE(EaseQuinticActionIn, EaseQuinticActionIn, easeQuintIn)
TESSEL_DEFINE_EASE(EaseQuinticActionOut, EaseQuinticActionOut, easeQuintOut)
TESSEL_DEFINE_EASE(EaseQuinticActionInOut, EaseQuinticActionInOut, easeQuintInOut)
TESSEL_DEFINE_EASE(EaseCircleActionIn, EaseCircleActionIn, easeCircIn)
TESSEL_DEFINE_EASE(EaseCircleActionOut, EaseCircleActionOut, easeCircOut)
TESSEL_DEFINE_EASE(EaseCircleActionInOut, EaseCircleActionInOut, easeCircInOut)
TESSEL_DEFINE_EASE(EaseCubicActionIn, EaseCubicActionIn, easeCubicIn)
TESSEL_DEFINE_EASE(EaseCubicActionOut, EaseCubicActionOut, easeCubicOut)
TESSEL_DEFINE_EASE(EaseCubicActionInOut, EaseCubicActionInOut, easeCubicInOut)

#undef TESSEL_DEFINE_EASE
#undef TESSEL_DEFINE_EASE_ELASTIC

}  // namespace tessel
