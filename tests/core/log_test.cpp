/*
 * Checks that log prints each formatted message to stdout with a trailing newline, and hands the
 * identical line to the forwarder when one is set.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessel/core/log.h"

namespace tessel {
namespace {

std::string g_forwarded;

TEST(LogTest, LongLinesAreCutAndForwarded) {
    setLogForwarder([](const char* line) { g_forwarded = line; });
    std::string longText(20000, 'x');
    testing::internal::CaptureStdout();
    log("%s", longText.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // Cleared here because the next test expects nothing to be forwarded.
    setLogForwarder(nullptr);
    // 20000 characters go in and 16381 come out, the newline included, so an overlong message is
    // cut but still ends its line.
    EXPECT_EQ(out.size(), 16381u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(g_forwarded, out);
}

TEST(LogTest, WithoutForwarderStillWritesStdout) {
    g_forwarded.clear();
    testing::internal::CaptureStdout();
    log("hello %d", 42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello 42\n");
    EXPECT_TRUE(g_forwarded.empty());
}

}  // namespace
}  // namespace tessel
