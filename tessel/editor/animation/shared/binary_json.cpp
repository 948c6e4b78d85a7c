/*
 * Reads the binary image of a JSON tree. parse copies or inflates the body behind the header,
 * checks that the areas and every child list lie inside it, and keeps only the body and the area
 * offsets. A node holds just its body offset, and each node method decodes the node's 16 bytes
 * again through readNode. Member types and keys come from the object and attribute descriptors
 * reached through the node's two 16-bit indices. Every read goes through readBytes or poolString,
 * which refuse offsets outside the body, and getValue is the only reader that writes.
 */
#include "tessel/editor/animation/shared/binary_json.h"

#include <cstring>
#include <unordered_set>
#include <utility>

#include <zlib.h>

#include "tessel/core/log.h"

namespace studio {

namespace {

// zlib cannot inflate more than about 1032 bytes per input byte; a stated
// size beyond that is a lie worth refusing before allocating it.
constexpr uint64_t kMaxInflateRatio = 1032;

// Little-endian reads, independent of the host byte order.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The value is sign-extended, so a stored 0xFFFF reads as -1, the value RawNode uses for a missing
// object or attribute index.
int16_t le16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

// The 16 bytes of a node as its fields.
struct RawNode {
    // Index of the object descriptor; negative for arrays and array elements.
    int16_t object = -1;
    // Index into that object's attribute list; negative for an object or array node itself.
    int16_t attribute = -1;
    // The child count for objects and arrays, or the value type of an array element.
    uint8_t count = 0;
    // String-pool offset of the value text, which for an object or array is also where getName
    // looks first.
    uint32_t value = 0;
    // Node-area offset of the first child; for an array element, the pool offset of its name.
    uint32_t child = 0;
};

// Bytes 5 to 7 are not read. The all-ones offset of a null node fails here, so every method reads
// a null node as empty.
bool readNode(const BinaryJsonDocument* document, uint32_t offset, RawNode& node) {
    uint8_t bytes[BinaryJsonDocument::kNodeSize];
    if (!document || offset == 0xFFFFFFFFu || !document->readBytes(offset, bytes, sizeof bytes)) return false;
    node.object = le16(bytes);
    node.attribute = le16(bytes + 2);
    node.count = bytes[4];
    node.value = le32(bytes + 8);
    node.child = le32(bytes + 12);
    return true;
}

// Object descriptor `index`: its name and the offset of its attribute list.
bool readObject(const BinaryJsonDocument* document, int16_t index, uint32_t& name, uint32_t& attributes) {
    // Object descriptors are 12 bytes each, counted from the start of the body; their first 4
    // bytes are not read.
    uint8_t bytes[12];
    if (index < 0 || !document->readBytes(static_cast<uint64_t>(index) * 12, bytes, sizeof bytes)) return false;
    name = le32(bytes + 4);
    attributes = le32(bytes + 8);
    return true;
}

// Attribute descriptor of a member node: its type character and its key.
bool readAttribute(const BinaryJsonDocument* document, const RawNode& node, char& type, uint32_t& key) {
    uint32_t name = 0, list = 0;
    if (node.attribute < 0 || !readObject(document, node.object, name, list)) return false;
    uint8_t bytes[8];
    // The descriptor sits at the attribute area, plus the object's list offset, plus 8 bytes per
    // attribute index, summed in 64 bits so that no part can wrap.
    const uint64_t at = static_cast<uint64_t>(document->attributeAreaOffset()) + list +
                        static_cast<uint64_t>(node.attribute) * 8;
    if (!document->readBytes(at, bytes, sizeof bytes)) return false;
    type = static_cast<char>(bytes[0]);
    key = le32(bytes + 4);
    return true;
}

// Only the text "0" is false; any other text, an empty one included, is true, whatever the stored
// flag said.
int booleanType(const char* text) { return std::strcmp(text, "0") == 0 ? BinaryJsonNode::kFalse : BinaryJsonNode::kTrue; }

// A member's type is its attribute's type character counted from 'N', so 'S' gives 5 (kString) and
// 'T' gives 6 (kNumber). An array element keeps its type number in the count byte, and any number
// above kNumber reads as null.
int typeOf(const BinaryJsonDocument* document, const RawNode& node) {
    if (node.object >= 0) {
        if (node.attribute < 0) return BinaryJsonNode::kObject;
        char c = 0;
        uint32_t key = 0;
        if (!readAttribute(document, node, c, key)) return BinaryJsonNode::kNull;
        if (c == 'O' || c == 'P') return booleanType(document->poolString(node.value));
        // Characters outside 'N' to 'T' name no type.
        return c >= 'N' && c <= 'T' ? c - 'N' : BinaryJsonNode::kNull;
    }
    if (node.attribute < 0) return BinaryJsonNode::kArray;
    const int type = node.count;
    if (type == BinaryJsonNode::kFalse || type == BinaryJsonNode::kTrue) {
        return booleanType(document->poolString(node.value));
    }
    return type <= BinaryJsonNode::kNumber ? type : BinaryJsonNode::kNull;
}

// Byte 4 counts children only for objects and arrays that are not array
// elements (an element keeps its own type there).
int childCountOf(const BinaryJsonDocument* document, const RawNode& node) {
    if (node.object < 0 && node.attribute >= 0) return 0;
    const int type = typeOf(document, node);
    return type == BinaryJsonNode::kObject || type == BinaryJsonNode::kArray ? node.count : 0;
}

}  // namespace

// A node whose bytes cannot be read is null.
int BinaryJsonNode::getType(const BinaryJsonDocument* document) const {
    RawNode node;
    return readNode(document, _offset, node) ? typeOf(document, node) : kNull;
}

const char* BinaryJsonNode::getValue(BinaryJsonDocument* document) const {
    RawNode node;
    // Every failure gives an empty string rather than null.
    if (!readNode(document, _offset, node)) return "";
    char* text = document->mutablePoolString(node.value);
    if (!text) return "";
    // A string written as null reads empty, now and on every later read.
    if (std::strcmp(text, "null") == 0 && typeOf(document, node) == kString) text[0] = '\0';
    return text;
}

// The name comes from a different field for each kind of node. A member takes the key from its
// attribute descriptor, an object its own value text or else its descriptor's name, an element the
// text at its child field, and an array its value text.
const char* BinaryJsonNode::getName(const BinaryJsonDocument* document) const {
    RawNode node;
    if (!readNode(document, _offset, node)) return "";
    if (node.object >= 0 && node.attribute >= 0) {
        char type = 0;
        uint32_t key = 0;
        return readAttribute(document, node, type, key) ? document->poolString(key) : "";
    }
    if (node.object >= 0) {
        const char* value = document->poolString(node.value);
        if (*value) return value;
        uint32_t name = 0, list = 0;
        return readObject(document, node.object, name, list) ? document->poolString(name) : "";
    }
    if (node.attribute >= 0) return document->poolString(node.child);
    return document->poolString(node.value);
}

int BinaryJsonNode::getChildNum(const BinaryJsonDocument* document) const {
    RawNode node;
    if (!readNode(document, _offset, node)) return 0;
    return childCountOf(document, node);
}

BinaryJsonNode BinaryJsonNode::getChild(const BinaryJsonDocument* document, int index) const {
    RawNode node;
    if (index < 0 || !readNode(document, _offset, node) || index >= childCountOf(document, node)) {
        return BinaryJsonNode();
    }
    // Children lie one after another, 16 bytes apart, starting at the node area plus the parent's
    // child offset. For example, child 2 of a list starting at 0x40 lies 0x60 past the node area.
    const uint64_t at = static_cast<uint64_t>(document->nodeAreaOffset()) + node.child +
                        static_cast<uint64_t>(index) * BinaryJsonDocument::kNodeSize;
    uint8_t probe[BinaryJsonDocument::kNodeSize];
    // Before a node is made from the offset, the offset must fit in 32 bits without equalling the
    // null sentinel, and all 16 bytes must lie inside the body.
    if (at >= kNone || !document->readBytes(at, probe, sizeof probe)) return BinaryJsonNode();
    return BinaryJsonNode(static_cast<uint32_t>(at));
}

// A linear scan that rereads each child's bytes. With duplicate keys the first one wins, and a
// missing key gives a null node.
BinaryJsonNode BinaryJsonNode::findMember(BinaryJsonDocument* document, const char* key) const {
    const int count = getChildNum(document);
    for (int i = 0; i < count; ++i) {
        BinaryJsonNode child = getChild(document, i);
        if (std::strcmp(child.getName(document), key) == 0) return child;
    }
    return BinaryJsonNode();
}

bool BinaryJsonDocument::readBytes(uint64_t offset, void* out, size_t size) const {
    // Written so that no sum can overflow. With a 100-byte body, offset 90 with size 16 fails
    // because 16 > 100 - 90, while offset 84 passes.
    if (offset > _bodySize || size > _bodySize - offset) return false;
    std::memcpy(out, _body.data() + offset, size);
    return true;
}

const char* BinaryJsonDocument::poolString(uint32_t offset) const {
    const uint64_t at = static_cast<uint64_t>(_stringPool) + offset;
    // The zero after the body ends every text that starts inside it.
    return at < _bodySize ? _body.data() + at : "";
}

// Points into the same buffer, so a write through it changes what every later poolString call
// returns for that offset.
char* BinaryJsonDocument::mutablePoolString(uint32_t offset) {
    const uint64_t at = static_cast<uint64_t>(_stringPool) + offset;
    return at < _bodySize ? _body.data() + at : nullptr;
}

// Drops the body and the root but leaves `_parsed` false, so a later parse call starts over.
bool BinaryJsonDocument::fail(const char* why) {
    tessel::log("BinaryJsonDocument: %s", why);
    _body.clear();
    _bodySize = 0;
    _root = BinaryJsonNode();
    return false;
}

// The header fields read are at offsets 64, 68, 76, 80 and 84: the inflated size, the compressed
// size, then the attribute-area, node-area and string-pool offsets, all relative to the body.
bool BinaryJsonDocument::parse(const uint8_t* image, size_t size) {
    if (_parsed) return true;
    if (!image || size < kHeaderSize) return fail("the image is shorter than its header");
    const uint32_t inflatedSize = le32(image + 64);
    const uint32_t compressedSize = le32(image + 68);
    _attributeArea = le32(image + 76);
    _nodeArea = le32(image + 80);
    _stringPool = le32(image + 84);
    const uint8_t* stored = image + kHeaderSize;
    const size_t storedSize = size - kHeaderSize;

    // A compressed size of 0 means the body is stored as is. Otherwise only the first
    // compressedSize bytes after the header are inflated, and any bytes beyond them are ignored.
    if (compressedSize != 0) {
        if (compressedSize > storedSize) return fail("the compressed body runs past the end of the image");
        // Checked before allocating: 100 compressed bytes allow at most 103200 inflated bytes, and
        // never more than kMaxBodySize.
        if (inflatedSize == 0 || inflatedSize > kMaxBodySize ||
            inflatedSize > static_cast<uint64_t>(compressedSize) * kMaxInflateRatio) {
            return fail("the stated size of the inflated body is impossible");
        }
        // The buffer is one byte longer than the stated size and zero-filled. avail_out excludes
        // that last byte, so it stays the terminator that poolString relies on.
        _body.assign(static_cast<size_t>(inflatedSize) + 1, '\0');
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) return fail("zlib could not start");
        stream.next_in = const_cast<Bytef*>(stored);
        stream.avail_in = compressedSize;
        stream.next_out = reinterpret_cast<Bytef*>(_body.data());
        stream.avail_out = inflatedSize;
        const int result = inflate(&stream, Z_FINISH);
        const uLong produced = stream.total_out;
        inflateEnd(&stream);
        // The stream must end exactly at the stated size; one that stops short or lacks its end
        // fails.
        if (result != Z_STREAM_END || produced != inflatedSize) {
            return fail("the body does not inflate to its stated size");
        }
        _bodySize = inflatedSize;
    } else {
        if (storedSize > kMaxBodySize) return fail("the body is too large");
        _body.assign(reinterpret_cast<const char*>(stored), reinterpret_cast<const char*>(stored) + storedSize);
        _body.push_back('\0');
        _bodySize = storedSize;
    }

    uint8_t probe[kNodeSize];
    // The root is the first node of the node area and must fit whole in the body. The other areas
    // need only start inside it, since every later read is checked again.
    if (!readBytes(_nodeArea, probe, sizeof probe)) return fail("the root node lies outside the body");
    if (_attributeArea > _bodySize || _stringPool > _bodySize) return fail("an area starts outside the body");
    _root = BinaryJsonNode(_nodeArea);
    // checkTree already reports through fail, so its false is returned as it is.
    if (!checkTree()) return false;
    _parsed = true;
    return true;
}

bool BinaryJsonDocument::checkTree() {
    // Depth-first over the whole tree with an explicit stack: every list of
    // children inside the body, no node met twice (a shared or cyclic list
    // would make walks of the tree endless or exponential), bounded depth.
    std::unordered_set<uint32_t> seen;
    std::vector<std::pair<uint32_t, int>> pending{{_root._offset, 0}};
    while (!pending.empty()) {
        const auto [offset, depth] = pending.back();
        pending.pop_back();
        // A node reached twice means a child list overlaps another or points back up the tree.
        if (!seen.insert(offset).second) return fail("a node is reached twice");
        RawNode node;
        if (!readNode(this, offset, node)) return fail("a node lies outside the body");
        // This is the same count getChild uses, so the walk checks exactly the children the node
        // methods can reach.
        const int count = childCountOf(this, node);
        if (count == 0) continue;
        // Depth is checked only for nodes with children, so a node at depth kMaxDepth is accepted
        // only as a leaf.
        if (depth >= kMaxDepth) return fail("the tree is nested too deeply");
        const uint64_t first = static_cast<uint64_t>(_nodeArea) + node.child;
        // The whole list must fit. For example, three children starting 40 bytes before the end of
        // the body fail, since they need 48.
        if (first + static_cast<uint64_t>(count) * kNodeSize > _bodySize) {
            return fail("a list of children runs past the end of the body");
        }
        for (int i = 0; i < count; ++i) {
            pending.emplace_back(static_cast<uint32_t>(first + static_cast<uint64_t>(i) * kNodeSize), depth + 1);
        }
    }
    return true;
}

}  // namespace studio
