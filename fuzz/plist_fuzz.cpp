// Property lists come from resource files and from the settings store's own
// file. Whatever parses must survive a write and a second read unchanged, and
// the conversion to values must never fail loudly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessel/core/file_utils.h"
#include "tessel/platform/linux/plist.h"

using namespace tessel;

namespace {

// Compares two trees deeply: the type first, then only the member that type uses, recursing
// through arrays and dictionaries in order.
bool same(const PlistObject& a, const PlistObject& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case PlistObject::Type::String:
        case PlistObject::Type::Date: return a.text == b.text;
        case PlistObject::Type::Boolean: return a.boolean == b.boolean;
        case PlistObject::Type::Integer: return a.integer == b.integer;
        // NaN never equals itself, so two NaNs count as the same; otherwise a parsed NaN would
        // fail its own round trip.
        case PlistObject::Type::Real: return a.real == b.real || (std::isnan(a.real) && std::isnan(b.real));
        case PlistObject::Type::Data: return a.data == b.data;
        case PlistObject::Type::Array:
            if (a.array.size() != b.array.size()) return false;
            for (size_t i = 0; i < a.array.size(); ++i) {
                if (!same(a.array[i], b.array[i])) return false;
            }
            return true;
        case PlistObject::Type::Dictionary:
            if (a.dictionary.size() != b.dictionary.size()) return false;
            for (size_t i = 0; i < a.dictionary.size(); ++i) {
                // Entries are compared by position, so reordered keys fail even when the contents
                // match.
                if (a.dictionary[i].first != b.dictionary[i].first) return false;
                if (!same(a.dictionary[i].second, b.dictionary[i].second)) return false;
            }
            return true;
    }
    // Reached only when the type matches none of the cases above.
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    PlistObject root;
    // Only parsable input is round-tripped: it is serialized, parsed again, and the second tree
    // must match the first.
    if (plist::parse(bytes, size, &root)) {
        const std::string text = plist::serialize(root);
        PlistObject again;
        if (!plist::parse(text.data(), text.size(), &again) || !same(root, again)) __builtin_trap();
    }
    // The value-map reader takes an int length; for example, 0x80000000 bytes would cast to a
    // negative int, so such input skips it.
    if (size <= 0x7fffffff) {
        const ValueMap map = FileUtils::getInstance()->getValueMapFromData(bytes, static_cast<int>(size));
        // Building the description walks every value in the converted map.
        Value(map).getDescription();
    }
    return 0;
}
