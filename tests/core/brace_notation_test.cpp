/*
 * Checks the brace-notation parsers. splitWithForm accepts exactly one "{a,b}" pair with two
 * non-empty pieces and returns them untrimmed. The Point, Size and Rect parsers build values from
 * such text and return a default-constructed value on any malformed input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/core/brace_notation.h"

namespace tessel {
namespace {

TEST(BraceNotationTest, SplitWithForm) {
    struct Row {
        const char* text;
        bool ok;
        std::vector<std::string> pieces;
    };
    // Spaces inside the pieces are kept and text outside the braces is ignored; a missing piece, a
    // third piece, unbalanced braces or nested braces all fail.
    const Row rows[] = {
        {"{1,2}", true, {"1", "2"}},
        {"x{ 1.5 , -2 }y", true, {" 1.5 ", " -2 "}},
        {"{3,}", false, {}},
        {"{,3}", false, {}},
        {"{1,2,3}", false, {}},
        {"{1}", false, {}},
        {"{}", false, {}},
        {"", false, {}},
        {"1,2", false, {}},
        {"}1,2{", false, {}},
        {"{{1,2}", false, {}},
        {"{1,2", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Starts non-empty, so each row shows the vector is cleared on failure and holds exactly
        // the two pieces on success.
        std::vector<std::string> pieces{"stale"};
        EXPECT_EQ(splitWithForm(row.text, pieces), row.ok);
        EXPECT_EQ(pieces, row.pieces);
    }
}

TEST(BraceNotationTest, PointsAndSizes) {
    EXPECT_EQ(PointFromString("{1.5,-2}"), Vec2(1.5f, -2.0f));
    EXPECT_EQ(PointFromString("{1,2,3}"), Vec2());
    EXPECT_EQ(SizeFromString("{30,40.25}"), Size(30.0f, 40.25f));
    EXPECT_EQ(SizeFromString("{3,}"), Size());
    // Nine digits are read into a float, so only float precision survives.
    EXPECT_EQ(PointFromString("{0.123456789,1}").x, 0.1234567f);
}

TEST(BraceNotationTest, Rects) {
    struct Row {
        const char* text;
        Rect rect;
    };
    // Text after the closing brace is ignored. Each inner pair needs exactly two values, and a
    // comma must separate the pairs.
    const Row rows[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{-1.5,2},{30,40}} trailing", Rect(-1.5f, 2, 30, 40)},
        {"{{1,2},{3}}", Rect()},
        {"{1,2,3,4}", Rect()},
        {"{{1,2}{3,4}}", Rect()},
        {"{{1,2},{3,4}", Rect()},
        {"}}}{{1,2},{3,4}", Rect()},
        {"{{1,2,5},{3,4}}", Rect()},
        {"", Rect()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(RectFromString(row.text), row.rect);
    }
}

}  // namespace
}  // namespace tessel
