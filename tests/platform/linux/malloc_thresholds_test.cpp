#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif
#else
constexpr bool kSanitizerAllocator = false;
#endif

// The platform layer raises the allocator's thresholds when the program
// starts: a frame-sized block is served from the heap, not mapped, and
// freeing it keeps the pages for the next frame.
TEST(MallocThresholdsTest, LargeBlocksStayInTheHeap) {
    if (kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator ignores the thresholds";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.")) GTEST_SKIP() << "the environment sets the thresholds";

    const struct mallinfo2 before = mallinfo2();
    const size_t size = 8u * 1024 * 1024;
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    const struct mallinfo2 during = mallinfo2();
    EXPECT_EQ(during.hblkhd, before.hblkhd) << "an 8 MB block was mapped on its own";
    std::free(block);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.arena, during.arena) << "the freed block went back to the system";
}

}  // namespace
