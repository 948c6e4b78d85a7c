/*
 * Exercises the low-level UTF routines. isLegalUtf8Sequence judges one character of a given byte
 * length, isLegalUtf8String walks a range and leaves its cursor where it stopped, and
 * getUtf8CharacterCount gives 0 for any bad input. The converters take source and target cursors
 * by reference and advance them only past whole characters. They report CONVERSION_OK,
 * SOURCE_EXHAUSTED, SOURCE_ILLEGAL or TARGET_EXHAUSTED, and convertUtf8ByUnitSize picks a
 * converter by unit size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/core/unicode.h"

namespace tessel {
namespace {

using R = UtfConversionResult;

// The legality checks and converters take unsigned bytes, so string literals are cast once here.
const unsigned char* bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(UnicodeTest, LegalUtf8Sequences) {
    struct Row {
        const char* text;
        int length;
        bool legal;
    };
    // The length column is passed as it stands. The last rows check that it must match the length
    // the lead byte implies and that a length of zero is never legal.
    const Row rows[] = {
        {"a", 1, true},
        {"\x7F", 1, true},
        {"\x80", 1, false},               // lone continuation
        {"\xC1\xBF", 2, false},           // overlong
        {"\xC2\x80", 2, true},
        {"\xC3\xA9", 2, true},
        {"\xC3\x28", 2, false},           // bad continuation
        {"\xE0\x9F\xBF", 3, false},       // overlong
        {"\xE0\xA0\x80", 3, true},
        {"\xED\x9F\xBF", 3, true},
        {"\xED\xA0\x80", 3, false},       // encoded surrogate
        {"\xEF\xBF\xBF", 3, true},
        {"\xF0\x8F\xBF\xBF", 4, false},   // overlong
        {"\xF0\x9F\x98\x80", 4, true},
        {"\xF4\x8F\xBF\xBF", 4, true},    // U+10FFFF
        {"\xF4\x90\x80\x80", 4, false},   // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 4, false},
        {"\xF8\x88\x80\x80\x80", 5, false},
        {"\xC3\xA9", 1, false},           // length disagrees with the lead byte
        {"ab", 2, false},
        {"a", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(isLegalUtf8Sequence(bytes(row.text), row.length), row.legal);
    }
}

TEST(UnicodeTest, LegalStringStopsOnBadLead) {
    const std::string text = "a\xC3\xA9\xE4\xB8";  // truncated last character
    const unsigned char* cursor = bytes(text.c_str());
    EXPECT_FALSE(isLegalUtf8String(cursor, cursor + text.size()));
    // The cursor stops at offset 3, where the truncated last character begins, not at the end of
    // the text.
    EXPECT_EQ(cursor, bytes(text.c_str()) + 3);

    const std::string good = "a\xC3\xA9\xE4\xB8\xAD";
    cursor = bytes(good.c_str());
    EXPECT_TRUE(isLegalUtf8String(cursor, cursor + good.size()));
    EXPECT_EQ(cursor, bytes(good.c_str()) + good.size());
}

TEST(UnicodeTest, CharacterCount) {
    EXPECT_EQ(getUtf8CharacterCount(""), 0);
    EXPECT_EQ(getUtf8CharacterCount("a\xC3\xA9\xE4\xB8\xAD"), 3);
    EXPECT_EQ(getUtf8CharacterCount("\xF0\x9F\x98\x80!"), 2);
    EXPECT_EQ(getUtf8CharacterCount("ab\xE4\xB8"), 0);   // ends inside a character
    // A lone continuation byte at the end also makes the whole count 0, as does a null pointer.
    EXPECT_EQ(getUtf8CharacterCount("ab\x80"), 0);
    EXPECT_EQ(getUtf8CharacterCount(nullptr), 0);
}

TEST(UnicodeTest, Utf16ToUtf8Results) {
    struct Row {
        std::u16string input;
        R result;
        size_t consumed;
        std::string output;
    };
    // consumed is how many UTF-16 units were read before the result, and the output holds only the
    // characters finished before that point. A high surrogate at the very end is SOURCE_EXHAUSTED,
    // since more input could complete it. One followed by a letter, or a lone low surrogate, is
    // SOURCE_ILLEGAL.
    const std::vector<Row> rows = {
        {u"A\u00E9\u4E2D", R::CONVERSION_OK, 3, "A\xC3\xA9\xE4\xB8\xAD"},
        {{0xD83D, 0xDE00}, R::CONVERSION_OK, 2, "\xF0\x9F\x98\x80"},
        {{u'a', 0xD83D}, R::SOURCE_EXHAUSTED, 1, "a"},
        {{u'a', 0xD83D, u'b'}, R::SOURCE_ILLEGAL, 1, "a"},
        {{u'a', 0xDE00}, R::SOURCE_ILLEGAL, 1, "a"},
        {{0xFFFF}, R::CONVERSION_OK, 1, "\xEF\xBF\xBF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        // Sixteen bytes fit every row, so TARGET_EXHAUSTED cannot occur in this table.
        std::vector<unsigned char> out(16);
        const char16_t* src = row.input.data();
        unsigned char* dst = out.data();
        EXPECT_EQ(convertUtf16ToUtf8(src, row.input.data() + row.input.size(), dst, out.data() + out.size()),
                  row.result);
        EXPECT_EQ(static_cast<size_t>(src - row.input.data()), row.consumed);
        EXPECT_EQ(std::string(out.begin(), out.begin() + (dst - out.data())), row.output);
    }
}

TEST(UnicodeTest, Utf16ToUtf8StopsBeforeCharacterThatDoesNotFit) {
    const std::u16string input = u"a\u4E2D";
    std::vector<unsigned char> out(3);
    const char16_t* src = input.data();
    unsigned char* dst = out.data();
    // After 'a', two bytes remain but the next character needs three, so both cursors stay just
    // past 'a'.
    EXPECT_EQ(convertUtf16ToUtf8(src, input.data() + 2, dst, out.data() + 3), R::TARGET_EXHAUSTED);
    EXPECT_EQ(src, input.data() + 1);
    EXPECT_EQ(dst, out.data() + 1);
}

TEST(UnicodeTest, Utf8ToUtf16AndUtf32) {
    struct Row {
        std::string input;
        R result;
        size_t consumed;
        std::u16string utf16;
        std::u32string utf32;
    };
    // The 16-bit and 32-bit converters must agree on result and consumed count for every row. A
    // six-byte lead followed by one byte is SOURCE_EXHAUSTED, so the length check comes before the
    // legality check. The full six-byte sequence is SOURCE_ILLEGAL with nothing consumed.
    const std::vector<Row> rows = {
        {"a\xC3\xA9", R::CONVERSION_OK, 3, u"a\u00E9", U"a\u00E9"},
        {"\xF0\x9F\x98\x80", R::CONVERSION_OK, 4, {0xD83D, 0xDE00}, {0x1F600}},
        {"a\xE4\xB8", R::SOURCE_EXHAUSTED, 1, u"a", U"a"},
        {"a\xFC\x80", R::SOURCE_EXHAUSTED, 1, u"a", U"a"},  // six-byte lead near the end
        {"a\xC0\x80", R::SOURCE_ILLEGAL, 1, u"a", U"a"},
        {"\xED\xA0\x80", R::SOURCE_ILLEGAL, 0, u"", U""},
        {"\xFC\x80\x80\x80\x80\x80", R::SOURCE_ILLEGAL, 0, u"", U""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        const unsigned char* begin = bytes(row.input.c_str());
        const unsigned char* end = begin + row.input.size();

        // Eight units fit the output of every row.
        std::vector<char16_t> out16(8);
        const unsigned char* src = begin;
        char16_t* dst16 = out16.data();
        EXPECT_EQ(convertUtf8ToUtf16(src, end, dst16, out16.data() + out16.size()), row.result);
        EXPECT_EQ(static_cast<size_t>(src - begin), row.consumed);
        EXPECT_EQ(std::u16string(out16.data(), dst16), row.utf16);

        std::vector<char32_t> out32(8);
        src = begin;
        char32_t* dst32 = out32.data();
        EXPECT_EQ(convertUtf8ToUtf32(src, end, dst32, out32.data() + out32.size()), row.result);
        EXPECT_EQ(static_cast<size_t>(src - begin), row.consumed);
        EXPECT_EQ(std::u32string(out32.data(), dst32), row.utf32);
    }
}

TEST(UnicodeTest, Utf8ToUtf16KeepsPairWhole) {
    const std::string input = "a\xF0\x9F\x98\x80";
    // Two units hold 'a' but not the surrogate pair after it, and no half pair is written.
    std::vector<char16_t> out(2);
    const unsigned char* src = bytes(input.c_str());
    char16_t* dst = out.data();
    EXPECT_EQ(convertUtf8ToUtf16(src, src + input.size(), dst, out.data() + 2), R::TARGET_EXHAUSTED);
    EXPECT_EQ(src, bytes(input.c_str()) + 1);  // left on the character that did not fit
    EXPECT_EQ(dst, out.data() + 1);
}

TEST(UnicodeTest, ConvertByUnitSize) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";  // 7 bytes, 3 characters

    // The extra zero element ends each buffer, so the strings built from data() stop right after
    // the converted text.
    std::vector<char> area1(text.size() + 1, 0);
    void* out = area1.data();
    ASSERT_TRUE(convertUtf8ByUnitSize(1, text, out, nullptr));
    EXPECT_EQ(std::string(area1.data()), text);
    EXPECT_EQ(out, area1.data() + text.size());

    std::vector<char16_t> area2(text.size() + 1, 0);
    out = area2.data();
    ASSERT_TRUE(convertUtf8ByUnitSize(2, text, out, nullptr));
    EXPECT_EQ(std::u16string(area2.data()), (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00}));
    // out moves past the last unit written: seven bytes for unit size 1, but four units for size
    // 2, because the last character needs a pair.
    EXPECT_EQ(out, area2.data() + 4);

    std::vector<char32_t> area4(text.size() + 1, 0);
    out = area4.data();
    ASSERT_TRUE(convertUtf8ByUnitSize(4, text, out, nullptr));
    EXPECT_EQ(std::u32string(area4.data()), (std::u32string{U'a', 0xE9, 0x1F600}));

    const std::string bad = "ab\xC0\x80";
    for (int unit : {1, 2, 4}) {
        SCOPED_TRACE(unit);
        std::vector<char32_t> area(bad.size() + 1, 0);
        void* cursor = area.data();
        const unsigned char* error = nullptr;
        EXPECT_FALSE(convertUtf8ByUnitSize(unit, bad, cursor, &error));
        // error points at offset 2, the first byte that fails, while cursor stays at the buffer
        // start even though "ab" was valid.
        EXPECT_EQ(error, bytes(bad.c_str()) + 2);
        EXPECT_EQ(cursor, area.data());
    }
    void* cursor = area1.data();
    // A unit size of 3 matches no converter and fails.
    EXPECT_FALSE(convertUtf8ByUnitSize(3, text, cursor, nullptr));
}

}  // namespace
}  // namespace tessel
