/*
 * Turns a parsed JSON value into a flat binary tree image for loader tests: an 88-byte header
 * followed by a body of object descriptors, attribute descriptors, 16-byte nodes and a pool of
 * NUL-terminated strings, which can be zlib-compressed. Writer walks the value depth-first. It
 * gives each object a descriptor with one attribute per member and each container a run of
 * consecutive child nodes. It then lays the four areas out and records their offsets, counted from
 * the body start, in the header. binaryJsonImage parses the text and uses a fresh Writer for each
 * call, since a Writer's vectors only grow.
 */
#include "binary_json_writer.h"

#include <cstring>
#include <stdexcept>

#include <rapidjson/document.h>
#include <zlib.h>

namespace tessel {
namespace test {

namespace {

class Writer {
public:
    std::vector<uint8_t> write(const rapidjson::Value& root, bool deflate) {
        // Node 0 is reserved before emit, so the root always comes first and its children are
        // allocated after it.
        _nodes.resize(16);
        emit(root, 0, -1, -1);
        // Body: object descriptors, attribute descriptors, nodes, strings.
        std::vector<uint8_t> body;
        for (const Object& o : _objects) {
            // Each object descriptor is 12 bytes: bytes 0 to 3 stay zero, then come the name's
            // string offset and the byte offset of the object's first attribute within the
            // attribute area.
            uint8_t d[12] = {};
            put32(d + 4, o.name);
            put32(d + 8, o.attributeList);
            body.insert(body.end(), d, d + 12);
        }
        // Offsets are taken from the growing body, so they count from the body's start, not the
        // image's; with two descriptors, for example, the attribute area starts at 24.
        const uint32_t attributeArea = static_cast<uint32_t>(body.size());
        body.insert(body.end(), _attributes.begin(), _attributes.end());
        const uint32_t nodeArea = static_cast<uint32_t>(body.size());
        body.insert(body.end(), _nodes.begin(), _nodes.end());
        const uint32_t stringPool = static_cast<uint32_t>(body.size());
        body.insert(body.end(), _strings.begin(), _strings.end());

        // Bytes 64 and 68 hold the inflated and compressed body sizes and bytes 76 to 84 hold the
        // area offsets; the other header bytes stay zero, and so does byte 68 when the body is not
        // deflated.
        std::vector<uint8_t> image(88, 0);
        put32(image.data() + 64, static_cast<uint32_t>(body.size()));
        put32(image.data() + 76, attributeArea);
        put32(image.data() + 80, nodeArea);
        put32(image.data() + 84, stringPool);
        if (deflate) {
            // compressBound gives a worst-case size; compress lowers length to the bytes it
            // actually wrote, and the resize keeps just those.
            uLongf length = compressBound(body.size());
            std::vector<uint8_t> packed(length);
            compress(packed.data(), &length, body.data(), body.size());
            packed.resize(length);
            put32(image.data() + 68, static_cast<uint32_t>(length));
            image.insert(image.end(), packed.begin(), packed.end());
        } else {
            image.insert(image.end(), body.begin(), body.end());
        }
        return image;
    }

private:
    struct Object {
        uint32_t name;
        uint32_t attributeList;
    };

    // Little-endian: 0x01020304 is written as 04 03 02 01.
    static void put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }

    // Every call appends, even for a repeated string, and returns the start offset; an empty
    // string costs one NUL byte.
    uint32_t text(const std::string& s) {
        const uint32_t at = static_cast<uint32_t>(_strings.size());
        _strings.insert(_strings.end(), s.begin(), s.end());
        _strings.push_back(0);
        return at;
    }

    static int typeOf(const rapidjson::Value& v) {
        if (v.IsNull()) return 0;
        if (v.IsFalse()) return 1;
        if (v.IsTrue()) return 2;
        if (v.IsObject()) return 3;
        if (v.IsArray()) return 4;
        if (v.IsString()) return 5;
        return 6;
    }

    // Booleans are tested before integers. Integers print exactly and other numbers use %g, so 2.5
    // gives "2.5" and 1e20 gives "1e+20"; objects and arrays give an empty string.
    static std::string textOf(const rapidjson::Value& v) {
        if (v.IsString()) return v.GetString();
        if (v.IsBool()) return v.GetBool() ? "1" : "0";
        if (v.IsInt()) return std::to_string(v.GetInt());
        if (v.IsNumber()) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", v.GetDouble());
            return buffer;
        }
        return v.IsNull() ? "null" : "";
    }

    // Object and attribute are stored as little-endian 16-bit values, so -1 becomes FF FF; the
    // count goes in byte 4, and bytes 5 to 7 keep the zeros allocate left.
    void setNode(size_t index, int16_t object, int16_t attribute, uint8_t count, uint32_t value, uint32_t child) {
        // The pointer is taken here, after any allocate in the caller, because resizing _nodes may
        // move its storage.
        uint8_t* n = &_nodes[index * 16];
        n[0] = static_cast<uint8_t>(object);
        n[1] = static_cast<uint8_t>(static_cast<uint16_t>(object) >> 8);
        n[2] = static_cast<uint8_t>(attribute);
        n[3] = static_cast<uint8_t>(static_cast<uint16_t>(attribute) >> 8);
        n[4] = count;
        put32(n + 8, value);
        put32(n + 12, child);
    }

    // Returns the index of the first of count zeroed slots; callers store first * 16 as the
    // children's byte offset.
    size_t allocate(size_t count) {
        const size_t first = _nodes.size() / 16;
        _nodes.resize(_nodes.size() + count * 16);
        return first;
    }

    // The object's own descriptor and its member list, for its members.
    int16_t describe(const rapidjson::Value& object) {
        // Descriptors are numbered in the order objects are met; the name is always the empty
        // string, and the attribute list points at this object's first attribute.
        const int16_t index = static_cast<int16_t>(_objects.size());
        _objects.push_back({text(""), static_cast<uint32_t>(_attributes.size())});
        for (auto& m : object.GetObject()) {
            uint8_t a[8] = {};
            const int type = typeOf(m.value);
            // The tag is 'N' plus the type: null 'N', false 'O', true 'P', object 'Q', array 'R',
            // string 'S', number 'T'.
            a[0] = static_cast<uint8_t>(type == 1 || type == 2 ? (type == 1 ? 'O' : 'P') : 'N' + type);
            put32(a + 4, text(m.name.GetString()));
            _attributes.insert(_attributes.end(), a, a + 8);
        }
        return index;
    }

    // Node `index` holds `value`; as a member, (`parentObject`, `member`)
    // name its attribute descriptor; as an array element `parentObject` is -1.
    void emit(const rapidjson::Value& value, size_t index, int16_t parentObject, int16_t member) {
        // Only primitive array elements arrive with parentObject -1 and member 0; roots and
        // container elements come with -1, -1.
        const bool element = parentObject < 0 && member >= 0;
        if (value.IsObject()) {
            const int16_t own = describe(value);
            // Children are allocated before recursing, so a container's children are consecutive
            // and grandchildren follow them. For {"a":true}, node 0 gets descriptor 0, attribute
            // -1, count 1 and child 16; node 1 gets descriptor 0, attribute 0 and value "1".
            const size_t first = allocate(value.MemberCount());
            // A member names its parent's descriptor and member index, while a root or array
            // element names its own descriptor with attribute -1; the count is kept in one byte.
            if (parentObject >= 0) setNode(index, parentObject, member, static_cast<uint8_t>(value.MemberCount()), text(""),
                                           static_cast<uint32_t>(first * 16));
            else setNode(index, own, -1, static_cast<uint8_t>(value.MemberCount()), text(""), static_cast<uint32_t>(first * 16));
            int16_t i = 0;
            for (auto& m : value.GetObject()) emit(m.value, first + i, own, i), ++i;
            return;
        }
        if (value.IsArray()) {
            const size_t first = allocate(value.Size());
            if (parentObject >= 0) setNode(index, parentObject, member, static_cast<uint8_t>(value.Size()), text(""),
                                           static_cast<uint32_t>(first * 16));
            else setNode(index, -1, -1, static_cast<uint8_t>(value.Size()), text(""), static_cast<uint32_t>(first * 16));
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
                const rapidjson::Value& e = value[i];
                if (e.IsObject() || e.IsArray()) emit(e, first + i, -1, -1);
                else emit(e, first + i, -1, 0);
            }
            return;
        }
        if (element) {
            // A primitive element keeps its type tag in the count byte and an empty string's
            // offset as its child; [1,"x"] gives count 6 with value "1" and count 5 with value
            // "x".
            setNode(index, -1, 0, static_cast<uint8_t>(typeOf(value)), text(textOf(value)), text(""));
        } else {
            setNode(index, parentObject, member, 0, text(textOf(value)), 0);
        }
    }

    std::vector<Object> _objects;
    std::vector<uint8_t> _attributes;
    std::vector<uint8_t> _nodes;
    std::vector<uint8_t> _strings;
};

}  // namespace

std::vector<uint8_t> binaryJsonImage(const std::string& jsonText, bool deflate) {
    rapidjson::Document document;
    document.Parse(jsonText.c_str());
    // Parse errors throw std::invalid_argument quoting the whole text.
    if (document.HasParseError()) throw std::invalid_argument("not JSON: " + jsonText);
    return Writer().write(document, deflate);
}

// The caller must keep at + 4 within the vector, because operator[] checks nothing.
uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void writeLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace test
}  // namespace tessel
