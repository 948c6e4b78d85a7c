#pragma once

#include <vector>

namespace tessel {

// Easing curves: each maps a linear progress t (0 at the start, 1 at the end)
// to an eased progress. Inputs and outputs are not clamped.

float easeSineIn(float t);
float easeSineOut(float t);
float easeSineInOut(float t);

float easeQuadIn(float t);
float easeQuadOut(float t);
float easeQuadInOut(float t);

float easeCubicIn(float t);
float easeCubicOut(float t);
float easeCubicInOut(float t);

float easeQuartIn(float t);
float easeQuartInOut(float t);

float easeQuintIn(float t);
float easeQuintOut(float t);
float easeQuintInOut(float t);

// Expo in ends at 0.999 and expo in-out spans 0.00048828125 to
// 0.99951171875: neither is pinned to the exact ends.
float easeExpoIn(float t);
float easeExpoOut(float t);
float easeExpoInOut(float t);

float easeCircIn(float t);
float easeCircOut(float t);
float easeCircInOut(float t);

// A period of 0 is replaced (by 0.3 for in and out, by 0.45 for in-out)
// rather than divided by.
float easeElasticIn(float t, float period);
float easeElasticOut(float t, float period);
float easeElasticInOut(float t, float period);

float easeBackIn(float t);
float easeBackOut(float t);
float easeBackInOut(float t);

float bounceCurve(float t);
float easeBounceIn(float t);
float easeBounceOut(float t);
float easeBounceInOut(float t);

// The cubic Bezier polynomial of four values.
float cubicBezierValue(float a, float b, float c, float d, float t);
// Reads eight floats, four control points (x, y); only the y values shape
// the curve, with t itself as the curve parameter. Null gives t.
float easeCustomBezier(float t, const float* params);

// Evaluates the curve of a stored tween code: -1 custom Bezier over params,
// 0 linear, 1..30 sine, quad, cubic, quart, quint, expo, circ, elastic, back
// and bounce, each as in, out, in-out. Any other code gives sine in-out.
// params may be null; the elastic codes take their period from params[0]
// (0.3 without params).
float easeByTweenType(float t, int tweenType, const float* params);
// The same for a parameter list read from a file: a list too short for what
// the code reads counts as no parameters.
float easeByTweenType(float t, int tweenType, const std::vector<float>& params);

}  // namespace tessel
