/*
 * Checks Data, a buffer of bytes: copy duplicates bytes into a block the Data holds, copy
 * construction gives each object its own block, move assignment hands the block over and leaves
 * the source null, and fastSet installs a given pointer and size directly. A Data counts as null
 * whenever its size is zero, whatever its pointer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tessel/core/data.h"

namespace tessel {
namespace {

Data makeData(const char* text) {
    Data d;
    // Copies strlen bytes, so no terminating zero is stored: "new!" gives size 4.
    d.copy(reinterpret_cast<const unsigned char*>(text), static_cast<ssize_t>(std::strlen(text)));
    return d;
}

TEST(DataTest, CopyOwnsSeparateBlock) {
    Data a = makeData("abc");
    Data b(a);
    EXPECT_NE(a.getBytes(), b.getBytes());
    b.clear();
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(std::memcmp(a.getBytes(), "abc", 3), 0);
}

TEST(DataTest, MoveAssignReleasesOldAndEmptiesSource) {
    Data target = makeData("old");
    Data source = makeData("new!");
    unsigned char* block = source.getBytes();
    target = std::move(source);
    EXPECT_EQ(target.getBytes(), block);
    EXPECT_EQ(target.getSize(), 4);
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.getBytes(), nullptr);
}

TEST(DataTest, CopyOfZeroOrNegativeSizeEmpties) {
    Data d = makeData("xyz");
    d.copy(reinterpret_cast<const unsigned char*>("q"), 0);
    EXPECT_TRUE(d.isNull());
    d = makeData("xyz");
    d.copy(reinterpret_cast<const unsigned char*>("q"), -5);
    EXPECT_EQ(d.getSize(), 0);
}

TEST(DataTest, NonNullPointerWithZeroSizeCountsAsNull) {
    Data d;
    d.fastSet(static_cast<unsigned char*>(std::malloc(4)), 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(Data::Null.isNull());
}

TEST(DataTest, CopyFromOwnBytes) {
    Data d = makeData("abcdef");
    // The source lies inside the block being replaced; the result must still be the three bytes
    // "cde".
    d.copy(d.getBytes() + 2, 3);
    ASSERT_EQ(d.getSize(), 3);
    EXPECT_EQ(std::memcmp(d.getBytes(), "cde", 3), 0);
    // The cast selects copy assignment rather than move, and assigning the object to itself must
    // leave its three bytes in place.
    d = static_cast<const Data&>(d);
    EXPECT_EQ(d.getSize(), 3);
}

TEST(DataTest, FastSetWithNegativeSizeIsEmpty) {
    Data d;
    d.fastSet(static_cast<unsigned char*>(std::malloc(4)), -1);
    EXPECT_EQ(d.getSize(), 0);
    EXPECT_TRUE(d.isNull());
}

}  // namespace
}  // namespace tessel
