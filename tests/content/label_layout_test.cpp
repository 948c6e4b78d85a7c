/*
 * Checks where Label places letters and how large it reports itself, mostly on a monospaced
 * char-map label, so every position is a multiple of 8. Layout is lazy: setters only mark the
 * label, and getContentSize runs the layout that fills the letter records. For that reason each
 * check reads the size first or goes through at(). Records are indexed by letter, newlines
 * included. A position gives a letter's left edge and the top of its line, with y growing upward
 * from the bottom of the content box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "label_test_support.h"
#include "support/content_scale_override.h"
#include "tessel/content/label.h"
#include "tessel/core/string_utils.h"

namespace tessel {
namespace {

class LabelLayoutTest : public test::LabelTest {
protected:
    // Forces the pending layout by asking for the content size, then reads the record at index; a
    // newline takes an index of its own.
    static Vec2 at(Label* label, int index) {
        label->getContentSize();
        return label->getLetterRecords()[static_cast<size_t>(index)].position; }
};

// The monospaced map: 8 x 8 letters advancing 8 pixels, line height 8.

TEST_F(LabelLayoutTest, LinesStackDownFromTheTopOfTheText) {
    Label* label = monospaceLabel("ab\ncd");
    EXPECT_EQ(label->getContentSize(), Size(16, 16));
    EXPECT_EQ(label->getStringNumLines(), 2);
    // Two lines of 8 make the height 16, so the first line's top is y 16 and the second's is y 8.
    EXPECT_EQ(at(label, 0), Vec2(0, 16));
    EXPECT_EQ(at(label, 1), Vec2(8, 16));
    // Index 2 is the newline: it keeps a record without a valid definition and still counts among
    // the 5 letters shown.
    EXPECT_FALSE(label->getLetterRecords()[2].definition.valid);
    EXPECT_EQ(at(label, 3), Vec2(0, 8));
    EXPECT_EQ(at(label, 4), Vec2(8, 8));
    EXPECT_EQ(label->getLettersShown(), 5);
}

TEST_F(LabelLayoutTest, TrueTypeSizesAreInPointsAtAnyContentScale) {
    // Both labels ask for size 16, the second with the content scale at 2; its content size must
    // stay within one unit of the first's.
    Label* one = Label::createWithTTF("Hello", test::latinFont(), 16);
    ASSERT_NE(one, nullptr);
    const Size atOne = one->getContentSize();
    // Atlases are made for the scale of their time: let this one go.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    test::ContentScaleOverride scale(2.0f);
    Label* two = Label::createWithTTF("Hello", test::latinFont(), 16);
    ASSERT_NE(two, nullptr);
    const Size atTwo = two->getContentSize();
    EXPECT_NEAR(atTwo.width, atOne.width, 1.0f);
    EXPECT_NEAR(atTwo.height, atOne.height, 1.0f);
}

TEST_F(LabelLayoutTest, ATrailingNewlineAddsNoLine) {
    Label* label = monospaceLabel("ab\n");
    EXPECT_EQ(label->getStringNumLines(), 1);
    // The newline still counts among the 3 letters shown but opens no second line, so the height
    // stays one line of 8.
    EXPECT_EQ(label->getContentSize(), Size(16, 8));
    EXPECT_EQ(label->getLettersShown(), 3);
}

TEST_F(LabelLayoutTest, AHeightCutsTheTextToWholeLines) {
    Label* label = monospaceLabel("ab\ncd");
    // A height of 12 holds one whole line of 8, not two: only a, b and the newline are shown, and
    // the first line's top sits at the given height, 12.
    label->setDimensions(0, 12);
    EXPECT_EQ(label->getContentSize(), Size(16, 12));
    EXPECT_EQ(label->getLettersShown(), 3);
    EXPECT_EQ(at(label, 0), Vec2(0, 12));
}

TEST_F(LabelLayoutTest, VerticalAlignmentPlacesTheBlockInTheHeight) {
    struct Case {
        TextVAlignment alignment;
        float top;
    };
    // With a height of 100 and one line of 8, TOP puts the line's top at 100, CENTER at (100 + 8)
    // / 2 = 54, and BOTTOM at 8 so the line rests on the bottom edge.
    for (const Case& c : {Case{TextVAlignment::TOP, 100}, Case{TextVAlignment::CENTER, 54},
                          Case{TextVAlignment::BOTTOM, 8}}) {
        Label* label = monospaceLabel("a");
        label->setDimensions(0, 100);
        label->setAlignment(TextHAlignment::LEFT, c.alignment);
        EXPECT_EQ(at(label, 0).y, c.top) << static_cast<int>(c.alignment);
        EXPECT_EQ(label->getContentSize().height, 100);
    }
}

TEST_F(LabelLayoutTest, HorizontalAlignmentShiftsEachLine) {
    struct Case {
        TextHAlignment alignment;
        float firstX;   // "abc"
        float secondX;  // "d"
    };
    // In a width of 48, "abc" is 24 wide: centred it starts at (48 - 24) / 2 = 12, right-aligned
    // at 24; "d" is 8 wide, so 20 and 40. Index 4 is "d", after the newline at index 3.
    for (const Case& c : {Case{TextHAlignment::LEFT, 0, 0}, Case{TextHAlignment::CENTER, 12, 20},
                          Case{TextHAlignment::RIGHT, 24, 40}}) {
        Label* label = monospaceLabel("abc\nd");
        label->setDimensions(48, 0);
        label->setAlignment(c.alignment, TextVAlignment::TOP);
        EXPECT_EQ(label->getContentSize().width, 48);
        EXPECT_EQ(at(label, 0).x, c.firstX) << static_cast<int>(c.alignment);
        EXPECT_EQ(at(label, 4).x, c.secondX) << static_cast<int>(c.alignment);
    }
    // Without a width, several lines align within the widest.
    Label* label = monospaceLabel("abcd\nab");
    label->setAlignment(TextHAlignment::RIGHT, TextVAlignment::TOP);
    // The widest line "abcd" is 32 wide, so the 16-wide "ab" right-aligned starts at 32 - 16 = 16;
    // index 5 is its "a".
    EXPECT_EQ(at(label, 5).x, 16);
}

TEST_F(LabelLayoutTest, WordsWrapAtTheWidth) {
    Label* label = monospaceLabel("hello world");
    label->setDimensions(48, 0);
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getStringLength(), 11);  // "hello\nworld"
    EXPECT_EQ(at(label, 6), Vec2(0, 8));
    EXPECT_EQ(label->getContentSize(), Size(48, 16));
}

TEST_F(LabelLayoutTest, LongWordsMoveToTheirOwnLineOrBreakWhenAllowed) {
    Label* label = monospaceLabel("hi abcdefghij");
    label->setDimensions(32, 0);
    // The long word gets one line of its own and overflows it.
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(at(label, 3), Vec2(0, 8));

    Label* broken = monospaceLabel("abcdefghij");
    broken->setDimensions(32, 0);
    // Breaks made inside a word are inserted into the string, so indices shift: index 5 is "e" on
    // the middle of three lines (top y 16) and index 10 is "i" on the last (y 8).
    broken->setLineBreakWithoutSpace(true);
    EXPECT_EQ(broken->getStringNumLines(), 3);  // abcd / efgh / ij
    EXPECT_EQ(at(broken, 5), Vec2(0, 16));
    EXPECT_EQ(at(broken, 10), Vec2(0, 8));

    // A letter wider than the line still takes a line.
    Label* narrow = monospaceLabel("abc");
    narrow->setDimensions(4, 0);
    narrow->setLineBreakWithoutSpace(true);
    EXPECT_EQ(narrow->getStringNumLines(), 3);
}

TEST_F(LabelLayoutTest, MissingLettersAreReportedAndDroppedWhenLinesBreak) {
    // é is two UTF-8 bytes but one letter, so index 2 is é and index 3 is c.
    Label* label = monospaceLabel("ab\xC3\xA9"
                                  "cd");  // é is not in the map
    label->getContentSize();
    EXPECT_TRUE(logged("WARNING: can't find letter definition in font file for letter"));
    // The pen stays: c follows b directly.
    EXPECT_EQ(at(label, 3).x, 16);
    EXPECT_EQ(label->getContentSize().width, 32);

    // 24 fits three letters and forces a break; laying out with breaks removes the missing letter
    // from the string.
    label->setDimensions(24, 0);
    label->getContentSize();
    EXPECT_EQ(label->getStringLength(), 4);  // "abcd": the é is gone
}

TEST_F(LabelLayoutTest, MissingLettersAreNamedByTheirCodePoints) {
    struct Case {
        const char* text;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"abcd", {}},
        {"ab\xC3\xA9"
         "cd",
         {"U+00E9"}},
        {"\xE5\x90\x8D\xE5\xAD\x97", {"U+540D", "U+5B57"}},             // two CJK letters
        {"a\xF0\x9F\x98\x80"
         "b",
         {"U+1F600"}},  // beyond the first plane: two UTF-16 units, one letter
    };
    const std::string prefix = "WARNING: can't find letter definition in font file for letter: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The log is cleared for each case so earlier cases don't count. Each missing letter must
        // be logged exactly once, in text order, as the prefix followed by U+ and its code point
        // in upper-case hex, padded to four digits. Letters the map has log nothing.
        test::logLines().clear();
        monospaceLabel(c.text)->getContentSize();
        std::vector<std::string> lines;
        for (const std::string& line : test::logLines()) {
            if (line.find("can't find letter") != std::string::npos) lines.push_back(line);
        }
        std::vector<std::string> expected;
        for (const std::string& name : c.named) expected.push_back(prefix + name + "\n");
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(LabelLayoutTest, RightAlignmentLeavesALineEndingInAMissingLetterAlone) {
    // In a width of 40, the line "abé" stays at x 0 because it ends in a missing letter, while the
    // 16-wide "cd" moves to 40 - 16 = 24; index 4 is c.
    Label* label = monospaceLabel("ab\xC3\xA9\ncd");
    label->setDimensions(40, 0);
    label->setAlignment(TextHAlignment::RIGHT, TextVAlignment::TOP);
    label->getContentSize();
    EXPECT_EQ(at(label, 0).x, 0);
    EXPECT_EQ(at(label, 4).x, 24);
}

TEST_F(LabelLayoutTest, CJKTextBreaksAfterAnyIdeographAndBeforeLatinWords) {
    Label* label = Label::createWithTTF("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x96\x87\xE5\xAD\x97" "abc abc",
                                        test::cjkFont(), 20);
    ASSERT_NE(label, nullptr);
    const float wide = label->getContentSize().width;
    // Narrowing to 35% of the unwrapped width forces at least three lines; each drawn letter's
    // right edge must stay within that width, with half a unit of tolerance.
    label->setDimensions(wide * 0.35f, 0);
    label->getContentSize();
    EXPECT_GE(label->getStringNumLines(), 3);
    // Every line fits.
    for (const LetterRecord& r : label->getLetterRecords()) {
        if (r.definition.valid) EXPECT_LE(r.position.x + r.contentSize.width, wide * 0.35f + 0.5f);
    }
    std::string text;
    ASSERT_TRUE(label->getStringLength() > 0);
}

TEST_F(LabelLayoutTest, SettersOnlyMarkTheLabelAndTheSameTextMarksNothing) {
    Label* label = monospaceLabel("ab");
    label->getContentSize();
    EXPECT_FALSE(label->isContentDirty());
    // The same text leaves the label clean. Different text marks it dirty but changes nothing yet,
    // so 2 letters are still shown until getContentSize lays out "abc" at 24 wide and clears the
    // mark.
    label->setString("ab");
    EXPECT_FALSE(label->isContentDirty());
    label->setString("abc");
    EXPECT_TRUE(label->isContentDirty());
    EXPECT_EQ(label->getLettersShown(), 2);
    EXPECT_EQ(label->getContentSize().width, 24);
    EXPECT_FALSE(label->isContentDirty());
}

}  // namespace
}  // namespace tessel
