/*
 * Reads and writes property lists as PlistObject trees. parse hands binary input to parseBinary
 * and XML input to tinyxml2, then walks the elements recursively, one depth level per nesting.
 * serialize writes a tree back as tab-indented XML. Reader and writer agree on two details so that
 * such values survive a write and a read: a text made only of blanks starts with a character
 * reference, and reals use spellings for NaN and the infinities that strtod accepts. Base64
 * encoding and strict decoding serve the data elements.
 */
#include "tessel/platform/linux/plist.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tinyxml2.h>

namespace tessel {

// Each make function starts from a default PlistObject and sets only the type tag and the matching
// field; the other fields keep their defaults.
PlistObject PlistObject::makeString(std::string value) {
    PlistObject o;
    o.type = Type::String;
    o.text = std::move(value);
    return o;
}

PlistObject PlistObject::makeBoolean(bool value) {
    PlistObject o;
    o.type = Type::Boolean;
    o.boolean = value;
    return o;
}

PlistObject PlistObject::makeInteger(int64_t value) {
    PlistObject o;
    o.type = Type::Integer;
    o.integer = value;
    return o;
}

PlistObject PlistObject::makeReal(double value) {
    PlistObject o;
    o.type = Type::Real;
    o.real = value;
    return o;
}

PlistObject PlistObject::makeData(std::vector<unsigned char> value) {
    PlistObject o;
    o.type = Type::Data;
    o.data = std::move(value);
    return o;
}

// Arrays and dictionaries start empty; parseArray and parseDictionary fill them.
PlistObject PlistObject::makeArray() {
    PlistObject o;
    o.type = Type::Array;
    return o;
}

PlistObject PlistObject::makeDictionary() {
    PlistObject o;
    o.type = Type::Dictionary;
    return o;
}

namespace plist {

namespace {

// The standard alphabet, indexed by the 6-bit value; base64Digit is its inverse.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for any other character. The decoder skips blanks and handles '=' before it calls
// this.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Only the four XML whitespace characters count, not form feed or vertical tab as std::isspace
// would.
bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Example: "  12\n" becomes "12", and a text of blanks alone becomes empty.
std::string trimmed(const std::string& s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && isXmlSpace(s[begin])) ++begin;
    while (end > begin && isXmlSpace(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// The concatenated text of an element that may hold only text (and
// comments); false when it holds a child element.
bool textOf(const tinyxml2::XMLElement* e, std::string* out) {
    // Text nodes are concatenated; comments are neither text nor element, so they are skipped.
    out->clear();
    for (const tinyxml2::XMLNode* n = e->FirstChild(); n; n = n->NextSibling()) {
        if (const tinyxml2::XMLText* t = n->ToText()) {
            out->append(t->Value());
        } else if (n->ToElement()) {
            return false;
        }
    }
    return true;
}

// Example: "-0x10" sets negative, switches to base 16 and reads magnitude 16, giving -16.
bool parseInteger(const std::string& raw, int64_t* out) {
    const std::string s = trimmed(raw);
    if (s.empty()) return false;
    const char* p = s.c_str();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // strtoull would itself skip blanks and accept a sign, so a second sign or a blank after the
    // prefix is rejected here, as in "- 5" or "0x-1".
    if (*p == '\0' || *p == '-' || *p == '+' || std::isspace(static_cast<unsigned char>(*p))) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(p, &end, base);
    // Out-of-range values and trailing characters both fail.
    if (errno == ERANGE || *end != '\0') return false;
    if (negative) {
        // The largest allowed magnitude is INT64_MAX + 1. Unsigned wrap-around of 0 - magnitude
        // then gives exactly INT64_MIN.
        if (magnitude > static_cast<unsigned long long>(INT64_MAX) + 1ULL) return false;
        *out = static_cast<int64_t>(0ULL - magnitude);
    } else {
        // Values above INT64_MAX keep their 64 bits, as unsigned numbers do.
        *out = static_cast<int64_t>(magnitude);
    }
    return true;
}

// The whole trimmed text must be consumed, and strtod accepts the "nan", "+infinity" and
// "-infinity" that formatReal writes.
bool parseReal(const std::string& raw, double* out) {
    const std::string s = trimmed(raw);
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0') return false;
    *out = v;
    return true;
}

// Declared ahead because arrays and dictionaries recurse into it.
bool parseObject(const tinyxml2::XMLElement* e, int depth, PlistObject* out);

bool parseArray(const tinyxml2::XMLElement* e, int depth, PlistObject* out) {
    *out = PlistObject::makeArray();
    // Only child elements are read, so text between them is ignored. Each child is one level
    // deeper, and the first failure fails the whole array.
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        PlistObject element;
        if (!parseObject(c, depth + 1, &element)) return false;
        out->array.push_back(std::move(element));
    }
    return true;
}

bool parseDictionary(const tinyxml2::XMLElement* e, int depth, PlistObject* out) {
    *out = PlistObject::makeDictionary();
    // Children must alternate key and value, and the loop's own advance steps past each value. A
    // key element must hold text only, a trailing key without a value fails, and duplicate keys
    // are all kept in document order.
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        std::string key;
        if (std::strcmp(c->Name(), "key") != 0 || !textOf(c, &key)) return false;
        c = c->NextSiblingElement();
        if (!c) return false;
        PlistObject value;
        if (!parseObject(c, depth + 1, &value)) return false;
        out->dictionary.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

bool parseObject(const tinyxml2::XMLElement* e, int depth, PlistObject* out) {
    // Bounds the recursion, since each array or dictionary passes depth + 1.
    if (depth > kMaxDepth) return false;
    const char* name = e->Name();
    std::string text;
    if (std::strcmp(name, "dict") == 0) return parseDictionary(e, depth, out);
    if (std::strcmp(name, "array") == 0) return parseArray(e, depth, out);
    // The value comes from the name's first letter, and the element's content is not inspected.
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        *out = PlistObject::makeBoolean(name[0] == 't');
        return true;
    }
    // Every remaining kind must hold text only.
    if (!textOf(e, &text)) return false;
    if (std::strcmp(name, "string") == 0) {
        *out = PlistObject::makeString(std::move(text));
        return true;
    }
    if (std::strcmp(name, "integer") == 0) {
        int64_t v = 0;
        if (!parseInteger(text, &v)) return false;
        *out = PlistObject::makeInteger(v);
        return true;
    }
    if (std::strcmp(name, "real") == 0) {
        double v = 0;
        if (!parseReal(text, &v)) return false;
        *out = PlistObject::makeReal(v);
        return true;
    }
    if (std::strcmp(name, "data") == 0) {
        std::vector<unsigned char> bytes;
        if (!base64DecodeStrict(text, &bytes)) return false;
        *out = PlistObject::makeData(std::move(bytes));
        return true;
    }
    // A date is kept as its trimmed text and is not parsed.
    if (std::strcmp(name, "date") == 0) {
        PlistObject o;
        o.type = PlistObject::Type::Date;
        o.text = trimmed(text);
        *out = std::move(o);
        return true;
    }
    // An unknown element name fails the whole parse.
    return false;
}

// tinyxml2 drops a text node made of blanks alone, whitespace mode or not,
// while other tools write such texts literally (`<string>  </string>`). The
// copy returned here starts each such text of a <string> or <key> with a
// character reference, which keeps the node; comments and CDATA sections are
// left alone. Empty when the document holds no such text.
std::string withBlankTextsKept(const char* bytes, size_t size) {
    const std::string_view doc(bytes, size);
    std::string out;
    size_t copied = 0;
    size_t i = 0;
    // Scans tag by tag, copying into out only when a rewrite happens; `copied` marks how much of
    // the input has been copied so far.
    while ((i = doc.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = doc.substr(i);
        if (rest.substr(0, 4) == "<!--" || rest.substr(0, 9) == "<![CDATA[") {
            const bool comment = rest[2] == '-';
            const size_t end = doc.find(comment ? "-->" : "]]>", i + (comment ? 4 : 9));
            // An unterminated comment or CDATA section ends the scan.
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        const char* closing = nullptr;
        size_t open = 0;
        if (rest.substr(0, 8) == "<string>") {
            closing = "</string>";
            open = 8;
        } else if (rest.substr(0, 5) == "<key>") {
            closing = "</key>";
            open = 5;
        } else {
            // Any other tag moves on by one character.
            ++i;
            continue;
        }
        size_t blanksEnd = i + open;
        while (blanksEnd < doc.size() && isXmlSpace(doc[blanksEnd])) ++blanksEnd;
        // Only one or more blanks followed directly by the closing tag qualify, so
        // "<string></string>" and "<string> a</string>" are left as they are.
        if (blanksEnd == i + open || doc.substr(blanksEnd, std::strlen(closing)) != closing) {
            i += open;
            continue;
        }
        // The first blank becomes a reference; a CR LF pair or a lone CR is a
        // line feed to XML.
        size_t first = i + open;
        out.append(doc.substr(copied, first - copied));
        char c = doc[first];
        // Example: "<key>\r\n</key>" becomes "<key>&#xA;</key>": the pair is replaced by one
        // reference, and copying resumes after the LF.
        if (c == '\r') {
            c = '\n';
            if (first + 1 < blanksEnd && doc[first + 1] == '\n') ++first;
        }
        char reference[8];
        // A space gives "&#x20;", which with its terminator fits the eight bytes.
        std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
        out.append(reference);
        copied = first + 1;
        i = blanksEnd;
    }
    // Nothing was rewritten; the empty result tells parse to use the input bytes unchanged.
    if (copied == 0) return std::string();
    out.append(doc.substr(copied));
    return out;
}

// --- writing ---------------------------------------------------------------

void appendEscaped(std::string* out, const std::string& text) {
    // The reader drops a text node of blanks alone, so such a text starts
    // with a character reference that keeps the node.
    bool blanksOnly = !text.empty();
    // Example: "  " is written as "&#x20; ". Only the first blank becomes a reference, which is
    // enough to keep the node.
    for (const char ch : text) blanksOnly = blanksOnly && isXmlSpace(ch);
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (blanksOnly) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "&#x%X;", c);
            out->append(buf);
            blanksOnly = false;
            continue;
        }
        switch (c) {
            case '&': out->append("&amp;"); break;
            case '<': out->append("&lt;"); break;
            case '>': out->append("&gt;"); break;
            default:
                // A raw carriage return would be folded into a line feed on
                // reading, and other control characters are not XML text.
                if (c < 0x20 && c != '\t' && c != '\n') {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "&#x%X;", c);
                    out->append(buf);
                } else {
                    out->push_back(ch);
                }
        }
    }
}

// to_chars writes the shortest form that reads back to the same double, e.g. 0.1 as "0.1". A NaN's
// sign is not written.
std::string formatReal(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

void writeObject(std::string* out, const PlistObject& o, int indent) {
    // Each object indents its own first line, and the caller supplies the depth.
    out->append(static_cast<size_t>(indent), '\t');
    switch (o.type) {
        case PlistObject::Type::String:
            out->append("<string>");
            appendEscaped(out, o.text);
            out->append("</string>\n");
            break;
        case PlistObject::Type::Boolean:
            out->append(o.boolean ? "<true/>\n" : "<false/>\n");
            break;
        case PlistObject::Type::Integer:
            out->append("<integer>" + std::to_string(o.integer) + "</integer>\n");
            break;
        case PlistObject::Type::Real:
            out->append("<real>" + formatReal(o.real) + "</real>\n");
            break;
        case PlistObject::Type::Data:
            out->append("<data>" + base64Encode(o.data.data(), o.data.size()) + "</data>\n");
            break;
        case PlistObject::Type::Date:
            out->append("<date>");
            appendEscaped(out, o.text);
            out->append("</date>\n");
            break;
        case PlistObject::Type::Array:
            // Empty containers are written self-closing, which parseArray and parseDictionary read
            // back as empty.
            if (o.array.empty()) {
                out->append("<array/>\n");
                break;
            }
            out->append("<array>\n");
            for (const PlistObject& element : o.array) writeObject(out, element, indent + 1);
            out->append(static_cast<size_t>(indent), '\t');
            out->append("</array>\n");
            break;
        case PlistObject::Type::Dictionary:
            if (o.dictionary.empty()) {
                out->append("<dict/>\n");
                break;
            }
            out->append("<dict>\n");
            for (const auto& [key, value] : o.dictionary) {
                // The key and its value both sit one tab deeper than the dict tag, since
                // writeObject adds its own tabs.
                out->append(static_cast<size_t>(indent + 1), '\t');
                out->append("<key>");
                appendEscaped(out, key);
                out->append("</key>\n");
                writeObject(out, value, indent + 1);
            }
            out->append(static_cast<size_t>(indent), '\t');
            out->append("</dict>\n");
            break;
    }
}

}  // namespace

bool parse(const char* bytes, size_t size, PlistObject* root) {
    // On any failure root is left untouched, because the result is built in a local and moved in
    // only at the end.
    if (!bytes || size == 0 || !root) return false;
    if (isBinary(bytes, size)) return parseBinary(bytes, size, root);
    // Entity processing turns the references added by withBlankTextsKept back into characters, and
    // preserved whitespace keeps the blanks around non-blank text.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const std::string kept = withBlankTextsKept(bytes, size);
    const tinyxml2::XMLError parsed = kept.empty() ? doc.Parse(bytes, size) : doc.Parse(kept.data(), kept.size());
    if (parsed != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* top = doc.RootElement();
    if (!top) return false;
    // A plist wrapper must hold exactly one element; a bare object at the root is accepted as
    // well.
    if (std::strcmp(top->Name(), "plist") == 0) {
        top = top->FirstChildElement();
        if (!top || top->NextSiblingElement()) return false;
    }
    PlistObject result;
    if (!parseObject(top, 0, &result)) return false;
    *root = std::move(result);
    return true;
}

// A fixed XML declaration and DOCTYPE, with the root written at indent 0 inside the plist element.
std::string serialize(const PlistObject& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeObject(&out, root, 0);
    out.append("</plist>\n");
    return out;
}

std::string base64Encode(const unsigned char* bytes, size_t size) {
    std::string out;
    // Reserves the exact output length. Example: 5 bytes give one full group and a 2-byte tail, 4
    // + 4 = 8 characters ending in one '='.
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out.push_back(kBase64Alphabet[(v >> 18) & 63]);
        out.push_back(kBase64Alphabet[(v >> 12) & 63]);
        out.push_back(kBase64Alphabet[(v >> 6) & 63]);
        out.push_back(kBase64Alphabet[v & 63]);
    }
    // A 1-byte tail gets two '=' and a 2-byte tail gets one.
    if (i < size) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < size) v |= uint32_t(bytes[i + 1]) << 8;
        out.push_back(kBase64Alphabet[(v >> 18) & 63]);
        out.push_back(kBase64Alphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < size ? kBase64Alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

bool base64DecodeStrict(const std::string& text, std::vector<unsigned char>* out) {
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3);
    int group[4];
    int count = 0;
    int padding = 0;
    for (const char c : text) {
        // Blanks may appear anywhere and are skipped.
        if (isXmlSpace(c)) continue;
        if (c == '=') {
            // '=' may only fill the third or fourth place of a group, and it counts as a zero
            // digit.
            if (count < 2) return false;
            ++padding;
            group[count++] = 0;
        } else {
            const int d = base64Digit(c);
            // A digit after '=' in the same group fails.
            if (d < 0 || padding > 0) return false;
            group[count++] = d;
        }
        if (count == 4) {
            const uint32_t v = (uint32_t(group[0]) << 18) | (uint32_t(group[1]) << 12) |
                               (uint32_t(group[2]) << 6) | uint32_t(group[3]);
            bytes.push_back(static_cast<unsigned char>(v >> 16));
            // A group ending "==" yields one byte, one ending "=" two, and an unpadded group
            // three.
            if (padding < 2) bytes.push_back(static_cast<unsigned char>(v >> 8));
            if (padding < 1) bytes.push_back(static_cast<unsigned char>(v));
            count = 0;
            // Once padding is 3, any later digit fails here, and a later '=' fails the count
            // check.
            if (padding > 0) padding = 3;  // nothing may follow a padded group
        }
    }
    // A partial group fails, so the text without blanks must be a multiple of 4 long; out changes
    // only on success.
    if (count != 0) return false;
    out->swap(bytes);
    return true;
}

}  // namespace plist
}  // namespace tessel
