#include <gtest/gtest.h>

#include <cstring>

#include "model_files.h"
#include "tessel/3d/bundle_reader.h"

namespace tessel {
namespace {

TEST(BundleReaderTest, ReadCountsWholeItemsAndACutLastOne) {
    char buffer[10];
    for (int i = 0; i < 10; ++i) buffer[i] = static_cast<char>(i + 1);
    struct Case {
        const char* name;
        int64_t start;
        size_t itemSize, count, expected;
        int64_t endPosition;
    } const cases[] = {
        {"3 floats, 10 bytes left", 0, 4, 3, 3, 10},
        {"2 floats, 10 bytes left", 0, 4, 2, 2, 8},
        {"exactly what is left", 2, 4, 2, 2, 10},
        {"2 whole items, nothing cut", 2, 4, 3, 2, 10},
        {"at the end", 10, 1, 1, 0, 10},
        {"past the end", 12, 1, 1, 0, 12},
    };
    for (const auto& c : cases) {
        BundleReader reader;
        reader.init(buffer, 10);
        reader.seek(c.start, 0);
        char out[64] = {};
        EXPECT_EQ(reader.read(out, c.itemSize, c.count), c.expected) << c.name;
        EXPECT_EQ(reader.tell(), c.endPosition) << c.name;
        if (c.expected > 0) EXPECT_EQ(out[0], buffer[c.start]) << c.name;
    }
    BundleReader empty;
    char out[4];
    EXPECT_EQ(empty.read(out, 1, 1), 0u);
    EXPECT_FALSE(empty.seek(0, 0));
}

TEST(BundleReaderTest, SeekOrigins) {
    char buffer[8] = {};
    BundleReader reader;
    reader.init(buffer, 8);
    EXPECT_TRUE(reader.seek(3, 0));
    EXPECT_EQ(reader.tell(), 3);
    EXPECT_TRUE(reader.seek(2, 1));
    EXPECT_EQ(reader.tell(), 5);
    EXPECT_TRUE(reader.seek(-1, 2));
    EXPECT_EQ(reader.tell(), 7);
    EXPECT_FALSE(reader.seek(0, 3));
    EXPECT_TRUE(reader.seek(100, 0));  // no range check: the next read fails
    char out;
    EXPECT_EQ(reader.read(&out, 1, 1), 0u);
}

TEST(BundleReaderTest, ReadStringTable) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
        int64_t endPosition;
    } const cases[] = {
        {"whole", test::Bytes().str("abc").data, "abc", 7},
        {"longer than what is left", test::Bytes().u32(9).raw("abc", 3).data, "", 4},
        {"empty", test::Bytes().u32(0).raw("abc", 3).data, "", 4},
        {"cut length", std::string("\x03\x00", 2), "", 2},
    };
    for (const auto& c : cases) {
        BundleReader reader;
        reader.init(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(reader.readString(), c.expected) << c.name;
        EXPECT_EQ(reader.tell(), c.endPosition) << c.name;
    }
}

TEST(BundleReaderTest, MatrixCutByTheEndIsNotRead) {
    test::Bytes whole;
    whole.matrix();
    BundleReader reader;
    reader.init(whole.data.data(), 64);
    float m[16];
    EXPECT_TRUE(reader.readMatrix(m));
    EXPECT_EQ(m[0], 1.0f);
    reader.init(whole.data.data(), 63);
    EXPECT_FALSE(reader.readMatrix(m));
}

}  // namespace
}  // namespace tessel
