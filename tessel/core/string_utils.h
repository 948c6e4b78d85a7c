#pragma once

#include <cstdarg>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessel {

// printf-style formatting into a std::string of at most 102399 characters;
// empty when the work buffer cannot be had or the format is null.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace detail {
// The formatter behind formatString and __String: false (and `out` left
// alone) when the work buffer cannot be allocated.
bool formatInto(std::string& out, const char* format, va_list args);
}  // namespace detail

// The smallest power of two that is at least n (1 <= n <= 2^30); 0 for 0.
int nextPowerOfTwo(int n);

const char* getEngineVersion();

// One Mersenne Twister for the whole run, seeded once from the system's
// random device on first use. Tests that need a fixed sequence call seed().
std::mt19937& getRandomEngine();

namespace utils {
// Decimal text to double, reading at most seven characters after the first
// '.' (and nothing past them: digits or an exponent). 0 for null.
double atof(const char* str);
}  // namespace utils

namespace StringUtils {

// An empty input gives an empty output. On failure the output is unchanged.
// An embedded NUL ends the converted text.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

// Honours a leading byte-order mark: 0xFEFF is dropped, 0xFFFE means the
// units are byte-swapped. On failure the output is cleared.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

// Characters up to the first NUL; 0 when empty or illegal.
int32_t getCharacterCountInUTF8String(const std::string& utf8);

// Index of the last unit differing from `c`; -1 when there is none.
int32_t getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

// Unicode White_Space within the basic plane.
bool isUnicodeSpace(char16_t ch);

// CJK ideographs, kana, hangul and their punctuation and compatibility forms.
bool isCJKUnicode(char16_t ch);

// Drops the run of trailing Unicode spaces.
void trimUTF16Vector(std::vector<char16_t>& str);

}  // namespace StringUtils

}  // namespace tessel
