/*
 * Reads numbers from the start of atom text without depending on the process locale. readFloat
 * rejects one hexadecimal case by hand and passes the rest to strtof_l with a C locale made once.
 * readInt and readUInt share readMagnitude, which reads blanks, a sign and decimal digits into a
 * capped 64-bit magnitude, then clamp or wrap it to their own type.
 */
#include "tessel/particle3d/script/script_numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <climits>
#include <cstdint>

namespace tessel::script_numbers {

namespace {

// The six bytes isspace accepts in the C locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

locale_t cLocale() {
    // Made on the first call and kept for the process; if newlocale fails it stays null and
    // readFloat reports no number.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Reads [blanks][sign]digits; the magnitude stops growing past 2^32.
bool readMagnitude(const std::string& text, bool& negative, uint64_t& magnitude) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Empty text, or blanks and a sign with no digit after them, is not a number.
    if (i >= text.size() || !isDigit(text[i])) return false;
    magnitude = 0;
    constexpr uint64_t kCap = uint64_t{1} << 32;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // Holding the value at 2^32 + 1 keeps magnitude * 10 + 9 inside 64 bits however many
        // digits follow; e.g. "99999999999" ends as 4294967297, past both int and unsigned.
        if (magnitude > kCap) magnitude = kCap + 1;
    }
    return true;
}

}  // namespace

bool readFloat(const std::string& text, float& out) {
    const char* begin = text.c_str();
    // A hexadecimal prefix followed by neither a digit nor a point is no
    // number (as the formatted reader has it), although strtof takes its "0".
    const char* p = begin;
    while (isSpace(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    // e.g. "0x" and "-0xg" read as nothing, while "0x1A" and "0x.8" go on to strtof_l.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && !isHexDigit(p[2]) && p[2] != '.')
        return false;
    const locale_t locale = cLocale();
    if (!locale) return false;
    char* end = nullptr;
    // Out of range gives ±HUGE_VALF (infinity) or a value rounded towards 0.
    const float value = strtof_l(begin, &end, locale);
    // No bytes consumed means no number; text after a number is ignored.
    if (end == begin) return false;
    out = value;
    return true;
}

bool readInt(const std::string& text, int& out) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!readMagnitude(text, negative, magnitude)) return false;
    if (negative) {
        // Negating in 64 bits lets "-2147483648" give INT_MIN exactly; larger magnitudes saturate
        // to INT_MIN.
        out = magnitude > uint64_t{INT_MAX} + 1 ? INT_MIN : static_cast<int>(-static_cast<int64_t>(magnitude));
    } else {
        out = magnitude > uint64_t{INT_MAX} ? INT_MAX : static_cast<int>(magnitude);
    }
    return true;
}

bool readUInt(const std::string& text, unsigned& out) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!readMagnitude(text, negative, magnitude)) return false;
    if (magnitude > UINT_MAX) {
        out = UINT_MAX;
    } else {
        const auto value = static_cast<unsigned>(magnitude);
        // e.g. "-4294967295" reads 1, while "-4294967296" takes the branch above and reads
        // 4294967295.
        out = negative ? 0u - value : value;
    }
    return true;
}

}  // namespace tessel::script_numbers
