/*
 * Validates UTF-8 and converts between UTF-8, UTF-16 and UTF-32, stopping at the first problem.
 * The UTF-8 readers size each character from its lead byte and check it with isLegalUtf8Sequence
 * before decoding it. The two UTF-8 decoders share walkUtf8 and differ only in how they emit a
 * code point. Cursors are passed by reference and move only past fully handled characters, so on
 * failure they stand on the offending one. convertUtf8ByUnitSize picks a converter by unit size
 * and writes into a preallocated area.
 */
#include "tessel/core/unicode.h"

#include <cstring>

namespace tessel {
namespace {

// Bytes that follow a lead byte, as the lead byte announces them. Leads of
// five and six bytes are announced but never legal.
int trailingBytesForUtf8(unsigned char lead) {
    // Bytes below 0xC0 count as one-byte characters, stray continuation bytes included.
    // isLegalUtf8Sequence then rejects a continuation byte as a lead, so it ends in SOURCE_ILLEGAL
    // instead of being skipped.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// Lead-byte marks by encoded length (index = number of bytes).
constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

constexpr char32_t kHighSurrogateStart = 0xD800;
constexpr char32_t kHighSurrogateEnd = 0xDBFF;
constexpr char32_t kLowSurrogateStart = 0xDC00;
constexpr char32_t kLowSurrogateEnd = 0xDFFF;
constexpr char32_t kMaxBmp = 0xFFFF;

// Decodes one character already checked by isLegalUtf8Sequence.
char32_t decodeLegalUtf8(const unsigned char* bytes, int length) {
    static constexpr unsigned char kPayloadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // Example: bytes C3 A9 give 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = bytes[0] & kPayloadMask[length];
    for (int i = 1; i < length; ++i) cp = (cp << 6) | (bytes[i] & 0x3F);
    return cp;
}

// Shared walk of the UTF-8 decoders: `emit` writes one code point and returns
// false when the target is full.
template <typename Emit>
UtfConversionResult walkUtf8(const unsigned char*& source, const unsigned char* sourceEnd, Emit emit) {
    while (source < sourceEnd) {
        const int length = trailingBytesForUtf8(*source) + 1;
        if (length > sourceEnd - source) return UtfConversionResult::SOURCE_EXHAUSTED;
        if (!isLegalUtf8Sequence(source, length)) return UtfConversionResult::SOURCE_ILLEGAL;
        if (!emit(decodeLegalUtf8(source, length))) return UtfConversionResult::TARGET_EXHAUSTED;
        // The cursor advances only after a successful emit, so it stays on the failing character
        // for every error result.
        source += length;
    }
    return UtfConversionResult::CONVERSION_OK;
}

}  // namespace

bool isLegalUtf8Sequence(const unsigned char* source, int length) {
    if (source == nullptr || length < 1 || length > 4) return false;
    const unsigned char lead = source[0];
    // A length the lead does not announce, such as 2 for an ASCII byte, fails here; this keeps
    // every check below within the announced bytes.
    if (trailingBytesForUtf8(lead) + 1 != length) return false;
    // Rejects continuation bytes used as leads, the leads 0xC0 and 0xC1, which could only encode
    // overlong two-byte forms, and every lead above 0xF4.
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4) return false;
    for (int i = 1; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF) return false;
    }
    if (length >= 2) {
        const unsigned char second = source[1];
        // Leads E0, ED, F0 and F4 allow a narrower second byte than the generic range, and for
        // them the verdict is final here.
        switch (lead) {
            case 0xE0: return second >= 0xA0;  // overlong
            case 0xED: return second < 0xA0;   // encoded surrogate
            case 0xF0: return second >= 0x90;  // overlong
            case 0xF4: return second < 0x90;   // beyond U+10FFFF
            default: break;
        }
    }
    return true;
}

bool isLegalUtf8String(const unsigned char*& source, const unsigned char* end) {
    while (source < end) {
        const int length = trailingBytesForUtf8(*source) + 1;
        if (length > end - source || !isLegalUtf8Sequence(source, length)) return false;
        source += length;
    }
    return true;
}

int32_t getUtf8CharacterCount(const char* utf8) {
    if (utf8 == nullptr) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    int32_t count = 0;
    while (*p) {
        const int length = trailingBytesForUtf8(*p) + 1;
        // The terminator may come before the announced end: look no further.
        for (int i = 1; i < length; ++i) {
            if (p[i] == 0) return 0;
        }
        if (!isLegalUtf8Sequence(p, length)) return 0;
        p += length;
        ++count;
    }
    return count;
}

UtfConversionResult convertUtf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd,
                                       unsigned char*& target, unsigned char* targetEnd) {
    while (source < sourceEnd) {
        const char16_t* next = source;
        char32_t cp = *next++;
        if (cp >= kHighSurrogateStart && cp <= kHighSurrogateEnd) {
            // A high surrogate as the last unit counts as truncated input, not illegal, and the
            // cursor is left on it.
            if (next >= sourceEnd) return UtfConversionResult::SOURCE_EXHAUSTED;
            const char32_t low = *next;
            if (low < kLowSurrogateStart || low > kLowSurrogateEnd) return UtfConversionResult::SOURCE_ILLEGAL;
            // Example: D83D, DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            cp = ((cp - kHighSurrogateStart) << 10) + (low - kLowSurrogateStart) + 0x10000;
            ++next;
        } else if (cp >= kLowSurrogateStart && cp <= kLowSurrogateEnd) {
            return UtfConversionResult::SOURCE_ILLEGAL;
        }

        const int bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (bytes > targetEnd - target) return UtfConversionResult::TARGET_EXHAUSTED;
        // Trailing bytes are filled backward, six bits each. For U+00E9 this writes 0xA9 and
        // leaves 0x03, so the lead becomes 0x03 | 0xC0 = 0xC3.
        for (int i = bytes - 1; i > 0; --i) {
            target[i] = static_cast<unsigned char>((cp & 0x3F) | 0x80);
            cp >>= 6;
        }
        target[0] = static_cast<unsigned char>(cp | kFirstByteMark[bytes]);
        target += bytes;
        // source moves only after the whole character is written, so TARGET_EXHAUSTED leaves it on
        // the unconverted unit.
        source = next;
    }
    return UtfConversionResult::CONVERSION_OK;
}

UtfConversionResult convertUtf8ToUtf16(const unsigned char*& source, const unsigned char* sourceEnd,
                                       char16_t*& target, char16_t* targetEnd) {
    return walkUtf8(source, sourceEnd, [&](char32_t cp) {
        // Legal sequences never decode to a surrogate or past U+10FFFF.
        if (cp <= kMaxBmp) {
            if (target >= targetEnd) return false;
            *target++ = static_cast<char16_t>(cp);
        } else {
            // A supplementary character needs a surrogate pair; with only one unit left nothing is
            // written, so a pair is never split.
            if (targetEnd - target < 2) return false;
            cp -= 0x10000;
            *target++ = static_cast<char16_t>(kHighSurrogateStart + (cp >> 10));
            *target++ = static_cast<char16_t>(kLowSurrogateStart + (cp & 0x3FF));
        }
        return true;
    });
}

UtfConversionResult convertUtf8ToUtf32(const unsigned char*& source, const unsigned char* sourceEnd,
                                       char32_t*& target, char32_t* targetEnd) {
    return walkUtf8(source, sourceEnd, [&](char32_t cp) {
        if (target >= targetEnd) return false;
        *target++ = cp;
        return true;
    });
}

bool convertUtf8ByUnitSize(int unitSize, const std::string& utf8, void*& output,
                           const unsigned char** errorPosition) {
    const auto* source = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* sourceEnd = source + utf8.size();
    // No character needs more units than it has bytes, so the caller's area
    // of utf8.size() (+1) units bounds every write.
    const size_t limit = utf8.size();
    bool ok = false;
    switch (unitSize) {
        case 1: {
            // Unit size 1 only validates and then copies the bytes unchanged. On failure, the
            // cursor moved by isLegalUtf8String marks the bad character.
            ok = isLegalUtf8String(source, sourceEnd);
            if (ok) {
                auto* out = static_cast<unsigned char*>(output);
                if (!utf8.empty()) std::memcpy(out, utf8.data(), utf8.size());
                output = out + utf8.size();
            }
            break;
        }
        case 2: {
            auto* out = static_cast<char16_t*>(output);
            ok = convertUtf8ToUtf16(source, sourceEnd, out, out + limit) == UtfConversionResult::CONVERSION_OK;
            if (ok) output = out;
            break;
        }
        case 4: {
            auto* out = static_cast<char32_t*>(output);
            ok = convertUtf8ToUtf32(source, sourceEnd, out, out + limit) == UtfConversionResult::CONVERSION_OK;
            if (ok) output = out;
            break;
        }
        default:
            break;
    }
    // No terminator is written. On success output stops right after the last converted unit.
    if (!ok && errorPosition) *errorPosition = source;
    return ok;
}

}  // namespace tessel
