#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace studio {

class BinaryJsonDocument;

// One node of the older binary tree: a JSON value with its key, its value
// text and its children. A node is a position inside its document; every
// operation takes the document and reads through its checked accessors, so a
// node of a corrupt image reads as an empty value, never outside the data.
class BinaryJsonNode {
public:
    // JSON value types, as both older formats number them.
    enum Type { kNull = 0, kFalse = 1, kTrue = 2, kObject = 3, kArray = 4, kString = 5, kNumber = 6 };

    // A node that reads as null with no children.
    BinaryJsonNode() = default;

    int getType(const BinaryJsonDocument* document) const;
    // The value text; a string whose text is "null" reads as "" from then on.
    const char* getValue(BinaryJsonDocument* document) const;
    // The member's key (or the object's name).
    const char* getName(const BinaryJsonDocument* document) const;
    // Members of an object, elements of an array; 0 for any other value.
    int getChildNum(const BinaryJsonDocument* document) const;
    // The first child; the others follow it (getChild).
    BinaryJsonNode getChildren(const BinaryJsonDocument* document) const { return getChild(document, 0); }
    // Child `index`, or a null node when there is no such child.
    BinaryJsonNode getChild(const BinaryJsonDocument* document, int index) const;
    // The first member named `key`, or a null node.
    BinaryJsonNode findMember(BinaryJsonDocument* document, const char* key) const;

    bool isValid() const { return _offset != kNone; }

private:
    friend class BinaryJsonDocument;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    explicit BinaryJsonNode(uint32_t offset) : _offset(offset) {}

    // Body offset of the node's 16 bytes.
    uint32_t _offset = kNone;
};

// The older binary image of a JSON tree: an 88-byte header and a body, stored
// as is or deflated. Parsing checks the header against the data, inflates into
// a buffer of the stated size (refusing sizes no stream of that length can
// give) and walks the whole tree once: every list of children must lie inside
// the body, nesting stops at kMaxDepth and no node may be reached twice, so a
// walk of an accepted document is bounded by the size of the file.
class BinaryJsonDocument {
public:
    static constexpr size_t kHeaderSize = 88;
    static constexpr size_t kNodeSize = 16;
    static constexpr int kMaxDepth = 64;
    // No inflated body is larger than this.
    static constexpr size_t kMaxBodySize = 64u * 1024u * 1024u;

    BinaryJsonDocument() = default;
    BinaryJsonDocument(const BinaryJsonDocument&) = delete;
    BinaryJsonDocument& operator=(const BinaryJsonDocument&) = delete;

    // Attaches a file image (the document keeps its own copy of the body). A
    // second call on an attached document changes nothing and returns true. A
    // corrupt image gives a log line and false, and leaves no root.
    bool parse(const uint8_t* image, size_t size);

    bool isParsed() const { return _parsed; }
    // The root node; a null node before a successful parse.
    BinaryJsonNode getRoot() const { return _root; }

    // Checked reads of the body, for the node operations: false (and `out`
    // untouched) when the bytes are not all inside the body.
    bool readBytes(uint64_t offset, void* out, size_t size) const;
    // The zero-terminated text at a string-pool offset, or "" outside the body.
    const char* poolString(uint32_t offset) const;
    // Writable form of poolString (null outside the body), for the "null" rewrite.
    char* mutablePoolString(uint32_t offset);
    uint32_t attributeAreaOffset() const { return _attributeArea; }
    uint32_t nodeAreaOffset() const { return _nodeArea; }

private:
    bool fail(const char* why);
    bool checkTree();

    bool _parsed = false;
    // The body with one terminating zero after it, so every text ends inside.
    std::vector<char> _body;
    size_t _bodySize = 0;
    uint32_t _attributeArea = 0;
    uint32_t _nodeArea = 0;
    uint32_t _stringPool = 0;
    BinaryJsonNode _root;
};

}  // namespace studio
