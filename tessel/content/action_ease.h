#pragma once

#include "tessel/content/action_interval.h"

namespace tessel {

// Runs an inner interval action with a different speed profile. The easing
// action keeps its own clock (the inner action's duration, fixed at
// creation) and hands the inner action an eased progress on every update;
// the inner action is never stepped, only updated. Curves that overshoot
// give the inner action progress below 0 or above 1.
class ActionEase : public ActionInterval {
public:
    // False without an inner action.
    bool initWithInner(ActionInterval* inner);

    ~ActionEase() override;

    virtual ActionInterval* getWrappedAction() const { return _inner; }

    // The plain wrapper has no copy and no reverse; each curve class does.
    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    // Passes t on unchanged; the curve classes pass their curve's value.
    void update(float t) override;

protected:
    ActionEase() = default;

    ActionInterval* _inner = nullptr;
};

// Base of the elastic curves: the oscillation period (0.3 unless given).
class EaseElastic : public ActionEase {
public:
    float getPeriod() const { return _period; }
    void setPeriod(float period) { _period = period; }

protected:
    EaseElastic() = default;

    float _period = 0.3f;
};

// Base of the bounce curves.
class EaseBounce : public ActionEase {
protected:
    EaseBounce() = default;
};

// Eases along the cubic Bezier polynomial of four values. Until the values
// are set the curve is the straight line (0, 1/3, 2/3, 1).
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* inner);

    virtual void setControlValues(float a, float b, float c, float d);

    EaseBezierAction* clone() const override;
    // The same curve run backwards: the values in the order d, c, b, a.
    EaseBezierAction* reverse() const override;
    void update(float t) override;

protected:
    EaseBezierAction() = default;

    float _a = 0.0f;
    float _b = 1.0f / 3.0f;
    float _c = 2.0f / 3.0f;
    float _d = 1.0f;
};

// One class per curve; each overrides only its creator, copy, reverse and
// update. Which class a reverse gives is listed with the definitions.
#define TESSEL_DECLARE_EASE(Name, Base)                    \
    class Name : public Base {                             \
    public:                                                \
        static Name* create(ActionInterval* inner);        \
        Name* clone() const override;                      \
        ActionEase* reverse() const override;              \
        void update(float t) override;                     \
                                                           \
    protected:                                             \
        Name() = default;                                  \
    };

#define TESSEL_DECLARE_EASE_ELASTIC(Name)                               \
    class Name : public EaseElastic {                                   \
    public:                                                             \
        static Name* create(ActionInterval* inner);                     \
        static Name* create(ActionInterval* inner, float period);       \
        Name* clone() const override;                                   \
        ActionEase* reverse() const override;                           \
        void update(float t) override;                                  \
                                                                        \
    protected:                                                          \
        Name() = default;                                               \
    };

TESSEL_DECLARE_EASE(EaseExponentialIn, ActionEase)
TESSEL_DECLARE_EASE(EaseExponentialOut, ActionEase)
TESSEL_DECLARE_EASE(EaseExponentialInOut, ActionEase)
TESSEL_DECLARE_EASE(EaseSineIn, ActionEase)
TESSEL_DECLARE_EASE(EaseSineOut, ActionEase)
TESSEL_DECLARE_EASE(EaseSineInOut, ActionEase)
TESSEL_DECLARE_EASE_ELASTIC(EaseElasticIn)
TESSEL_DECLARE_EASE_ELASTIC(EaseElasticOut)
TESSEL_DECLARE_EASE_ELASTIC(EaseElasticInOut)
TESSEL_DECLARE_EASE(EaseBounceIn, EaseBounce)
TESSEL_DECLARE_EASE(EaseBounceOut, EaseBounce)
TESSEL_DECLARE_EASE(EaseBounceInOut, EaseBounce)
TESSEL_DECLARE_EASE(EaseBackIn, ActionEase)
TESSEL_DECLARE_EASE(EaseBackOut, ActionEase)
TESSEL_DECLARE_EASE(EaseBackInOut, ActionEase)
TESSEL_DECLARE_EASE(EaseQuadraticActionIn, ActionEase)
TESSEL_DECLARE_EASE(EaseQuadraticActionOut, ActionEase)
TESSEL_DECLARE_EASE(EaseQuadraticActionInOut, ActionEase)
TESSEL_DECLARE_EASE(EaseQuarticActionIn, ActionEase)
TESSEL_DECLARE_EASE(EaseQuarticActionInOut, ActionEase)
TESSEL_DECLARE_EASE(EaseQuinticActionIn, ActionEase)
TESSEL_DECLARE_EASE(EaseQuinticActionOut, ActionEase)
TESSEL_DECLARE_EASE(EaseQuinticActionInOut, ActionEase)
TESSEL_DECLARE_EASE(EaseCircleActionIn, ActionEase)
TESSEL_DECLARE_EASE(EaseCircleActionOut, ActionEase)
TESSEL_DECLARE_EASE(EaseCircleActionInOut, ActionEase)
TESSEL_DECLARE_EASE(EaseCubicActionIn, ActionEase)
TESSEL_DECLARE_EASE(EaseCubicActionOut, ActionEase)
TESSEL_DECLARE_EASE(EaseCubicActionInOut, ActionEase)

#undef TESSEL_DECLARE_EASE
#undef TESSEL_DECLARE_EASE_ELASTIC

}  // namespace tessel
