/*
 * Checks BundleReader over an in-memory buffer: how read counts items and moves the position, the
 * three seek origins, length-prefixed strings, whole matrices, and appendArray from aligned and
 * unaligned offsets. The position carries over between calls, so each case starts a fresh reader
 * with init and seek.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
    // From 0, three 4-byte items need 12 bytes but 10 remain: two whole items and 2 bytes of the
    // third, which still counts, so 3 is returned and the position stops at 10. From 2, the 8
    // bytes left hold exactly 2 items.
    for (const auto& c : cases) {
        BundleReader reader;
        reader.init(buffer, 10);
        reader.seek(c.start, 0);
        char out[64] = {};
        EXPECT_EQ(reader.read(out, c.itemSize, c.count), c.expected) << c.name;
        EXPECT_EQ(reader.tell(), c.endPosition) << c.name;
        // The first byte copied is the one at the start position.
        if (c.expected > 0) EXPECT_EQ(out[0], buffer[c.start]) << c.name;
    }
    // A reader never given a buffer reads nothing and cannot seek.
    BundleReader empty;
    char out[4];
    EXPECT_EQ(empty.read(out, 1, 1), 0u);
    EXPECT_FALSE(empty.seek(0, 0));
}

TEST(BundleReaderTest, SeekOrigins) {
    char buffer[8] = {};
    BundleReader reader;
    reader.init(buffer, 8);
    // Origins 0, 1 and 2 count from the start, the current position and the end: -1 from the end
    // of 8 bytes gives 7. Any other origin is refused.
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
    // A string is a four-byte length then its bytes, so "abc" ends at 4 + 3 = 7. A length past the
    // bytes left, or zero, gives an empty string with the position just after the length; two
    // bytes cannot hold a length, so the position ends at 2.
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
    // Sixteen floats take 16 × 4 = 64 bytes; one byte fewer fails the whole matrix.
    EXPECT_TRUE(reader.readMatrix(m));
    EXPECT_EQ(m[0], 1.0f);
    reader.init(whole.data.data(), 63);
    EXPECT_FALSE(reader.readMatrix(m));
}

TEST(BundleReaderTest, AppendArrayCopiesWholeValuesFromAnyOffset) {
    // Floats 0.5, 1.5, ... after 0 to 3 bytes of padding: aligned and
    // unaligned starts take different copies.
    for (int pad = 0; pad < 4; ++pad) {
        std::vector<float> values;
        for (int i = 0; i < 37; ++i) values.push_back(static_cast<float>(i) + 0.5f);
        std::string bytes(static_cast<size_t>(pad), 'x');
        bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * 4);
        // A buffer of floats keeps the padding the only misalignment.
        std::vector<float> storage(bytes.size() / 4 + 1);
        std::memcpy(storage.data(), bytes.data(), bytes.size());
        const char* buffer = reinterpret_cast<const char*>(storage.data());
        const int64_t length = static_cast<int64_t>(bytes.size());

        struct Case {
            size_t count;
            bool ok;
        } const cases[] = {{37, true}, {36, true}, {0, true}, {38, false}, {SIZE_MAX / 2, false}};
        for (const auto& c : cases) {
            BundleReader reader;
            reader.init(buffer, length);
            reader.seek(pad, 0);
            // The -1 already present checks that appendArray adds after existing items rather than
            // replacing them.
            std::vector<float> out{-1.0f};
            EXPECT_EQ(reader.appendArray(out, c.count), c.ok) << pad << " " << c.count;
            if (c.ok) {
                ASSERT_EQ(out.size(), c.count + 1);
                EXPECT_TRUE(std::equal(values.begin(), values.begin() + c.count, out.begin() + 1)) << pad;
                EXPECT_EQ(reader.tell(), pad + static_cast<int64_t>(c.count) * 4);
            } else {
                EXPECT_EQ(out.size(), 1u) << "nothing appended";
                EXPECT_EQ(reader.tell(), length) << "a cut array moves to the end";
            }
        }
    }
    const char odd[3] = {1, 2, 3};
    BundleReader reader;
    reader.init(odd, 3);
    // An odd start under a 16-bit value; the expected 0x0302 takes byte 2 as the low byte and byte
    // 3 as the high one.
    reader.seek(1, 0);
    std::vector<uint16_t> indices;
    EXPECT_TRUE(reader.appendArray(indices, 1));
    EXPECT_EQ(indices, std::vector<uint16_t>{0x0302});
}

}  // namespace
}  // namespace tessel
