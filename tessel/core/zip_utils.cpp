#include "tessel/core/zip_utils.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "tessel/core/log.h"

namespace tessel {
namespace {

std::atomic<ssize_t> gMaxInflatedLength{ZipUtils::kDefaultMaxInflatedLength};

// Deflate cannot expand data by more than this factor, so a TSZ header that
// claims more than this many bytes per compressed byte is lying.
constexpr ssize_t kMaxDeflateRatio = 1032;

constexpr ssize_t kTSZHeaderLength = 16;
constexpr size_t kKeyStreamWords = 1024;
constexpr size_t kFullyEncipheredWords = 512;
constexpr size_t kSparseStride = 64;

// The enciphered TSZ variant: a key stream made once from the key by
// enciphering a zero block, reused for every buffer until the key changes.
struct TSZCipher {
    static constexpr std::array<uint32_t, 4> kDefaultKey{0x6c1b3f5aU, 0xd2e8a047U, 0x39c57b1eU,
                                                         0x8f40d6a3U};
    std::mutex mutex;
    std::array<uint32_t, 4> key = kDefaultKey;
    std::array<uint32_t, kKeyStreamWords> stream{};
    bool streamReady = false;

    // XXTEA (corrected Block TEA) encryption of the whole block in place.
    static void encipherBlock(uint32_t* v, size_t n, const std::array<uint32_t, 4>& k) {
        constexpr uint32_t kDelta = 0x9E3779B9U;
        unsigned rounds = 6 + 52 / static_cast<unsigned>(n);
        uint32_t sum = 0;
        uint32_t z = v[n - 1];
        uint32_t y = 0;
        auto mx = [&](size_t p, uint32_t e) {
            return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
        };
        do {
            sum += kDelta;
            uint32_t e = (sum >> 2) & 3;
            size_t p = 0;
            for (; p < n - 1; ++p) {
                y = v[p + 1];
                z = v[p] += mx(p, e);
            }
            y = v[0];
            z = v[n - 1] += mx(p, e);
        } while (--rounds);
    }

    void prepareStream() {
        if (streamReady) return;
        stream.fill(0);
        encipherBlock(stream.data(), stream.size(), key);
        streamReady = true;
    }

    // XORs the words from offset 12 on: all of the first 512, then every 64th.
    void decipher(unsigned char* buffer, ssize_t length) {
        std::lock_guard<std::mutex> lock(mutex);
        prepareStream();
        const size_t words = static_cast<size_t>(length - 12) / 4;
        unsigned char* base = buffer + 12;
        size_t keyIndex = 0;
        auto xorWord = [&](size_t word) {
            unsigned char* p = base + word * 4;
            uint32_t w = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            w ^= stream[keyIndex];
            keyIndex = (keyIndex + 1) % kKeyStreamWords;
            p[0] = static_cast<unsigned char>(w);
            p[1] = static_cast<unsigned char>(w >> 8);
            p[2] = static_cast<unsigned char>(w >> 16);
            p[3] = static_cast<unsigned char>(w >> 24);
        };
        const size_t dense = std::min(words, kFullyEncipheredWords);
        for (size_t i = 0; i < dense; ++i) xorWord(i);
        for (size_t i = kFullyEncipheredWords; i < words; i += kSparseStride) xorWord(i);
    }
};

TSZCipher& cipher() {
    static TSZCipher instance;
    return instance;
}

uint16_t readBigEndian16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t readBigEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

}  // namespace

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    if (!out) return 0;
    *out = nullptr;
    if (!in || inLength <= 0 || static_cast<uint64_t>(inLength) > UINT_MAX) return 0;

    const ssize_t limit = getMaxInflatedLength();
    // One byte past the limit tells a stream that ends exactly at the limit
    // from one that goes on.
    const ssize_t ceiling = limit + 1;
    // The hint may come from a file (a map's size): keep it within bounds.
    ssize_t capacity = std::clamp<ssize_t>(outLengthHint, 1, ceiling);
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!buffer) return 0;

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(std::min<ssize_t>(capacity, UINT_MAX));
    // 15 + 32: accept both the zlib and the gzip header.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        std::free(buffer);
        return 0;
    }

    bool ok = false;
    bool tooLarge = false;
    for (;;) {
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            ok = true;
            break;
        }
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
            status == Z_STREAM_ERROR) {
            break;
        }
        // Output space left means inflate ran out of input before the end
        // marker: a truncated stream, which more room cannot help.
        if (stream.avail_out != 0) break;
        if (capacity >= ceiling) {
            tooLarge = true;
            break;
        }
        const ssize_t grown = std::min<ssize_t>(capacity * 2, ceiling);
        auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, static_cast<size_t>(grown)));
        if (!bigger) break;
        buffer = bigger;
        stream.next_out = buffer + capacity;
        stream.avail_out = static_cast<uInt>(std::min<ssize_t>(grown - capacity, UINT_MAX));
        capacity = grown;
    }
    // Counted from the pointer: avail_out may have been capped at 4 GiB.
    const ssize_t produced = static_cast<ssize_t>(stream.next_out - buffer);
    if (ok && produced > limit) {
        ok = false;
        tooLarge = true;
    }
    if (inflateEnd(&stream) != Z_OK) ok = false;
    if (tooLarge) log("ZipUtils: inflated data exceed the limit of %zd bytes", limit);
    if (!ok) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return produced;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isTSZBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer && length >= kTSZHeaderLength && buffer[0] == 'T' && buffer[1] == 'S' &&
           buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

int ZipUtils::inflateTSZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out) {
    if (!out) return -1;
    *out = nullptr;
    if (!isTSZBuffer(buffer, length)) return -1;

    const uint16_t compression = readBigEndian16(buffer + 4);
    const uint16_t version = readBigEndian16(buffer + 6);
    const bool enciphered = buffer[3] == 'p';
    if (compression != 0 || (enciphered ? version != 0 : version > 2)) return -1;
    if (enciphered) cipher().decipher(buffer, length);

    const uint32_t stated = readBigEndian32(buffer + 12);
    const ssize_t compressed = length - kTSZHeaderLength;
    if (static_cast<ssize_t>(stated) > getMaxInflatedLength() || stated > INT_MAX ||
        static_cast<ssize_t>(stated) > compressed * kMaxDeflateRatio) {
        log("ZipUtils: TSZ data state an implausible length");
        return -1;
    }
    // One spare byte so that an empty payload still gets a buffer.
    auto* result = static_cast<unsigned char*>(std::malloc(std::max<size_t>(stated, 1)));
    if (!result) return -1;
    uLongf produced = stated;
    if (uncompress(result, &produced, buffer + kTSZHeaderLength, static_cast<uLong>(compressed)) != Z_OK) {
        log("ZipUtils: TSZ data are corrupt");
        std::free(result);
        return -1;
    }
    // A stream shorter than stated still succeeds; its tail must not leak
    // whatever the allocator left there.
    if (produced < stated) std::memset(result + produced, 0, stated - produced);
    *out = result;
    return static_cast<int>(stated);
}

void ZipUtils::setMaxInflatedLength(ssize_t maxLength) {
    // Leaves room for the doubling arithmetic above the limit.
    constexpr ssize_t kLargest = std::numeric_limits<ssize_t>::max() / 4;
    gMaxInflatedLength.store(maxLength >= 1 ? std::min(maxLength, kLargest) : kDefaultMaxInflatedLength);
}

ssize_t ZipUtils::getMaxInflatedLength() { return gMaxInflatedLength.load(); }

void ZipUtils::setTSZEncryptionKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) {
    TSZCipher& c = cipher();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.key = {k0, k1, k2, k3};
    c.streamReady = false;
}

void ZipUtils::resetTSZEncryptionKey() {
    TSZCipher& c = cipher();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.key = TSZCipher::kDefaultKey;
    c.streamReady = false;
}

}  // namespace tessel
