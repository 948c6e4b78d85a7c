/*
 * Checks the easing curves and their dispatcher. Fixed tables hold expected values at five inputs
 * for each curve, and tables of integer tween codes hold expected values at 0.25 and 0.75. Other
 * checks cover exact bit-for-bit outputs, unclamped inputs, how the elastic curves treat their
 * period, and the Bezier helpers. easeByTweenType is also checked for how it reads its optional
 * parameters, given either as a pointer or as a vector. The loops compare each result within a
 * tolerance and tag each failure with the row's name or code.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tessel/content/tween_function.h"

namespace tessel {
namespace {

using Curve = float (*)(float);

// Values at t = 0, 0.25, 0.5, 0.75 and 1, worked out from the curve
// formulas in double precision.
struct CurveRow {
    // Printed with the input when a check fails, so a failing row can be found among the many in
    // the loop.
    const char* name;
    // A plain function pointer; the elastic rows use capture-less lambdas, which convert to it, to
    // fix the period at 0.3.
    Curve curve;
    // expected[i] is the value at kInputs[i].
    float expected[5];
};

// Shared by every row of kCurves, so each curve is sampled at the same five points.
const float kInputs[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// Not every curve runs from exactly 0 to 1: ExpoIn ends at 0.999, and ExpoInOut starts at
// 0.00048828125 and ends at 0.99951171875. The elastic and back rows dip below 0 or rise above 1
// between the ends.
const CurveRow kCurves[] = {
    {"SineIn", easeSineIn, {0, 0.0761204675f, 0.292893219f, 0.617316568f, 1}},
    {"SineOut", easeSineOut, {0, 0.382683432f, 0.707106781f, 0.923879533f, 1}},
    {"SineInOut", easeSineInOut, {0, 0.146446609f, 0.5f, 0.853553391f, 1}},
    {"QuadIn", easeQuadIn, {0, 0.0625f, 0.25f, 0.5625f, 1}},
    {"QuadOut", easeQuadOut, {0, 0.4375f, 0.75f, 0.9375f, 1}},
    {"QuadInOut", easeQuadInOut, {0, 0.125f, 0.5f, 0.875f, 1}},
    {"CubicIn", easeCubicIn, {0, 0.015625f, 0.125f, 0.421875f, 1}},
    {"CubicOut", easeCubicOut, {0, 0.578125f, 0.875f, 0.984375f, 1}},
    {"CubicInOut", easeCubicInOut, {0, 0.0625f, 0.5f, 0.9375f, 1}},
    {"QuartIn", easeQuartIn, {0, 0.00390625f, 0.0625f, 0.31640625f, 1}},
    {"QuartInOut", easeQuartInOut, {0, 0.03125f, 0.5f, 0.96875f, 1}},
    {"QuintIn", easeQuintIn, {0, 0.0009765625f, 0.03125f, 0.237304688f, 1}},
    {"QuintOut", easeQuintOut, {0, 0.762695312f, 0.96875f, 0.999023438f, 1}},
    {"QuintInOut", easeQuintInOut, {0, 0.015625f, 0.5f, 0.984375f, 1}},
    {"ExpoIn", easeExpoIn, {0, 0.00452427173f, 0.03025f, 0.175776695f, 0.999f}},
    {"ExpoOut", easeExpoOut, {0, 0.823223305f, 0.96875f, 0.994475728f, 1}},
    {"ExpoInOut", easeExpoInOut, {0.00048828125f, 0.015625f, 0.5f, 0.984375f, 0.99951171875f}},
    {"CircIn", easeCircIn, {0, 0.0317541634f, 0.133974596f, 0.338562172f, 1}},
    {"CircOut", easeCircOut, {0, 0.661437828f, 0.866025404f, 0.968245837f, 1}},
    {"CircInOut", easeCircInOut, {0, 0.0669872981f, 0.5f, 0.933012702f, 1}},
    {"ElasticIn 0.3", [](float t) { return easeElasticIn(t, 0.3f); },
     {0, -0.00552427173f, -0.015625f, 0.0883883476f, 1}},
    {"ElasticOut 0.3", [](float t) { return easeElasticOut(t, 0.3f); },
     {0, 0.911611652f, 1.015625f, 1.00552427f, 1}},
    {"ElasticInOut 0.3", [](float t) { return easeElasticInOut(t, 0.3f); },
     {0, -0.0078125f, 0.5f, 1.0078125f, 1}},
    {"BackIn", easeBackIn, {0, -0.0641365625f, -0.0876975f, 0.182590312f, 1}},
    {"BackOut", easeBackOut, {0, 0.817409688f, 1.0876975f, 1.06413656f, 1}},
    {"BackInOut", easeBackInOut, {0, -0.0996818437f, 0.5f, 1.09968184f, 1}},
    {"BounceIn", easeBounceIn, {0, 0.02734375f, 0.234375f, 0.52734375f, 1}},
    {"BounceOut", easeBounceOut, {0, 0.47265625f, 0.765625f, 0.97265625f, 1}},
    {"BounceInOut", easeBounceInOut, {0, 0.1171875f, 0.5f, 0.8828125f, 1}},
};

TEST(TweenFunctionTest, CurveTable) {
    for (const auto& row : kCurves) {
        for (int i = 0; i < 5; ++i) {
            // The tolerance of 2e-6 absorbs float rounding against the double-precision
            // expectations; the message names the curve and the input that failed.
            EXPECT_NEAR(row.curve(kInputs[i]), row.expected[i], 2e-6f) << row.name << " at " << kInputs[i];
        }
    }
}

// EXPECT_EQ demands bit-exact results here, unlike the table's tolerance; each of these values is
// a fraction over a power of two, such as 121/256 = 0.47265625, so it is exact in float.
TEST(TweenFunctionTest, ExactEndValues) {
    EXPECT_EQ(easeExpoIn(0), 0.0f);
    // 0.99900001f is how the float nearest 0.999 prints, so this pins ExpoIn's end short of 1.
    EXPECT_EQ(easeExpoIn(1), 0.99900001f);
    EXPECT_EQ(easeExpoInOut(0), 0.00048828125f);
    EXPECT_EQ(easeExpoInOut(1), 0.99951171875f);
    EXPECT_EQ(easeExpoOut(1), 1.0f);
    EXPECT_EQ(easeBounceOut(0.25f), 0.47265625f);
    EXPECT_EQ(easeBounceOut(0.5f), 0.765625f);
    EXPECT_EQ(easeBounceOut(0.75f), 0.97265625f);
    EXPECT_EQ(easeBounceIn(0.5f), 0.234375f);
}

// Worked: QuadIn(2) = 2 * 2 = 4, and CubicIn(-1) = -1. QuadOut(2) = 0 fits 1 - (1 - t)^2, as does
// the table's 0.4375 at t = 0.25.
TEST(TweenFunctionTest, InputsOutsideZeroToOneAreNotClamped) {
    EXPECT_FLOAT_EQ(easeQuadIn(2), 4);
    EXPECT_FLOAT_EQ(easeCubicIn(-1), -1);
    EXPECT_FLOAT_EQ(easeQuadOut(2), 0);
}

TEST(TweenFunctionTest, ElasticPeriod) {
    // With a period of 0.5, in and out at t = 0.5 mirror each other: 0.03125 + 0.96875 = 1.
    EXPECT_NEAR(easeElasticIn(0.5f, 0.5f), 0.03125f, 1e-6f);
    EXPECT_NEAR(easeElasticOut(0.5f, 0.5f), 0.96875f, 1e-6f);
    // A zero period in-out stands for 0.3 x 1.5.
    EXPECT_EQ(easeElasticInOut(0.25f, 0), easeElasticInOut(0.25f, 0.45000002f));
    // With the 0.45 period this value is positive, whereas the table's 0.3-period row gives
    // -0.0078125 at the same t.
    EXPECT_NEAR(easeElasticInOut(0.25f, 0), 0.0119694444f, 1e-6f);
    // In and out do not divide by a zero period either.
    EXPECT_EQ(easeElasticIn(0.5f, 0), easeElasticIn(0.5f, 0.3f));
    EXPECT_EQ(easeElasticOut(0.5f, 0), easeElasticOut(0.5f, 0.3f));
}

TEST(TweenFunctionTest, Bezier) {
    // Worked at t = 0.25: the Bernstein weights are 0.421875, 0.421875, 0.140625 and 0.015625, so
    // 1(0.421875) + 2(0.421875) + 3(0.140625) + 4(0.015625) = 1.75.
    EXPECT_FLOAT_EQ(cubicBezierValue(1, 2, 3, 4, 0.25f), 1.75f);
    // At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125, giving 0.0375 + 0.375 + 0.125 =
    // 0.5375.
    EXPECT_FLOAT_EQ(cubicBezierValue(0, 0.1f, 1, 1, 0.5f), 0.5375f);
    // Control points (0, 0), (0.25, 0.1), (0.25, 1), (1, 1): the x values play no part.
    const float points[8] = {0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1};
    // Only the y values at indices 1, 3, 5 and 7 (0, 0.1, 1, 1) are used, so this matches the
    // cubicBezierValue call above.
    EXPECT_FLOAT_EQ(easeCustomBezier(0.5f, points), 0.5375f);
    // With no control points the input comes back unchanged, as it does for linear.
    EXPECT_EQ(easeCustomBezier(0.3f, nullptr), 0.3f);
}

// Code, then the expected value at t = 0.25 and at t = 0.75.
struct CodeRow {
    int code;
    float at25;
    float at75;
};

// Codes 0 to 30 follow the order of kCurves, with code 0 as linear and code 11, quart out, absent
// from kCurves. Code -1 with no parameters is linear. Every other code tried, up to INT_MIN, gives
// sine in-out.
const CodeRow kCodes[] = {
    {-1, 0.25f, 0.75f},  // no parameters: linear
    {0, 0.25f, 0.75f},
    {1, 0.0761204675f, 0.617316568f},
    {2, 0.382683432f, 0.923879533f},
    {3, 0.146446609f, 0.853553391f},
    {4, 0.0625f, 0.5625f},
    {5, 0.4375f, 0.9375f},
    {6, 0.125f, 0.875f},
    {7, 0.015625f, 0.421875f},
    {8, 0.578125f, 0.984375f},
    {9, 0.0625f, 0.9375f},
    {10, 0.00390625f, 0.31640625f},
    {11, 0.68359375f, 0.99609375f},  // quart out
    {12, 0.03125f, 0.96875f},
    {13, 0.0009765625f, 0.237304688f},
    {14, 0.762695312f, 0.999023438f},
    {15, 0.015625f, 0.984375f},
    {16, 0.00452427173f, 0.175776695f},
    {17, 0.823223305f, 0.994475728f},
    {18, 0.015625f, 0.984375f},
    {19, 0.0317541634f, 0.338562172f},
    {20, 0.661437828f, 0.968245837f},
    {21, 0.0669872981f, 0.933012702f},
    {22, -0.00552427173f, 0.0883883476f},
    {23, 0.911611652f, 1.00552427f},
    {24, -0.0078125f, 1.0078125f},
    {25, -0.0641365625f, 0.182590312f},
    {26, 0.817409688f, 1.06413656f},
    {27, -0.0996818437f, 1.09968184f},
    {28, 0.02734375f, 0.52734375f},
    {29, 0.47265625f, 0.97265625f},
    {30, 0.1171875f, 0.8828125f},
    // Unknown codes fall back to sine in-out.
    {31, 0.146446609f, 0.853553391f},
    {-2, 0.146446609f, 0.853553391f},
    {10000, 0.146446609f, 0.853553391f},
    {INT_MIN, 0.146446609f, 0.853553391f},
};

TEST(TweenFunctionTest, TweenTypeCodeTable) {
    for (const auto& row : kCodes) {
        // The parameters are null, so code -1 stays linear and the elastic codes use their default
        // period of 0.3.
        EXPECT_NEAR(easeByTweenType(0.25f, row.code, nullptr), row.at25, 2e-6f) << "code " << row.code;
        EXPECT_NEAR(easeByTweenType(0.75f, row.code, nullptr), row.at75, 2e-6f) << "code " << row.code;
    }
}

// For the elastic codes the first parameter is the period; for code -1 the eight parameters are
// Bezier control points.
TEST(TweenFunctionTest, TweenTypeParameters) {
    const float period = 0.5f;
    EXPECT_NEAR(easeByTweenType(0.5f, 22, &period), 0.03125f, 1e-6f);
    EXPECT_NEAR(easeByTweenType(0.5f, 23, &period), 0.96875f, 1e-6f);
    EXPECT_EQ(easeByTweenType(0.5f, 22, nullptr), easeElasticIn(0.5f, 0.3f));
    const float zero = 0;
    // A zero period through the dispatcher still becomes 0.45 for in-out, as it does in the direct
    // call.
    EXPECT_EQ(easeByTweenType(0.25f, 24, &zero), easeElasticInOut(0.25f, 0.45000002f));

    const float points[8] = {0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1};
    EXPECT_FLOAT_EQ(easeByTweenType(0.5f, -1, points), 0.5375f);
    // Other codes ignore the parameters.
    EXPECT_EQ(easeByTweenType(0.5f, 4, points), 0.25f);
}

// The vector overload needs all eight floats for a Bezier; with four or none, code -1 falls back
// to linear (0.4 stays 0.4). One float is enough for an elastic period, and an empty vector leaves
// the default of 0.3.
TEST(TweenFunctionTest, ParameterListsTooShortCountAsNone) {
    const std::vector<float> full = {0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1};
    const std::vector<float> partial = {0, 0, 0.25f, 0.1f};
    const std::vector<float> none;
    EXPECT_FLOAT_EQ(easeByTweenType(0.5f, -1, full), 0.5375f);
    EXPECT_EQ(easeByTweenType(0.4f, -1, partial), 0.4f);
    EXPECT_EQ(easeByTweenType(0.4f, -1, none), 0.4f);
    EXPECT_EQ(easeByTweenType(0.5f, 22, none), easeElasticIn(0.5f, 0.3f));
    EXPECT_NEAR(easeByTweenType(0.5f, 22, std::vector<float>{0.5f}), 0.03125f, 1e-6f);
}

}  // namespace
}  // namespace tessel
