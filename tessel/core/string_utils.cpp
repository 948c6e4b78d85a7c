#include "tessel/core/string_utils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "tessel/core/log.h"
#include "tessel/core/unicode.h"

namespace tessel {

namespace {

// Formatted texts are cut to this many bytes, terminator included.
constexpr size_t kFormatBufferSize = 100 * 1024;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

std::random_device::result_type drawSeed() {
    // Standard-library construction can throw when no entropy source exists;
    // the engine still needs some seed then.
    try {
        static std::random_device device("/dev/urandom");
        return device();
    } catch (...) {
        tessel::log("random device unavailable; seeding from the clock");
        return static_cast<std::random_device::result_type>(std::time(nullptr));
    }
}

}  // namespace

namespace detail {

bool formatInto(std::string& out, const char* format, va_list args) {
    std::unique_ptr<char, FreeDeleter> buffer(static_cast<char*>(std::malloc(kFormatBufferSize)));
    if (!buffer) return false;
    if (format == nullptr) {
        out.clear();
        return true;
    }
    const int written = std::vsnprintf(buffer.get(), kFormatBufferSize, format, args);
    if (written < 0) {
        out.clear();  // an encoding error leaves nothing meaningful
        return true;
    }
    out.assign(buffer.get(), std::min(static_cast<size_t>(written), kFormatBufferSize - 1));
    return true;
}

}  // namespace detail

std::string formatString(const char* format, ...) {
    std::string result;
    va_list args;
    va_start(args, format);
    detail::formatInto(result, format, args);
    va_end(args);
    return result;
}

int nextPowerOfTwo(int n) {
    // Unsigned so that 0 wraps to all ones and back to 0 without overflow.
    uint32_t x = static_cast<uint32_t>(n) - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return static_cast<int>(x + 1);
}

const char* getEngineVersion() { return "tessel 3.6"; }

std::mt19937& getRandomEngine() {
    static std::mt19937 engine(drawSeed());
    return engine;
}

namespace utils {

double atof(const char* str) {
    if (str == nullptr) return 0.0;
    std::array<char, 256> buf{};
    std::strncpy(buf.data(), str, buf.size() - 1);
    // Keep the point and at most seven characters after it; whatever follows
    // (more digits, an exponent) is ignored, as the data files expect.
    if (const char* dot = std::strchr(buf.data(), '.')) {
        const size_t index = static_cast<size_t>(dot - buf.data());
        if (index <= 247) buf[index + 8] = '\0';
    }
    return std::atof(buf.data());
}

}  // namespace utils

namespace StringUtils {

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    std::vector<char16_t> area(utf8.size() + 1, 0);
    void* cursor = area.data();
    if (!convertUtf8ByUnitSize(2, utf8, cursor, nullptr)) return false;
    outUtf16.assign(area.data());  // stops at the first zero unit
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
    if (utf16.empty()) {
        outUtf8.clear();
        return true;
    }
    std::u16string swapped;
    const std::u16string* text = &utf16;
    if (utf16[0] == 0xFFFE) {
        swapped = utf16;
        for (char16_t& unit : swapped) unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
        text = &swapped;
    }
    const char16_t* source = text->data();
    const char16_t* sourceEnd = source + text->size();
    if (*source == 0xFEFF) ++source;

    outUtf8.assign(text->size() * 4 + 1, '\0');
    auto* begin = reinterpret_cast<unsigned char*>(&outUtf8[0]);
    unsigned char* target = begin;
    if (convertUtf16ToUtf8(source, sourceEnd, target, begin + outUtf8.size()) !=
        UtfConversionResult::CONVERSION_OK) {
        outUtf8.clear();
        return false;
    }
    outUtf8.resize(static_cast<size_t>(target - begin));
    return true;
}

int32_t getCharacterCountInUTF8String(const std::string& utf8) { return getUtf8CharacterCount(utf8.c_str()); }

int32_t getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c) {
    for (int32_t i = static_cast<int32_t>(str.size()) - 1; i >= 0; --i) {
        if (str[static_cast<size_t>(i)] != c) return i;
    }
    return -1;
}

bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF)     // radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)  // ideographic description, CJK punctuation, kana
           || (ch >= 0x3100 && ch <= 0x31BF)  // bopomofo, compatibility jamo
           || (ch >= 0x31C0 && ch <= 0x4DFF)  // strokes, extension A
           || (ch >= 0x4E00 && ch <= 0x9FBF)  // unified ideographs
           || (ch >= 0xAC00 && ch <= 0xD7AF)  // hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)  // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F);  // compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& str) {
    size_t keep = str.size();
    while (keep > 0 && isUnicodeSpace(str[keep - 1])) --keep;
    str.resize(keep);
}

}  // namespace StringUtils

}  // namespace tessel
