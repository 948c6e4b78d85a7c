/*
 * Tests for the byte and float colour types and the blend factor constants. Float-to-byte
 * conversion multiplies by 255 and truncates without clamping, while huge or non-finite inputs
 * must come out as 0; byte-to-float divides by 255. Comparing a byte colour with a float colour
 * converts the float side to integers first, so values past 255 never wrap into a match.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessel/math/blend_func.h"
#include "tessel/math/color.h"

namespace tessel {
namespace {

// 0.5 x 255 = 127.5 and 0.999 x 255 = 254.7 both round down, to 127 and 254.
TEST(ColorTest, FloatToByteTruncates) {
    struct Case {
        ColorRGBAFloat in;
        ColorRGBA expected;
    } const cases[] = {
        {{1, 0.5f, 0, 1}, {255, 127, 0, 255}},
        {{0.999f, 0, 0, 0}, {254, 0, 0, 0}},
        {{0.65f, 0.65f, 0.65f, 1}, {165, 165, 165, 255}},
        // No clamping: 2 x 255 = 510 keeps its low byte, -1/255 becomes -1.
        {{2.0f, -1.0f / 255.0f, 0, 0}, {254, 255, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorRGBA(c.in), c.expected);
    }
}

TEST(ColorTest, OutOfRangeFloatsConvertWithoutUndefinedBehaviour) {
    // 1e30, -1e30, NaN and infinity each must become 0 rather than an arbitrary byte.
    EXPECT_EQ(ColorRGBA(ColorRGBAFloat(1e30f, -1e30f, NAN, INFINITY)), ColorRGBA(0, 0, 0, 0));
}

TEST(ColorTest, ByteToFloatDividesBy255) {
    // A three-channel colour gains alpha 1.0.
    const ColorRGBAFloat f(ColorRGB(255, 51, 0));
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_EQ(f.g, 51.0f / 255.0f);
    EXPECT_EQ(f.b, 0.0f);
    EXPECT_EQ(f.a, 1.0f);
}

TEST(ColorTest, EqualsFloatComparesTruncatedIntegers) {
    const ColorRGBA orange(255, 127, 0, 255);
    // Orange's float green 0.5 truncates to 127, its byte green, so the two forms compare equal.
    EXPECT_TRUE(orange.equalsColorRGBAFloat(ColorRGBAFloat::ORANGE));
    EXPECT_FALSE(orange.notEqualsColorRGBAFloat(ColorRGBAFloat::ORANGE));
    // 1.004 x 255 = 256.02: truncates to 256, which no byte equals.
    EXPECT_FALSE(ColorRGBA(0, 0, 0, 0).equalsColorRGBAFloat(ColorRGBAFloat(1.004f, 0, 0, 0)));
    // The same float against 255 also fails, so the comparison clamps no more than the conversion
    // does.
    EXPECT_FALSE(ColorRGBA(255, 0, 0, 0).equalsColorRGBAFloat(ColorRGBAFloat(1.004f, 0, 0, 0)));
    // Gray's byte and float forms differ: 0.65 x 255 = 165.75 -> 165, not 166.
    EXPECT_FALSE(ColorRGBA::GRAY.equalsColorRGBAFloat(ColorRGBAFloat::GRAY));
    // Floats too large for an integer (or NaN) match no byte, 0 included.
    for (float huge : {1e30f, -1e30f, NAN, INFINITY}) {
        // Both the first and the last channel are checked for the huge-value rejection.
        EXPECT_FALSE(ColorRGBA(0, 0, 0, 0).equalsColorRGBAFloat(ColorRGBAFloat(huge, 0, 0, 0))) << huge;
        EXPECT_FALSE(ColorRGBA(0, 0, 0, 0).equalsColorRGBAFloat(ColorRGBAFloat(0, 0, 0, huge))) << huge;
    }
}

TEST(ColorTest, ConversionsBetweenByteTypes) {
    // Adding alpha fills 255; dropping it discards the alpha byte.
    EXPECT_EQ(ColorRGBA(ColorRGB(1, 2, 3)), ColorRGBA(1, 2, 3, 255));
    EXPECT_EQ(ColorRGB(ColorRGBA(1, 2, 3, 4)), ColorRGB(1, 2, 3));
    // != takes alpha into account.
    EXPECT_TRUE(ColorRGBA(1, 2, 3, 4) != ColorRGBA(1, 2, 3, 5));
    EXPECT_FALSE(ColorRGBA(1, 2, 3, 4) != ColorRGBA(1, 2, 3, 4));
}

TEST(ColorTest, NamedConstants) {
    struct Case {
        ColorRGB rgb;
        ColorRGBA rgba;
        ColorRGBAFloat f;
        ColorRGB rgbExpected;
        ColorRGBAFloat fExpected;
    } const cases[] = {
        {ColorRGB::WHITE, ColorRGBA::WHITE, ColorRGBAFloat::WHITE, {255, 255, 255}, {1, 1, 1, 1}},
        {ColorRGB::YELLOW, ColorRGBA::YELLOW, ColorRGBAFloat::YELLOW, {255, 255, 0}, {1, 1, 0, 1}},
        {ColorRGB::GREEN, ColorRGBA::GREEN, ColorRGBAFloat::GREEN, {0, 255, 0}, {0, 1, 0, 1}},
        {ColorRGB::BLUE, ColorRGBA::BLUE, ColorRGBAFloat::BLUE, {0, 0, 255}, {0, 0, 1, 1}},
        {ColorRGB::RED, ColorRGBA::RED, ColorRGBAFloat::RED, {255, 0, 0}, {1, 0, 0, 1}},
        {ColorRGB::MAGENTA, ColorRGBA::MAGENTA, ColorRGBAFloat::MAGENTA, {255, 0, 255}, {1, 0, 1, 1}},
        {ColorRGB::BLACK, ColorRGBA::BLACK, ColorRGBAFloat::BLACK, {0, 0, 0}, {0, 0, 0, 1}},
        {ColorRGB::ORANGE, ColorRGBA::ORANGE, ColorRGBAFloat::ORANGE, {255, 127, 0}, {1, 0.5f, 0, 1}},
        {ColorRGB::GRAY, ColorRGBA::GRAY, ColorRGBAFloat::GRAY, {166, 166, 166}, {0.65f, 0.65f, 0.65f, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rgb, c.rgbExpected);
        // Each ColorRGBA constant must equal its ColorRGB twin with alpha 255.
        EXPECT_EQ(c.rgba, ColorRGBA(c.rgbExpected.r, c.rgbExpected.g, c.rgbExpected.b, 255));
        // Float constants are compared exactly; gray's bytes are 166, one above what truncating
        // its float 0.65 gives.
        EXPECT_EQ(c.f, c.fExpected);
    }
}

// 1 and 0 are GL_ONE and GL_ZERO, 0x302 is GL_SRC_ALPHA and 0x303 is GL_ONE_MINUS_SRC_ALPHA, so
// premultiplied alpha is ONE with ONE_MINUS_SRC_ALPHA and additive is SRC_ALPHA with ONE.
TEST(BlendFuncTest, ConstantsAreGlFactors) {
    struct Case {
        BlendFunc f;
        uint32_t src, dst;
    } const cases[] = {
        {BlendFunc::NO_BLEND, 1, 0},
        {BlendFunc::PREMULTIPLIED_ALPHA, 1, 0x303},
        {BlendFunc::STRAIGHT_ALPHA, 0x302, 0x303},
        {BlendFunc::ADDITIVE_ALPHA, 0x302, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.f.src, c.src);
        EXPECT_EQ(c.f.dst, c.dst);
    }
}

}  // namespace
}  // namespace tessel
