#include <cmath>
#include <limits>
#include <memory>

#include "ps_test_support.h"

namespace tessel {
namespace test {
namespace {

using DynamicAttributeTest = ParticleTest;

std::unique_ptr<PSDynamicAttributeCurved> curve(int32_t interpolation, std::vector<Vec2> points) {
    auto attribute = std::make_unique<PSDynamicAttributeCurved>(interpolation);
    for (const Vec2& point : points) attribute->addControlPoint(point.x, point.y);
    attribute->processControlPoints();
    return attribute;
}

TEST_F(DynamicAttributeTest, FixedAndRandom) {
    PSDynamicAttributeFixed fixed;
    EXPECT_EQ(fixed.getValue(3), 0.0f);
    fixed.setValue(4);
    EXPECT_EQ(fixed.getValue(-100), 4.0f);

    PSDynamicAttributeRandom random;
    random.setMin(5);
    random.setMax(1);
    float lowest = 5, highest = 1;
    for (int i = 0; i < 1000; ++i) {
        const float value = random.getValue();
        ASSERT_GE(value, 1.0f);
        ASSERT_LE(value, 5.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_LT(lowest, 1.1f);
    EXPECT_GT(highest, 4.9f);

    // Draws come from the engine's generator: a seed repeats them.
    getRandomEngine().seed(11);
    const float first = random.getValue();
    getRandomEngine().seed(11);
    EXPECT_EQ(random.getValue(), first);
}

TEST_F(DynamicAttributeTest, LinearCurvesInterpolateAndExtendTheirEnds) {
    struct Case {
        std::vector<Vec2> points;
        float x, expected;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 10}}, 0.5f, 5.0f},
        {{{0, 0}, {1, 10}}, -1.0f, -10.0f},  // below the first point the first segment extends
        {{{0, 0}, {1, 10}}, 2.0f, 10.0f},    // past the last point: its y
        {{{1, 10}, {0, 0}}, 0.25f, 2.5f},    // processing sorts the points
        {{{3, 7}}, -50.0f, 7.0f},
        {{{0, 2}, {0, 8}, {1, 8}}, -1.0f, 8.0f},  // one x twice: the later point's y, no division by zero
        {{}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(curve(PSDynamicAttributeCurved::IT_LINEAR, c.points)->getValue(c.x), c.expected) << c.x;
    }
}

TEST_F(DynamicAttributeTest, SplineCurvesWalkTheirPointsUniformly) {
    auto spline = curve(PSDynamicAttributeCurved::IT_SPLINE, {{0, 0}, {1, 10}, {2, 0}});
    EXPECT_EQ(spline->getRange(), 2.0f);
    EXPECT_EQ(spline->getValue(1), 10.0f);
    EXPECT_EQ(spline->getValue(5), 0.0f);
    EXPECT_EQ(spline->getValue(0), 0.0f);
    // Between points the Hermite basis with Catmull-Rom tangents: at a
    // quarter, u = 0.5 between (0, 0) and (1, 10) with tangents 5 and 0.
    EXPECT_FLOAT_EQ(spline->getValue(0.5f), 0.5f * 10 + 0.125f * 5 - 0.125f * 0);
    EXPECT_EQ(spline->getValue(std::numeric_limits<float>::quiet_NaN()), 0.0f);  // reads as the end

    // A single point: range 0, every x is the end.
    EXPECT_EQ(curve(PSDynamicAttributeCurved::IT_SPLINE, {{4, 6}})->getValue(1), 6.0f);
    // Points added but never processed: no spline yet.
    PSDynamicAttributeCurved unprocessed(PSDynamicAttributeCurved::IT_SPLINE);
    unprocessed.addControlPoint(0, 5);
    EXPECT_EQ(unprocessed.getValue(0), 0.0f);

    PSCatmullRomSpline raw;
    raw.addPoint(Vec3(0, 0, 0));
    raw.addPoint(Vec3(2, 4, 0));
    for (float t : {std::numeric_limits<float>::quiet_NaN(), -3.0f, std::numeric_limits<float>::infinity()}) {
        const Vec3 point = raw.interpolate(t);
        EXPECT_TRUE(point == Vec3(0, 0, 0) || point == Vec3(2, 4, 0)) << t;
    }
    EXPECT_EQ(raw.interpolate(9u, 0.5f), Vec3(2, 4, 0));  // an index past the end reads the last point
}

TEST_F(DynamicAttributeTest, ClosedSplinesShareTheirEndTangentAndLazyTangentsMatchEagerOnes) {
    PSCatmullRomSpline closed;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 0, 0)}) closed.addPoint(p);
    const auto& tangents = closed.getTangents();
    ASSERT_EQ(tangents.size(), 4u);
    EXPECT_EQ(tangents[0], Vec3(0, -0.5f, 0));  // (P1 - P(n-2)) / 2
    EXPECT_EQ(tangents[3], tangents[0]);
    EXPECT_EQ(tangents[1], Vec3(0.5f, 0.5f, 0));

    PSCatmullRomSpline open;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(3, 1, 0)}) open.addPoint(p);
    EXPECT_EQ(open.getTangents()[0], Vec3(0.5f, 0, 0));
    EXPECT_EQ(open.getTangents()[2], Vec3(1, 0.5f, 0));

    // Adding after an evaluation recomputes before the next one.
    std::vector<Vec3> points;
    PSCatmullRomSpline lazy;
    for (int i = 0; i < 50; ++i) {
        points.emplace_back(static_cast<float>(i), std::sin(static_cast<float>(i)), 0.0f);
        lazy.addPoint(points.back());
        if (i % 7 == 0) lazy.interpolate(0.3f);
    }
    PSCatmullRomSpline eager;
    eager.setAutoCalculate(false);
    for (const Vec3& p : points) eager.addPoint(p);
    eager.recalcTangents();
    for (float t : {0.1f, 0.37f, 0.5f, 0.93f}) EXPECT_EQ(lazy.interpolate(t), eager.interpolate(t)) << t;
}

TEST_F(DynamicAttributeTest, Oscillations) {
    PSDynamicAttributeOscillate sine;
    EXPECT_FLOAT_EQ(sine.getValue(0.25f), 1.0f);
    PSDynamicAttributeOscillate square;
    square.setOscillationType(PSDynamicAttributeOscillate::OSCT_SQUARE);
    EXPECT_EQ(square.getValue(0), -1.0f);  // the sine is exactly 0 there
    EXPECT_FLOAT_EQ(square.getValue(0.25f), 1.0f);
    square.setBase(10);
    square.setAmplitude(2);
    EXPECT_EQ(square.getValue(0), 8.0f);
    PSDynamicAttributeOscillate other;
    other.setOscillationType(7);
    EXPECT_EQ(other.getValue(0.25f), 0.0f);
}

TEST_F(DynamicAttributeTest, CloneAndCopyKeepTheKind) {
    auto source = curve(PSDynamicAttributeCurved::IT_SPLINE, {{0, 0}, {1, 10}, {2, 0}});
    std::unique_ptr<PSDynamicAttribute> copy(source->clone());
    ASSERT_EQ(copy->getType(), PSDynamicAttribute::DAT_CURVED);
    auto* curved = static_cast<PSDynamicAttributeCurved*>(copy.get());
    EXPECT_EQ(curved->getControlPoints().size(), 3u);
    EXPECT_EQ(curved->getRange(), 2.0f);
    EXPECT_EQ(curved->getInterpolationType(), PSDynamicAttributeCurved::IT_SPLINE);
    EXPECT_EQ(copy->getValue(1), 10.0f);

    // Copying into a curve that has points keeps them and adds the source's.
    auto target = curve(PSDynamicAttributeCurved::IT_LINEAR, {{5, 1}});
    source->copyAttributesTo(target.get());
    EXPECT_EQ(target->getControlPoints().size(), 4u);
    EXPECT_EQ(target->getRange(), 5.0f);

    // Another kind or no target: nothing happens.
    PSDynamicAttributeFixed fixed;
    fixed.setValue(3);
    source->copyAttributesTo(&fixed);
    source->copyAttributesTo(nullptr);
    EXPECT_EQ(fixed.getValue(), 3.0f);

    PSDynamicAttributeOscillate oscillate;
    oscillate.setBase(2);
    oscillate.setFrequency(2);
    std::unique_ptr<PSDynamicAttribute> oscillateCopy(oscillate.clone());
    EXPECT_EQ(oscillateCopy->getValue(0.125f), oscillate.getValue(0.125f));
    std::unique_ptr<PSDynamicAttribute> random(randomBetween(3, 3));
    std::unique_ptr<PSDynamicAttribute> randomCopy(random->clone());
    EXPECT_EQ(randomCopy->getValue(), 3.0f);
}

}  // namespace
}  // namespace test
}  // namespace tessel
