#pragma once

#include <cstdint>
#include <string>

namespace tessel {

// Outcome of a strict conversion: it stops at the first problem.
enum class UtfConversionResult {
    CONVERSION_OK = 0,
    SOURCE_EXHAUSTED = 1,  // the input ended inside a character
    TARGET_EXHAUSTED = 2,  // the output area is full
    SOURCE_ILLEGAL = 3,    // a malformed or forbidden sequence
};

// True when `length` bytes form exactly one well-formed UTF-8 character whose
// lead byte announces that length.
bool isLegalUtf8Sequence(const unsigned char* source, int length);

// Walks [source, end) one character at a time. On false the cursor stands on
// the lead byte of the first truncated or illegal character.
bool isLegalUtf8String(const unsigned char*& source, const unsigned char* end);

// Characters in a NUL-terminated UTF-8 text; 0 when any character is
// truncated or illegal. Never reads past the terminator.
int32_t getUtf8CharacterCount(const char* utf8);

// The converters below take cursors by reference: on return each stands just
// after the last character fully converted, so callers see where they stopped.
UtfConversionResult convertUtf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd,
                                       unsigned char*& target, unsigned char* targetEnd);
UtfConversionResult convertUtf8ToUtf16(const unsigned char*& source, const unsigned char* sourceEnd,
                                       char16_t*& target, char16_t* targetEnd);
UtfConversionResult convertUtf8ToUtf32(const unsigned char*& source, const unsigned char* sourceEnd,
                                       char32_t*& target, char32_t* targetEnd);

// Converts `utf8` into units of `unitSize` bytes (1, 2 or 4). `output` points
// into an area of at least utf8.size() + 1 units of that size, enough for any
// input since no character needs more units than bytes. On success `output`
// is advanced past what was written; on failure `errorPosition` (if given)
// receives where the input went wrong.
bool convertUtf8ByUnitSize(int unitSize, const std::string& utf8, void*& output,
                           const unsigned char** errorPosition);

}  // namespace tessel
