/*
 * Builds binary property lists byte by byte and checks what plist::parse makes of them and how
 * FileUtils turns them into Values. BinaryPlist lays out the objects, the offset table and the
 * 32-byte trailer with one-byte fields, and everyKind fills it with one object of each stored
 * kind. arrayOfOneSharedObject writes wider fields for the large sharing cases. The damaged-list
 * tests start each result as the string "untouched" to show that a refused parse leaves its output
 * alone. Tests that use FileUtils destroy the singleton before and after, so each starts from a
 * fresh instance and leaves none behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/platform/linux/plist.h"

namespace tessel {
namespace {

using Bytes = std::vector<unsigned char>;

// Lays out a binary property list: objects in the order added (object 0 is
// the root unless `top` says otherwise), one-byte offsets and references.
struct BinaryPlist {
    // Each entry is one encoded object, marker byte first. Its index is the number other objects
    // use to refer to it, so an object may be replaced in place, as the root is, but never
    // reordered.
    std::vector<Bytes> objects;

    // Returns the new object's index, which is its reference number in the finished list.
    size_t add(Bytes object) {
        objects.push_back(std::move(object));
        return objects.size() - 1;
    }
    // The length shares the marker's low four bits, so this serves only texts of up to 14 bytes;
    // asciiObject writes longer ones with a separate count.
    size_t ascii(const std::string& s) {
        Bytes b{static_cast<unsigned char>(0x50 | s.size())};
        b.insert(b.end(), s.begin(), s.end());
        return add(b);
    }
    // The count is passed apart from refs because a dictionary lists all its keys and then all its
    // values: one pair has count 1 but two refs. A test can also give a count that disagrees with
    // refs.
    size_t container(unsigned char kind, const std::vector<size_t>& refs, size_t count) {
        Bytes b{static_cast<unsigned char>(kind | count)};
        for (size_t r : refs) b.push_back(static_cast<unsigned char>(r));
        return add(b);
    }

    // Object offsets, the table position, the object count and top each go into a single byte, so
    // a list built here must stay under 256 bytes and 256 objects.
    Bytes build(uint64_t top = 0) const {
        Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<size_t> offsets;
        for (const Bytes& o : objects) {
            offsets.push_back(out.size());
            out.insert(out.end(), o.begin(), o.end());
        }
        const size_t table = out.size();
        for (size_t off : offsets) out.push_back(static_cast<unsigned char>(off));
        // Byte 6 is the offset width and byte 7 the reference width. The last byte of each
        // following 8-byte big-endian field holds the object count, the top object and the offset
        // table's position.
        Bytes trailer(32, 0);
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = static_cast<unsigned char>(objects.size());
        trailer[23] = static_cast<unsigned char>(top);
        trailer[31] = static_cast<unsigned char>(table);
        out.insert(out.end(), trailer.begin(), trailer.end());
        return out;
    }
};

bool parseBytes(const Bytes& b, PlistObject* root) {
    return plist::parse(reinterpret_cast<const char*>(b.data()), b.size(), root);
}

// A dictionary holding one of each kind the format stores.
Bytes everyKind() {
    BinaryPlist p;
    p.add({});  // the root, filled in below
    std::vector<size_t> keys, values;
    // Keys and values are collected apart because the root lists every key reference before any
    // value reference.
    auto entry = [&](const std::string& key, Bytes value) {
        keys.push_back(p.ascii(key));
        values.push_back(p.add(std::move(value)));
    };
    entry("int", {0x10, 5});
    entry("big", {0x13, 0, 0, 0, 1, 0, 0, 0, 5});  // 2^32 + 5
    entry("neg", {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
    entry("double", {0x23, 0x40, 0x04, 0, 0, 0, 0, 0, 0});  // 2.5
    entry("float", {0x22, 0x3F, 0, 0, 0});                // 0.5
    entry("yes", {0x09});
    entry("no", {0x08});
    entry("when", {0x33, 0, 0, 0, 0, 0, 0, 0, 0});  // 2001-01-01
    entry("blob", {0x42, 1, 2});
    entry("utf16", {0x63, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00});  // "é" and U+1F600
    const size_t one = p.add({0x10, 1});
    const size_t x = p.ascii("x");
    keys.push_back(p.ascii("list"));
    values.push_back(p.container(0xA0, {one, x}, 2));
    std::vector<size_t> refs = keys;
    refs.insert(refs.end(), values.begin(), values.end());
    // Marker 0xDF gives the pair count in the extended form, as a following one-byte integer
    // object, even though eleven pairs would fit in the marker itself.
    Bytes root{static_cast<unsigned char>(0xD0 | 0xF), 0x10, static_cast<unsigned char>(keys.size())};
    for (size_t r : refs) root.push_back(static_cast<unsigned char>(r));
    // The root keeps index 0, which is the default top object of build.
    p.objects[0] = root;
    return p.build();
}

TEST(PlistBinaryTest, ReadsEveryKind) {
    PlistObject root;
    ASSERT_TRUE(parseBytes(everyKind(), &root));
    ASSERT_EQ(root.type, PlistObject::Type::Dictionary);
    // An absent key records a failure and returns the root, so the checks below still run without
    // a dangling reference.
    auto find = [&](const std::string& key) -> const PlistObject& {
        for (const auto& [k, v] : root.dictionary) {
            if (k == key) return v;
        }
        ADD_FAILURE() << key;
        return root;
    };
    EXPECT_EQ(find("int").integer, 5);
    EXPECT_EQ(find("big").integer, (int64_t{1} << 32) + 5);
    // The eight-byte integer is read as signed two's complement, so all ones except the last bit
    // gives -2.
    EXPECT_EQ(find("neg").integer, -2);
    EXPECT_EQ(find("double").real, 2.5);
    EXPECT_FALSE(find("double").singlePrecision);
    EXPECT_EQ(find("float").real, 0.5);
    EXPECT_TRUE(find("float").singlePrecision);
    EXPECT_TRUE(find("yes").boolean);
    EXPECT_EQ(find("no").type, PlistObject::Type::Boolean);
    EXPECT_EQ(find("when").type, PlistObject::Type::Date);
    // Dates come back as ISO 8601 text in UTC, not as a number.
    EXPECT_EQ(find("when").text, "2001-01-01T00:00:00Z");
    EXPECT_EQ(find("blob").data, (Bytes{1, 2}));
    // UTF-16 is converted to UTF-8, and the surrogate pair is joined into one four-byte sequence.
    EXPECT_EQ(find("utf16").text, "\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_EQ(find("list").array.size(), 2u);
    EXPECT_EQ(find("list").array[1].text, "x");
}

TEST(PlistBinaryTest, ConvertsToValuesLikeTheXmlForm) {
    // A fresh singleton, so no state from earlier tests bears on the conversion.
    FileUtils::destroyInstance();
    FileUtils* fu = FileUtils::getInstance();
    const Bytes bytes = everyKind();
    const ValueMap m = fu->getValueMapFromData(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_EQ(m.at("big").asInt(), 5);  // cut to 32 bits
    EXPECT_EQ(m.at("double").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(m.at("float").getType(), Value::Type::FLOAT);
    EXPECT_EQ(m.at("float").asFloat(), 0.5f);
    // Dates and data have no Value form, so those entries are dropped from the map instead of
    // failing the whole map.
    EXPECT_EQ(m.count("when"), 0u);
    EXPECT_EQ(m.count("blob"), 0u);
    EXPECT_EQ(m.at("list").asValueVector().size(), 2u);
    FileUtils::destroyInstance();
}

// {"a": 1, "u": UID(3), "arr": [1, UID(2), "x"]} as Python's plistlib writes
// it in binary form (keys in insertion order).
const Bytes kListWithUids = {
    0x62, 0x70, 0x6C, 0x69, 0x73, 0x74, 0x30, 0x30, 0xD3, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x51, 0x61, 0x51, 0x75,
    0x53, 0x61, 0x72, 0x72, 0x10, 0x01, 0x80, 0x03, 0xA3, 0x04, 0x07, 0x08, 0x80, 0x02, 0x51, 0x78, 0x08, 0x0F, 0x11,
    0x13, 0x17, 0x19, 0x1B, 0x1F, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23};

TEST(PlistBinaryTest, ObjectsWithoutAValueFormAreLeftOutNotTheWholeList) {
    FileUtils::destroyInstance();
    const ValueMap m = FileUtils::getInstance()->getValueMapFromData(
        reinterpret_cast<const char*>(kListWithUids.data()), static_cast<int>(kListWithUids.size()));
    // Only the entry holding a UID is dropped, and the array loses just its UID element, keeping
    // the others in order.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.at("a").asInt(), 1);
    const ValueVector& arr = m.at("arr").asValueVector();
    ASSERT_EQ(arr.size(), 2u);
    EXPECT_EQ(arr[0].asInt(), 1);
    EXPECT_EQ(arr[1].asString(), "x");
    FileUtils::destroyInstance();

    // Each kind as a dictionary entry and as an array element beside a kept one.
    const std::vector<std::pair<const char*, Bytes>> kinds = {
        {"null", {0x00}}, {"fill", {0x0F}}, {"uid", {0x81, 0x01, 0x02}}, {"set", {0xC1, 0x03}}};
    // The root has keys k and o: the list is k's value and the kind under test is o's value. The
    // list holds that kind on both sides of the integer. Each kind, including a set whose one
    // member is a valid integer, must vanish from both places while the parse still succeeds.
    for (const auto& [what, object] : kinds) {
        BinaryPlist p;
        p.add({});  // the root dictionary, filled in below
        const size_t kept = p.ascii("k");
        const size_t odd = p.ascii("o");
        const size_t one = p.add({0x10, 1});
        const size_t skipped = p.add(object);
        const size_t list = p.container(0xA0, {skipped, one, skipped}, 3);
        p.objects[0] = {0xD2, static_cast<unsigned char>(kept), static_cast<unsigned char>(odd),
                        static_cast<unsigned char>(list), static_cast<unsigned char>(skipped)};
        PlistObject root;
        ASSERT_TRUE(parseBytes(p.build(), &root)) << what;
        ASSERT_EQ(root.dictionary.size(), 1u) << what;
        EXPECT_EQ(root.dictionary[0].first, "k") << what;
        ASSERT_EQ(root.dictionary[0].second.array.size(), 1u) << what;
        EXPECT_EQ(root.dictionary[0].second.array[0].integer, 1) << what;
    }
}

TEST(PlistBinaryTest, DamagedListsFailWithoutTouchingTheResult) {
    const Bytes good = everyKind();
    std::vector<std::pair<const char*, Bytes>> bad;
    bad.emplace_back("header only", Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'});
    bad.emplace_back("trailer cut", Bytes(good.begin(), good.end() - 1));
    {
        // The trailer is the last 32 bytes, so size-1 is its byte 31, size-9 its byte 23 and
        // size-26 its byte 6.
        Bytes b = good;
        b[b.size() - 1] = 0xF0;  // offset table past the end
        bad.emplace_back("table offset", b);
    }
    {
        Bytes b = good;
        b[b.size() - 9] = 200;  // top object beyond the count
        bad.emplace_back("top object", b);
    }
    {
        Bytes b = good;
        b[b.size() - 26] = 9;  // nine-byte offsets
        bad.emplace_back("offset size", b);
    }
    {
        BinaryPlist p;
        // With only object 0 present, reference 7 points past the object count of one.
        p.container(0xA0, {7}, 1);  // reference to a missing object
        bad.emplace_back("dangling reference", p.build());
    }
    {
        BinaryPlist p;
        // Object 0 refers to itself, and the parse must refuse it instead of following it.
        p.container(0xA0, {0}, 1);  // an array that holds itself
        bad.emplace_back("cycle", p.build());
    }
    {
        BinaryPlist p;
        p.add({0x55, 'a', 'b'});  // a string longer than the object area
        bad.emplace_back("long string", p.build());
    }
    {
        BinaryPlist p;
        const size_t key = p.add({0x10, 1});
        // The one pair's key and value both refer to the integer at index 0, and build(1) makes
        // the dictionary the top object.
        p.container(0xD0, {key, key}, 1);  // integer key
        bad.emplace_back("integer key", p.build(1));
    }
    {
        BinaryPlist p;
        p.add({0x61, 0xDC, 0x00});  // unpaired low surrogate
        bad.emplace_back("surrogate", p.build());
    }
    {
        BinaryPlist p;
        p.add({0x52, 'a', 0x00});  // NUL inside a text
        bad.emplace_back("NUL", p.build());
    }
    {
        BinaryPlist p;
        p.add({0x51, 0xE9});  // not ASCII though marked so
        bad.emplace_back("non-ASCII", p.build());
    }
    {
        // The only object is a null, so no root with a value form exists.
        BinaryPlist p;
        p.add({0x00});  // null has no form, and a list needs a root
        bad.emplace_back("null", p.build());
    }
    {
        BinaryPlist p;
        // The array at index 0 refers to index 1, the malformed object, so the parse reaches it.
        p.container(0xA0, {1}, 1);
        p.add({0x81, 0x01});  // a UID cut short
        bad.emplace_back("short UID", p.build());
    }
    {
        BinaryPlist p;
        p.container(0xA0, {1}, 1);
        p.add({0xCF, 0x10, 0xFF});  // a set with more members than the file holds
        bad.emplace_back("long set", p.build());
    }
    {
        // Each array holds the previous one twice: 2^40 objects once expanded.
        BinaryPlist p;
        p.add({0x10, 1});
        // Object i refers twice to object i-1, so the tree under object 40 doubles at each level:
        // 2^40 leaves from 41 objects of a few bytes each.
        for (size_t i = 1; i <= 40; ++i) p.container(0xA0, {i - 1, i - 1}, 2);
        bad.emplace_back("shared containers", p.build(40));
    }
    // A refused parse must return false and leave the starting string as it was.
    for (const auto& [what, bytes] : bad) {
        PlistObject root = PlistObject::makeString("untouched");
        EXPECT_FALSE(parseBytes(bytes, &root)) << what;
        EXPECT_EQ(root.text, "untouched") << what;
    }
}

// A list with two-byte offsets and references: object 0 an array of
// `count` references to object 1, `shared`.
Bytes arrayOfOneSharedObject(const Bytes& shared, size_t count) {
    // Offsets are three bytes and references two, so more than 255 references and files past 256
    // bytes can be expressed. The count after 0xAF is a two-byte integer object, and each {0x00,
    // 0x01} is a reference to object 1.
    Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    const size_t arrayOffset = out.size();
    out.insert(out.end(), {0xAF, 0x11, static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)});
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), {0x00, 0x01});
    const size_t sharedOffset = out.size();
    out.insert(out.end(), shared.begin(), shared.end());
    const size_t table = out.size();
    for (const size_t off : {arrayOffset, sharedOffset}) {
        out.insert(out.end(), {static_cast<unsigned char>(off >> 16), static_cast<unsigned char>(off >> 8),
                               static_cast<unsigned char>(off)});
    }
    Bytes trailer(32, 0);
    trailer[6] = 3;
    trailer[7] = 2;
    trailer[15] = 2;
    // The table position fills the last three bytes of the trailer's final field.
    trailer[29] = static_cast<unsigned char>(table >> 16);
    trailer[30] = static_cast<unsigned char>(table >> 8);
    trailer[31] = static_cast<unsigned char>(table);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

Bytes asciiObject(size_t length) {
    // Marker 0x5F moves the length into a following two-byte integer, so texts of up to 65535
    // bytes fit.
    Bytes b = {0x5F, 0x11, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    b.insert(b.end(), length, 'a');
    return b;
}

// Writers share equal strings, so a long one may be referenced again and
// again: the memory parsed is budgeted by the file's size, for the object
// tree and for the values made of it, while sharing as writers do passes.
TEST(PlistBinaryTest, SharedObjectsCannotExpandBeyondTheBudget) {
    // 4096 bytes times 12000 references comes to 49,152,000 bytes of text from one stored copy.
    const Bytes bomb = arrayOfOneSharedObject(asciiObject(4096), 12000);  // 16 KiB -> 49 MB of text
    PlistObject root = PlistObject::makeString("untouched");
    EXPECT_FALSE(parseBytes(bomb, &root));
    EXPECT_EQ(root.text, "untouched");
    FileUtils::destroyInstance();
    const std::string path = ::testing::TempDir() + "tessel_plist_bomb.plist";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bomb.data(), 1, bomb.size(), f);
    std::fclose(f);
    // The file route meets the same budget, and a refused file yields an empty vector.
    EXPECT_TRUE(FileUtils::getInstance()->getValueVectorFromFile(path).empty());
    std::remove(path.c_str());
    FileUtils::destroyInstance();

    // 40 bytes times 12000 references is 480,000 bytes, within the budget, so sharing on this
    // scale still parses.
    const Bytes shared = arrayOfOneSharedObject(asciiObject(40), 12000);  // a key-sized text, shared
    ASSERT_TRUE(parseBytes(shared, &root));
    ASSERT_EQ(root.array.size(), 12000u);
    EXPECT_EQ(root.array.back().text, std::string(40, 'a'));
}

}  // namespace
}  // namespace tessel
