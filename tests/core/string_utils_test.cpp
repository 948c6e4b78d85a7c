/*
 * Pins the behaviour of the StringUtils helpers and a few free functions. It covers UTF-8 and
 * UTF-16 conversion, including how each direction treats failure and byte-order marks, and UTF-8
 * character counting. It also covers trimming and classifying UTF-16 units, the digit-cutting
 * utils::atof, the length cap of formatString, nextPowerOfTwo and the single shared random engine.
 * Each test calls the functions directly, and nothing passes between tests except that engine.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tessel/core/string_utils.h"

namespace tessel {
namespace {

TEST(StringUtilsTest, Utf8ToUtf16) {
    std::u16string out;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16("\xC3\xA9", out));
    EXPECT_EQ(out, std::u16string(1, 0x00E9));
    ASSERT_TRUE(StringUtils::UTF8ToUTF16("\xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, (std::u16string{0xD83D, 0xDE00}));
    // The std::string holds five bytes, but conversion stops at the NUL, so only "ab" comes out.
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(std::string("ab\0cd", 5), out));
    EXPECT_EQ(out, u"ab");  // an embedded NUL ends the text
    ASSERT_TRUE(StringUtils::UTF8ToUTF16("", out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsTest, Utf8ToUtf16FailureLeavesOutputUnchanged) {
    const char* bad[] = {"\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\x80", "ok\xE4\xB8"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::u16string out = u"keep";
        // Each bad input fails and the output keeps its old contents, unlike UTF16ToUTF8, which
        // clears it on failure.
        EXPECT_FALSE(StringUtils::UTF8ToUTF16(text, out));
        EXPECT_EQ(out, u"keep");
    }
}

TEST(StringUtilsTest, Utf16ToUtf8) {
    std::string out;
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(u"A\u00E9\u4E2D", out));
    EXPECT_EQ(out, "A\xC3\xA9\xE4\xB8\xAD");
    ASSERT_TRUE(StringUtils::UTF16ToUTF8((std::u16string{0xD83D, 0xDE00}), out));
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");
    // A leading 0xFEFF is dropped. A leading 0xFFFE makes the rest be read byte-swapped, so 0x4100
    // becomes 0x0041, the letter A.
    ASSERT_TRUE(StringUtils::UTF16ToUTF8((std::u16string{0xFEFF, u'h', u'i'}), out));
    EXPECT_EQ(out, "hi");
    ASSERT_TRUE(StringUtils::UTF16ToUTF8((std::u16string{0xFFFE, 0x4100}), out));
    EXPECT_EQ(out, "A");
    ASSERT_TRUE(StringUtils::UTF16ToUTF8((std::u16string{0xFEFF}), out));
    EXPECT_EQ(out, "");
    // Prefilling the output shows that success on empty input still replaces the old text.
    out = "x";
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(u"", out));
    EXPECT_EQ(out, "");
}

TEST(StringUtilsTest, Utf16ToUtf8FailureClearsOutput) {
    // A high surrogate at the end, a low surrogate first, and a high surrogate before a plain
    // letter all fail.
    const std::u16string bad[] = {{u'a', 0xD83D}, {0xDE00, u'a'}, {0xD83D, u'a'}};
    for (const std::u16string& text : bad) {
        std::string out = "keep";
        EXPECT_FALSE(StringUtils::UTF16ToUTF8(text, out));
        EXPECT_EQ(out, "");
    }
}

TEST(StringUtilsTest, CharacterCount) {
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("a\xC3\xA9\xE4\xB8\xAD"), 3);
    // A string that ends inside a character counts as 0, not as the two good characters before it.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("ab\xE4\xB8"), 0);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(""), 0);
    // The invalid byte after the NUL is never reached, so the count is 2.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(std::string("ab\0\x80", 4)), 2);  // up to the NUL
}

TEST(StringUtilsTest, LastNotChar16AndTrim) {
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'a', u'b', u' ', u' '}, u' '), 1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u' ', u' '}, u' '), -1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({}, u' '), -1);

    std::vector<char16_t> text{u'a', u' ', u'b', u'\t', 0x00A0, 0x3000, u' '};
    StringUtils::trimUTF16Vector(text);
    // Trailing spaces of several kinds are removed, but the space between a and b stays.
    EXPECT_EQ(text, (std::vector<char16_t>{u'a', u' ', u'b'}));
    std::vector<char16_t> blanks{u' ', 0x2028};
    StringUtils::trimUTF16Vector(blanks);
    EXPECT_TRUE(blanks.empty());
    std::vector<char16_t> none{u' ', u'x'};
    StringUtils::trimUTF16Vector(none);
    // Nothing is trimmed when the last unit is not a space, and the leading space stays, so
    // trimming works only from the end.
    EXPECT_EQ(none.size(), 2u);
}

TEST(StringUtilsTest, SpaceAndCjkClasses) {
    // The lists sit on range edges; for example, 0x200A counts as a space while 0x200B does not.
    for (char16_t c : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(StringUtils::isUnicodeSpace(c)) << std::hex << int(c);
    }
    for (char16_t c : {0x08, 0x0E, 0x1F, 0x21, 0x200B, 0x180E, 0xFEFF, 0x3001}) {
        EXPECT_FALSE(StringUtils::isUnicodeSpace(c)) << std::hex << int(c);
    }
    for (char16_t c : {0x2E80, 0x2FDF, 0x2FF0, 0x3042, 0x30FF, 0x3100, 0x31C0, 0x4DFF, 0x4E00, 0x9FBF, 0xAC00,
                       0xD7AF, 0xF900, 0xFAFF, 0xFE30, 0xFE4F}) {
        EXPECT_TRUE(StringUtils::isCJKUnicode(c)) << std::hex << int(c);
    }
    // Each value here lies just outside a range accepted above, such as 0x2E7F next to 0x2E80.
    for (char16_t c : {0x2E7F, 0x2FE0, 0x2FEF, 0x9FC0, 0xABFF, 0xD7B0, 0xF8FF, 0xFB00, 0xFE2F, 0xFE50, 0x61}) {
        EXPECT_FALSE(StringUtils::isCJKUnicode(c)) << std::hex << int(c);
    }
}

TEST(StringUtilsTest, Atof) {
    struct Row {
        const char* text;
        double value;
    };
    // Digits after the point are cut to seven, so "3.14159265" gives 3.1415926. "1.2345678e3"
    // loses its exponent because the cut falls right before it, while "1.5e3" keeps it.
    const Row rows[] = {
        {"3.14159265", 3.1415926}, {"1.5e3", 1500.0}, {"1.2345678e3", 1.2345678}, {"-0.5", -0.5},
        {"12", 12.0},              {"abc", 0.0},      {"", 0.0},                   {".123456789", 0.1234567},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(utils::atof(row.text), row.value) << row.text;
    }
    EXPECT_EQ(utils::atof(nullptr), 0.0);

    // Only the first 255 characters count; a point beyond index 247 cuts nothing.
    std::string longText(300, '1');
    EXPECT_EQ(utils::atof(longText.c_str()), std::atof(std::string(255, '1').c_str()));
    // The point sits at index 251, so the 255-character limit keeps only "1.123" and drops every
    // later digit.
    std::string lateDot = std::string(250, '0') + "1.123456789";
    EXPECT_EQ(utils::atof(lateDot.c_str()), 1.123);  // cut only by the 255-character limit
}

TEST(StringUtilsTest, FormatString) {
    EXPECT_EQ(formatString("<Action | Tag = %d", 7), "<Action | Tag = 7");
    // 2.25 prints with one decimal as 2.2 and is zero-padded to five characters.
    EXPECT_EQ(formatString("%s-%05.1f", "x", 2.25), "x-002.2");
    const std::string longText(200000, 'z');
    EXPECT_EQ(formatString("%s", longText.c_str()), std::string(102399, 'z'));
}

TEST(StringUtilsTest, NextPowerOfTwo) {
    // Zero stays 0, an exact power stays as it is, and anything else rounds up, as 1025 becomes
    // 2048.
    const int rows[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {1025, 2048}, {1 << 30, 1 << 30}, {(1 << 29) + 1, 1 << 30}};
    for (const auto& row : rows) EXPECT_EQ(nextPowerOfTwo(row[0]), row[1]) << row[0];
}

TEST(StringUtilsTest, EngineVersionAndSharedRandomEngine) {
    EXPECT_STREQ(getEngineVersion(), "tessel 3.6");
    std::mt19937& engine = getRandomEngine();
    // Both calls return the same address, so every caller draws from one engine, and reseeding it
    // changes what the next caller gets.
    EXPECT_EQ(&engine, &getRandomEngine());
    engine.seed(5489u);  // the standard default seed
    EXPECT_EQ(getRandomEngine()(), 3499211612u);
}

}  // namespace
}  // namespace tessel
