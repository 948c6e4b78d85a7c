/*
 * Formats into a stack buffer, caps the length, ends the line with a newline, prints it to
 * standard output and passes it to the forwarder, which is read atomically.
 */
#include "tessel/core/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace tessel {

namespace {
constexpr int kLogBufferSize = 16384;
constexpr int kMaxLogLength = 16380;
std::atomic<LogForwarder> g_forwarder{nullptr};
}  // namespace

void setLogForwarder(LogForwarder forwarder) { g_forwarder.store(forwarder); }

void log(const char* format, ...) {
    char buffer[kLogBufferSize];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, kMaxLogLength + 1, format, args);
    va_end(args);
    // A formatting error leaves an empty line; the cap puts the newline at index 16380 at most and
    // the terminator at 16381, inside the 16384 bytes.
    if (written < 0) written = 0;
    if (written > kMaxLogLength) written = kMaxLogLength;
    buffer[written] = '\n';
    buffer[written + 1] = '\0';
    std::fputs(buffer, stdout);
    std::fflush(stdout);
    if (LogForwarder forward = g_forwarder.load()) forward(buffer);
}

}  // namespace tessel
