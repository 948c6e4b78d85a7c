// Malformed UTF-8 and UTF-16 must fail cleanly; whatever converts must survive
// the round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tessel/core/string_utils.h"
#include "tessel/core/unicode.h"

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string utf8(reinterpret_cast<const char*>(data), size);

    // UTF-8 -> UTF-16 -> UTF-8.
    std::u16string utf16 = u"sentinel";
    if (StringUtils::UTF8ToUTF16(utf8, utf16)) {
        std::string back;
        const bool bom = !utf16.empty() && (utf16[0] == 0xFEFF || utf16[0] == 0xFFFE);
        if (!StringUtils::UTF16ToUTF8(utf16, back)) std::abort();
        if (!bom && back != utf8.substr(0, utf8.find('\0'))) std::abort();
        const int32_t count = StringUtils::getCharacterCountInUTF8String(utf8);
        if (!utf8.empty() && utf8[0] != '\0' && count <= 0) std::abort();
    } else if (utf16 != u"sentinel") {
        std::abort();  // a failed conversion must leave the output alone
    }

    // The same bytes read as UTF-16 units, either byte order.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2) units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::string out = "x";
    if (!StringUtils::UTF16ToUTF8(units, out) && !out.empty()) std::abort();

    // The low-level converters with a tight target area.
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* cursor = begin;
    std::vector<char32_t> area32(size / 2 + 1);
    char32_t* target32 = area32.data();
    convertUtf8ToUtf32(cursor, begin + size, target32, area32.data() + area32.size());
    if (cursor < begin || cursor > begin + size) std::abort();

    cursor = begin;
    isLegalUtf8String(cursor, begin + size);
    std::vector<unsigned char> area8(size + 1);
    const char16_t* src16 = units.data();
    unsigned char* target8 = area8.data();
    convertUtf16ToUtf8(src16, units.data() + units.size(), target8, area8.data() + area8.size());
    if (target8 > area8.data() + area8.size()) std::abort();
    return 0;
}
