#pragma once

#include <cstdint>
#include <sys/types.h>

namespace tessel {

// Free-standing helpers for compressed byte buffers: zlib/gzip inflation,
// gzip recognition and the TSZ container. Every buffer handed out comes from
// malloc/realloc and the caller frees it.
class ZipUtils {
public:
    ZipUtils() = delete;

    // The initial output size of inflateMemory.
    static constexpr ssize_t kDefaultInflateHint = 256 * 1024;
    // No inflated buffer grows beyond this by default: a truncated, endless or
    // hostile stream fails instead of eating all memory.
    static constexpr ssize_t kDefaultMaxInflatedLength = 256 * 1024 * 1024;

    // Inflates a zlib or gzip stream (the header kind is detected). Returns the
    // inflated length and hands the buffer out through `out` (its allocation
    // may be larger than the length); on failure returns 0 and sets `out` to
    // null. `outLengthHint` is the initial buffer size; the buffer doubles.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                         unsigned char** out, ssize_t outLengthHint);
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);
    static bool isTSZBuffer(const unsigned char* buffer, ssize_t length);

    // Unpacks a TSZ container. Returns the length stated in its header with
    // `out` holding exactly that many bytes (a stream that inflates to fewer
    // leaves the tail zeroed), or -1 with `out` null. The enciphered variant
    // is deciphered in place: the caller's bytes change.
    static int inflateTSZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out);

    // Upper bound for any single inflated buffer (hints and TSZ lengths are
    // checked against it before allocating). Values below 1 restore the default.
    static void setMaxInflatedLength(ssize_t maxLength);
    static ssize_t getMaxInflatedLength();

    // The 128-bit key of the enciphered TSZ variant. Files only open with the
    // key they were made with; the built-in default applies until replaced.
    // The key is never logged.
    static void setTSZEncryptionKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);
    // Restores the built-in key and forgets the derived key stream.
    static void resetTSZEncryptionKey();
};

}  // namespace tessel
