#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessel {

// One object of a property list, as the file holds it. Numbers keep the kind
// they were written with: <integer> is Integer (64-bit), <real> is Real
// (double), <true/> and <false/> are Boolean; a binary list's 4-byte real is
// a Real marked singlePrecision.
struct PlistObject {
    enum class Type { String, Boolean, Integer, Real, Data, Date, Array, Dictionary };

    Type type = Type::String;
    std::string text;  // String; Date as written (ISO 8601)
    bool boolean = false;
    int64_t integer = 0;
    double real = 0.0;
    bool singlePrecision = false;  // Real stored as a 32-bit float
    std::vector<unsigned char> data;
    std::vector<PlistObject> array;
    // In file order; a key that appears twice keeps both entries here, and
    // readers that build maps let the later one win.
    std::vector<std::pair<std::string, PlistObject>> dictionary;

    static PlistObject makeString(std::string value);
    static PlistObject makeBoolean(bool value);
    static PlistObject makeInteger(int64_t value);
    static PlistObject makeReal(double value);
    static PlistObject makeData(std::vector<unsigned char> value);
    static PlistObject makeArray();
    static PlistObject makeDictionary();
};

namespace plist {

// Deepest nesting of arrays and dictionaries accepted when reading.
constexpr int kMaxDepth = 64;

// Parses a property list, binary ("bplist00") or XML (version 1.0). In XML
// the root is the single object inside <plist> (a bare object as the
// document's root element is accepted too). Any malformed part (bad XML, an
// unknown element, a key without a value, a number or base64 text that does
// not parse, nesting deeper than kMaxDepth; in a binary list an offset or
// reference outside the file, a non-string key, an unknown object marker)
// makes the whole parse fail: `root` is then left unchanged. A binary list's
// well-formed objects without a form here (null, fill, UID, set) are left out
// of the array or dictionary that holds them; as the root they fail the parse.
bool parse(const char* bytes, size_t size, PlistObject* root);

// Whether the bytes begin with the binary property-list header.
bool isBinary(const char* bytes, size_t size);
// The binary half of parse.
bool parseBinary(const char* bytes, size_t size, PlistObject* root);

// The XML property-list text of `root`, with the usual header and doctype.
std::string serialize(const PlistObject& root);

// Base64 as property-list <data> uses it: whitespace between characters is
// ignored when decoding, padding is required on the last group.
std::string base64Encode(const unsigned char* bytes, size_t size);
bool base64DecodeStrict(const std::string& text, std::vector<unsigned char>* out);

}  // namespace plist
}  // namespace tessel
