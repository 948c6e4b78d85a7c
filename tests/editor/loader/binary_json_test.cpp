// The older binary tree: node types, keys and values, and images that lie
// about their sizes, offsets, counts or nesting.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "binary_json_writer.h"
#include "tessel/editor/animation/shared/binary_json.h"

namespace tessel {
namespace {

using studio::BinaryJsonDocument;
using studio::BinaryJsonNode;
using test::binaryJsonImage;

// Covers each node type: a string, a number, both booleans, null, and the string "null". It also
// has a list holding a number, a string, an object and an empty list, plus a nested object.
const char* kSample = R"({"name":"root","count":12,"on":true,"off":false,"none":null,"word":"null",
  "list":[1,"two",{"k":"v"},[]],"inner":{"a":"b"}})";

// Touches every node the way readers do.
void walk(BinaryJsonDocument& document, BinaryJsonNode node, int& visited) {
    // Calls every accessor on each node. Recursion depth follows the nesting, which parse keeps
    // within kMaxDepth.
    ++visited;
    node.getType(&document);
    node.getName(&document);
    node.getValue(&document);
    const int count = node.getChildNum(&document);
    for (int i = 0; i < count; ++i) walk(document, node.getChild(&document, i), visited);
}

TEST(BinaryJsonTest, NodesGiveTypesKeysValuesAndChildrenPlainOrDeflated) {
    // Each check runs on the plain image and on its deflated form.
    for (bool deflate : {false, true}) {
        const std::vector<uint8_t> image = binaryJsonImage(kSample, deflate);
        BinaryJsonDocument document;
        ASSERT_TRUE(document.parse(image.data(), image.size()));
        BinaryJsonNode root = document.getRoot();
        EXPECT_EQ(root.getType(&document), BinaryJsonNode::kObject);
        ASSERT_EQ(root.getChildNum(&document), 8);

        struct Expected {
            const char* key;
            int type;
            const char* value;
            int children;
        };
        // Values come back as text. true reads "1", false reads "0", null reads "null", and
        // containers and the string "null" read empty.
        const Expected expected[] = {{"name", 5, "root", 0}, {"count", 6, "12", 0}, {"on", 2, "1", 0},
                                     {"off", 1, "0", 0},     {"none", 0, "null", 0}, {"word", 5, "", 0},
                                     {"list", 4, "", 4},     {"inner", 3, "", 1}};
        for (int i = 0; i < 8; ++i) {
            BinaryJsonNode member = root.getChild(&document, i);
            EXPECT_STREQ(member.getName(&document), expected[i].key);
            EXPECT_EQ(member.getType(&document), expected[i].type) << expected[i].key;
            EXPECT_STREQ(member.getValue(&document), expected[i].value) << expected[i].key;
            EXPECT_EQ(member.getChildNum(&document), expected[i].children) << expected[i].key;
        }
        BinaryJsonNode list = root.findMember(&document, "list");
        EXPECT_EQ(list.getChild(&document, 0).getType(&document), BinaryJsonNode::kNumber);
        EXPECT_STREQ(list.getChild(&document, 1).getValue(&document), "two");
        BinaryJsonNode object = list.getChild(&document, 2);
        EXPECT_EQ(object.getType(&document), BinaryJsonNode::kObject);
        EXPECT_STREQ(object.getChildren(&document).getName(&document), "k");
        EXPECT_STREQ(object.getChildren(&document).getValue(&document), "v");
        EXPECT_EQ(list.getChild(&document, 3).getType(&document), BinaryJsonNode::kArray);
        EXPECT_EQ(list.getChild(&document, 3).getChildNum(&document), 0);
        EXPECT_STREQ(root.findMember(&document, "inner").findMember(&document, "a").getValue(&document), "b");
        // Past the last child there is nothing.
        EXPECT_FALSE(root.getChild(&document, 8).isValid());
        // A negative index gives no child either, and an invalid node reports a child count of 0.
        EXPECT_FALSE(root.getChild(&document, -1).isValid());
        EXPECT_EQ(root.getChild(&document, 8).getChildNum(&document), 0);
    }
}

TEST(BinaryJsonTest, NullStringReadsEmptyOnEveryLaterRead) {
    const std::vector<uint8_t> image = binaryJsonImage(R"({"word":"null"})");
    BinaryJsonDocument document;
    ASSERT_TRUE(document.parse(image.data(), image.size()));
    BinaryJsonNode word = document.getRoot().getChildren(&document);
    EXPECT_STREQ(word.getValue(&document), "");
    EXPECT_STREQ(word.getValue(&document), "");
    // The caller's image is not written to.
    EXPECT_EQ(image, binaryJsonImage(R"({"word":"null"})"));
}

TEST(BinaryJsonTest, BooleansAreFalseOnlyForTheTextZero) {
    // A string attribute turned into a 'true' attribute keeps its text.
    for (const char* text : {"false", "0", "", "1"}) {
        std::vector<uint8_t> image = binaryJsonImage(std::string(R"({"flag":")") + text + "\"}");
        // The word at byte 76 is the attribute area's offset past the 88-byte header, which gives
        // the index written below.
        const uint32_t attributes = test::readLe32(image, 76);
        image[88 + attributes] = 'P';
        BinaryJsonDocument document;
        ASSERT_TRUE(document.parse(image.data(), image.size()));
        // Only "0" reads false; "false", the empty text and "1" all read true.
        const int expected = std::string(text) == "0" ? BinaryJsonNode::kFalse : BinaryJsonNode::kTrue;
        EXPECT_EQ(document.getRoot().getChildren(&document).getType(&document), expected) << text;
    }
}

TEST(BinaryJsonTest, SecondParseKeepsTheFirstBody) {
    const std::vector<uint8_t> first = binaryJsonImage(R"({"a":"first"})", true);
    const std::vector<uint8_t> second = binaryJsonImage(R"({"a":"second"})");
    BinaryJsonDocument document;
    ASSERT_TRUE(document.parse(first.data(), first.size()));
    // The second parse reports success but leaves the first, deflated body in place, so "first" is
    // still read.
    EXPECT_TRUE(document.parse(second.data(), second.size()));
    EXPECT_STREQ(document.getRoot().getChildren(&document).getValue(&document), "first");
}

TEST(BinaryJsonTest, ImagesThatLieAreRefused) {
    const std::vector<uint8_t> good = binaryJsonImage(kSample);
    const std::vector<uint8_t> packed = binaryJsonImage(kSample, true);
    // Offsets below are relative to the node area at 88 + nodeArea. The root's child count is at
    // byte 4 and its children's offset at byte 12.
    const uint32_t nodeArea = test::readLe32(good, test::kNodeAreaAt);
    struct Case {
        const char* what;
        std::vector<uint8_t> base;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    };
    // Each case damages one field of a valid image. The damage includes sizes or offsets reaching
    // past the end, a children offset of 0 that points back at the root, and declared sizes the
    // deflated stream can't meet. The last case flips two bytes in the stream just past the
    // header.
    const Case cases[] = {
        {"shorter than the header", good, [](std::vector<uint8_t>& b) { b.resize(87); }},
        {"node area past the end", good, [](std::vector<uint8_t>& b) { test::writeLe32(b, test::kNodeAreaAt, 0xFFFFFFF0u); }},
        {"root count past the end", good, [&](std::vector<uint8_t>& b) { b[88 + nodeArea + 4] = 255; }},
        {"children far away", good, [&](std::vector<uint8_t>& b) { test::writeLe32(b, 88 + nodeArea + 12, 0x7FFFFFF0u); }},
        {"root is its own child", good, [&](std::vector<uint8_t>& b) { test::writeLe32(b, 88 + nodeArea + 12, 0); }},
        {"truncated body", good, [&](std::vector<uint8_t>& b) { b.resize(88 + nodeArea + 8); }},
        {"compressed size past the end", packed,
         [](std::vector<uint8_t>& b) { test::writeLe32(b, test::kCompressedSizeAt, 1u << 30); }},
        {"inflated size beyond any stream", packed,
         [](std::vector<uint8_t>& b) { test::writeLe32(b, test::kInflatedSizeAt, 0xFFFFFFFFu); }},
        {"inflated size larger than the stream", packed,
         [](std::vector<uint8_t>& b) { test::writeLe32(b, test::kInflatedSizeAt, test::readLe32(b, 64) + 1); }},
        {"broken stream", packed, [](std::vector<uint8_t>& b) { b[90] ^= 0xFF, b[95] ^= 0xFF; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = c.base;
        c.corrupt(image);
        BinaryJsonDocument document;
        // A refused document must also give an invalid root with no children, so readers that skip
        // the result still find nothing.
        EXPECT_FALSE(document.parse(image.data(), image.size())) << c.what;
        EXPECT_FALSE(document.getRoot().isValid()) << c.what;
        EXPECT_EQ(document.getRoot().getChildNum(&document), 0) << c.what;
    }
    // Two members sharing one list of children: walks would grow with every
    // level of sharing, so the image is refused.
    std::vector<uint8_t> shared = binaryJsonImage(R"({"a":{"x":1},"b":{"y":2}})");
    // Members sit 16 bytes apart after the root, so "a" is at area + 16 and "b" at area + 32.
    // Copying a's children offset into b makes both point at one list.
    const uint32_t area = 88 + test::readLe32(shared, test::kNodeAreaAt);
    test::writeLe32(shared, area + 32 + 12, test::readLe32(shared, area + 16 + 12));
    BinaryJsonDocument sharedDocument;
    EXPECT_FALSE(sharedDocument.parse(shared.data(), shared.size()));

    BinaryJsonDocument nothing;
    // Having no buffer at all is refused as well.
    EXPECT_FALSE(nothing.parse(nullptr, 0));
}

TEST(BinaryJsonTest, NestingIsLimited) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // kMaxDepth + 1 nested lists under "a" are refused and kMaxDepth - 1 are accepted, so the
    // limit falls between them.
    const std::vector<uint8_t> deep = binaryJsonImage("{\"a\":" + nested(BinaryJsonDocument::kMaxDepth + 1) + "}");
    const std::vector<uint8_t> fine = binaryJsonImage("{\"a\":" + nested(BinaryJsonDocument::kMaxDepth - 1) + "}");
    BinaryJsonDocument deepDocument, fineDocument;
    EXPECT_FALSE(deepDocument.parse(deep.data(), deep.size()));
    EXPECT_TRUE(fineDocument.parse(fine.data(), fine.size()));
}

TEST(BinaryJsonTest, RandomDamageNeverReadsOutsideTheImage) {
    const std::vector<uint8_t> good = binaryJsonImage(kSample);
    // A fixed seed makes the 3000 rounds identical on every run.
    std::mt19937 random(7);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> image = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            // One to four bytes from offset 64 onward get random values, and the first 64 bytes
            // are left intact.
            image[64 + random() % (image.size() - 64)] = static_cast<uint8_t>(random());
        }
        BinaryJsonDocument document;
        // Refused images are skipped; only accepted ones are walked.
        if (!document.parse(image.data(), image.size())) continue;
        ++accepted;
        int visited = 0;
        walk(document, document.getRoot(), visited);
        // No node is reached twice, so a walk never outgrows the node area.
        EXPECT_LE(visited, static_cast<int>(image.size() / BinaryJsonDocument::kNodeSize));
    }
    // At least one damaged image must parse, so that the walk is actually exercised.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace tessel
