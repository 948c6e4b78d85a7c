/*
 * Implements the easing curves as float functions of progress t, using single-precision constants
 * that only this file sees. Most in-out curves double t into u and run the in shape for the first
 * half and the out shape for the second. easeByTweenType maps a stored integer code onto one curve
 * and passes params to the curves that read them. Its vector overload only decides whether the
 * list is long enough to pass on.
 */
#include "tessel/content/tween_function.h"

#include <cmath>

namespace tessel {
namespace {

// Single-precision values of pi/2, pi and 2pi, which the sine and elastic curves multiply float t
// by.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

constexpr float kDefaultElasticPeriod = 0.3f;
// The in-out curve's stand-in for a zero period: 0.3 * 1.5 in single precision.
constexpr float kElasticInOutZeroPeriod = 0.45000002f;

// The overshoot of the back curves. Each PlusOne constant is the same value plus one, kept
// precomputed.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f;  // 1.70158 * 1.525
constexpr float kBackInOutOvershootPlusOne = 3.5949094f;

// easeCustomBezier reads params[1] through params[7], so a shorter list must not reach it.
constexpr int kCustomBezierParamCount = 8;

// Only this file uses it, through code 11 of easeByTweenType.
float easeQuartOut(float t) {
    const float v = t - 1.0f;
    return -(v * v * v * v - 1.0f);
}

}  // namespace

float easeSineIn(float t) { return 1.0f - std::cos(t * kHalfPi); }

float easeSineOut(float t) { return std::sin(t * kHalfPi); }

float easeSineInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }

float easeQuadIn(float t) { return t * t; }

float easeQuadOut(float t) { return -t * (t - 2.0f); }

// Example: t = 0.75 gives u = 1.5 and v = 0.5, so -0.5 * (0.5 * -1.5 - 1) = 0.875.
float easeQuadInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u;
    }
    const float v = u - 1.0f;
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float easeCubicIn(float t) { return t * t * t; }

float easeCubicOut(float t) {
    const float v = t - 1.0f;
    return v * v * v + 1.0f;
}

float easeCubicInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u;
    }
    const float v = u - 2.0f;
    return 0.5f * (v * v * v + 2.0f);
}

float easeQuartIn(float t) { return t * t * t * t; }

float easeQuartInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u * u;
    }
    const float v = u - 2.0f;
    return -0.5f * (v * v * v * v - 2.0f);
}

float easeQuintIn(float t) { return t * t * t * t * t; }

float easeQuintOut(float t) {
    const float v = t - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float easeQuintInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u * u * u;
    }
    const float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

// Only t = 0 is pinned; t = 1 gives 1 - 0.001 = 0.999.
float easeExpoIn(float t) {
    if (t == 0.0f) {
        return 0.0f;
    }
    return std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
}

// At t = 0 the formula already gives 0, so only the end is pinned.
float easeExpoOut(float t) {
    if (t == 1.0f) {
        return 1.0f;
    }
    return 1.0f - std::pow(2.0f, -10.0f * t);
}

float easeExpoInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * std::pow(2.0f, 10.0f * (u - 1.0f));
    }
    return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (u - 1.0f)));
}

// The square root runs in double on the float 1 - t * t. If t is above 1 in size, the argument is
// negative and the result is NaN.
float easeCircIn(float t) {
    const double root = std::sqrt(static_cast<double>(1.0f - t * t));
    return static_cast<float>(-(root - 1.0));
}

float easeCircOut(float t) {
    const float v = t - 1.0f;
    return std::sqrt(1.0f - v * v);
}

float easeCircInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        const double root = std::sqrt(static_cast<double>(1.0f - u * u));
        return static_cast<float>(-0.5 * (root - 1.0));
    }
    const float v = u - 2.0f;
    const double root = std::sqrt(static_cast<double>(1.0f - v * v));
    return static_cast<float>(0.5 * (root + 1.0));
}

// At t = 0 the formula would give a small nonzero value, so both ends are returned as they are.
float easeElasticIn(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    const float p = period == 0.0f ? kDefaultElasticPeriod : period;
    const float s = t - 1.0f;
    return -std::pow(2.0f, 10.0f * s) * std::sin((s - p / 4.0f) * kTwoPi / p);
}

// Example with period 0.3: t = 0.5 gives 2^-5 * sin(0.425 * 2pi / 0.3) = 0.03125 * 0.5, so
// 1.015625, which is above the end value.
float easeElasticOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    const float p = period == 0.0f ? kDefaultElasticPeriod : period;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - p / 4.0f) * kTwoPi / p) + 1.0f;
}

float easeElasticInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    // u runs from -1 to 1. Negative u is the in half and the rest is the out half; both halves
    // share q.
    const float u = t * 2.0f - 1.0f;
    const float p = period == 0.0f ? kElasticInOutZeroPeriod : period;
    const float q = (u - p / 4.0f) * kTwoPi / p;
    if (u < 0.0f) {
        return -0.5f * std::pow(2.0f, 10.0f * u) * std::sin(q);
    }
    return std::pow(2.0f, -10.0f * u) * std::sin(q) * 0.5f + 1.0f;
}

// Dips below 0 before it rises: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.0877.
float easeBackIn(float t) { return t * t * (kBackOvershootPlusOne * t - kBackOvershoot); }

float easeBackOut(float t) {
    const float v = t - 1.0f;
    return v * v * (kBackOvershootPlusOne * v + kBackOvershoot) + 1.0f;
}

float easeBackInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * (kBackInOutOvershootPlusOne * u - kBackInOutOvershoot);
    }
    const float v = u - 2.0f;
    return 0.5f * v * v * (kBackInOutOvershootPlusOne * v + kBackInOutOvershoot) + 1.0f;
}

// Four parabolas with factor 7.5625, each shifted to the middle of its segment (1.5, 2.25 and
// 2.625 over 2.75, in float). At t = 1 the last one gives 0.015625 + 0.984375 = 1.
float bounceCurve(float t) {
    // The thresholds 1/2.75, 2/2.75 and 2.5/2.75 are compared in double.
    const double d = t;
    if (d < 1.0 / 2.75) {
        return 7.5625f * t * t;
    }
    if (d < 2.0 / 2.75) {
        const float v = t - 0.54545456f;
        return 7.5625f * v * v + 0.75f;
    }
    if (d < 2.5 / 2.75) {
        const float v = t - 0.8181818f;
        return 7.5625f * v * v + 0.9375f;
    }
    const float v = t - 0.95454544f;
    return 7.5625f * v * v + 0.984375f;
}

// Runs the bounce backward in time and flips it, so t = 0 gives 1 - bounceCurve(1) = 0.
float easeBounceIn(float t) { return 1.0f - bounceCurve(1.0f - t); }

float easeBounceOut(float t) { return bounceCurve(t); }

// Each half squeezes a whole curve into half the time and half the height, and the two halves meet
// at 0.5.
float easeBounceInOut(float t) {
    if (t < 0.5f) {
        return (1.0f - bounceCurve(1.0f - t * 2.0f)) * 0.5f;
    }
    return bounceCurve(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

// Bernstein form: t = 0 gives a and t = 1 gives d.
float cubicBezierValue(float a, float b, float c, float d, float t) {
    const float s = 1.0f - t;
    return std::pow(s, 3.0f) * a + 3.0f * t * s * s * b + 3.0f * t * t * s * c + std::pow(t, 3.0f) * d;
}

float easeCustomBezier(float t, const float* params) {
    if (params == nullptr) {
        return t;
    }
    // Only the odd indices are read. Values 0, 0, 1, 1 there at t = 0.5 give 0.375 + 0.125 = 0.5.
    return cubicBezierValue(params[1], params[3], params[5], params[7], t);
}

float easeByTweenType(float t, int tweenType, const float* params) {
    switch (tweenType) {
        case -1: return easeCustomBezier(t, params);
        case 0: return t;
        case 1: return easeSineIn(t);
        case 2: return easeSineOut(t);
        case 3: return easeSineInOut(t);
        case 4: return easeQuadIn(t);
        case 5: return easeQuadOut(t);
        case 6: return easeQuadInOut(t);
        case 7: return easeCubicIn(t);
        case 8: return easeCubicOut(t);
        case 9: return easeCubicInOut(t);
        case 10: return easeQuartIn(t);
        case 11: return easeQuartOut(t);
        case 12: return easeQuartInOut(t);
        case 13: return easeQuintIn(t);
        case 14: return easeQuintOut(t);
        case 15: return easeQuintInOut(t);
        case 16: return easeExpoIn(t);
        case 17: return easeExpoOut(t);
        case 18: return easeExpoInOut(t);
        case 19: return easeCircIn(t);
        case 20: return easeCircOut(t);
        case 21: return easeCircInOut(t);
        // Without params the period is 0.3. A params[0] of 0 goes through to the curve, which
        // substitutes its own period.
        case 22: return easeElasticIn(t, params ? params[0] : kDefaultElasticPeriod);
        case 23: return easeElasticOut(t, params ? params[0] : kDefaultElasticPeriod);
        case 24: return easeElasticInOut(t, params ? params[0] : kDefaultElasticPeriod);
        case 25: return easeBackIn(t);
        case 26: return easeBackOut(t);
        case 27: return easeBackInOut(t);
        case 28: return easeBounceIn(t);
        case 29: return easeBounceOut(t);
        case 30: return easeBounceInOut(t);
        default: return easeSineInOut(t);
    }
}

float easeByTweenType(float t, int tweenType, const std::vector<float>& params) {
    // Example: code 22 with an empty list passes null and so uses period 0.3. Code -1 with four
    // floats passes null and returns t.
    const size_t needed = tweenType == -1 ? kCustomBezierParamCount : 1;
    return easeByTweenType(t, tweenType, params.size() >= needed ? params.data() : nullptr);
}

}  // namespace tessel
