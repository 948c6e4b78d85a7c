/*
 * Checks the decompression helpers end to end by comparing inflated output byte for byte with a
 * fixed sample. The sample is compressed here with zlib as a zlib stream and as a gzip stream, and
 * the zlib stream is also wrapped in the 16-byte TSZ header, in its plain '!' form and its
 * enciphered 'p' form. The helpers here only build inputs. ZipUtils hands back buffers that this
 * file releases with free, which Owned does. The inflated-length limit and the TSZ key are
 * process-wide settings, so tests that change them rely on TearDown to put both back.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tessel/core/zip_utils.h"

namespace tessel {
namespace {

using Bytes = std::vector<unsigned char>;

// Releases with std::free, as encipher does for ZipUtils output, so each result buffer is freed
// when its Owned leaves scope, even when an ASSERT returns early.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Owned = std::unique_ptr<unsigned char, FreeDeleter>;

// Fills the bytes from a fixed-seed multiply-and-add sequence, so every run and every test sees
// the same data; state bits 16 and up, taken modulo 7, give values 0 to 6.
Bytes sampleData(size_t size) {
    Bytes data(size);
    uint32_t state = 12345;
    for (auto& b : data) {
        state = state * 1103515245U + 12345U;
        // Mostly small values so the data compress but are not trivial.
        b = static_cast<unsigned char>((state >> 16) % 7);
    }
    return data;
}

// windowBits 15 gives a zlib stream, 15 + 16 a gzip one.
Bytes deflateWith(const Bytes& data, int windowBits) {
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is zlib's worst-case output size for this input, plus 32 spare bytes, so a
    // single deflate call with Z_FINISH has room to end the stream and must return Z_STREAM_END.
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    // Trims to the bytes actually written, which total_out counts since deflateInit2.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Lays out the 16-byte TSZ header before the stream: 'TSZ', the variant byte, compression and
// version as big-endian 16-bit words, four zero bytes, then the stated inflated length as a
// big-endian 32-bit word at offset 12; a length of 3000 (0x00000BB8) becomes 00 00 0B B8.
Bytes tszBuffer(char variant, uint16_t compression, uint16_t version, uint32_t statedLength,
                const Bytes& zlibStream) {
    Bytes b = {'T', 'S', 'Z', static_cast<unsigned char>(variant),
               static_cast<unsigned char>(compression >> 8), static_cast<unsigned char>(compression),
               static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version),
               0, 0, 0, 0,
               static_cast<unsigned char>(statedLength >> 24), static_cast<unsigned char>(statedLength >> 16),
               static_cast<unsigned char>(statedLength >> 8), static_cast<unsigned char>(statedLength)};
    b.insert(b.end(), zlibStream.begin(), zlibStream.end());
    return b;
}

// Deciphering is an XOR with the key stream, so running the reader over the
// plain layout of a 'p' buffer yields its enciphered form.
Bytes encipher(Bytes plain) {
    unsigned char* out = nullptr;
    // The reader deciphers a 'p' buffer in place, so plain is overwritten whether or not inflation
    // then succeeds; only the rewritten bytes are kept.
    int r = ZipUtils::inflateTSZBuffer(plain.data(), static_cast<ssize_t>(plain.size()), &out);
    // On a negative result no buffer is handed back, so there is nothing to free.
    if (r >= 0) std::free(out);
    return plain;
}

// The fixture exists for its TearDown alone.
class ZipUtilsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A zero limit restores the default, as InflationStopsAtTheLimit checks, and the key goes
        // back to the default, so changes made in one test leave no trace on later ones.
        ZipUtils::setMaxInflatedLength(0);
        ZipUtils::resetTSZEncryptionKey();
    }
};

// One sample compressed two ways: inflateMemory must recognise both the zlib and the gzip header
// by itself, and the zlib stream behind a '!' header with its exact length must give the same
// bytes.
TEST_F(ZipUtilsTest, GzipZlibAndTszGiveTheSameBytes) {
    const Bytes data = sampleData(100000);
    const Bytes zlibStream = deflateWith(data, 15);
    const Bytes gzipStream = deflateWith(data, 15 + 16);

    unsigned char* raw = nullptr;
    ssize_t n = ZipUtils::inflateMemory(zlibStream.data(), static_cast<ssize_t>(zlibStream.size()), &raw);
    Owned fromZlib(raw);
    ASSERT_EQ(n, static_cast<ssize_t>(data.size()));
    EXPECT_EQ(std::memcmp(fromZlib.get(), data.data(), data.size()), 0);

    n = ZipUtils::inflateMemory(gzipStream.data(), static_cast<ssize_t>(gzipStream.size()), &raw);
    Owned fromGzip(raw);
    ASSERT_EQ(n, static_cast<ssize_t>(data.size()));
    EXPECT_EQ(std::memcmp(fromGzip.get(), data.data(), data.size()), 0);

    // Variant '!', compression 0, version 2 and the exact stated length: a header that
    // TszHeaderRules also accepts.
    Bytes tsz = tszBuffer('!', 0, 2, static_cast<uint32_t>(data.size()), zlibStream);
    int m = ZipUtils::inflateTSZBuffer(tsz.data(), static_cast<ssize_t>(tsz.size()), &raw);
    Owned fromTsz(raw);
    ASSERT_EQ(m, static_cast<int>(data.size()));
    EXPECT_EQ(std::memcmp(fromTsz.get(), data.data(), data.size()), 0);
}

// A mebibyte of output makes the buffer grow well past whatever size inflateMemory starts with,
// and the result must still be exact.
TEST_F(ZipUtilsTest, OneMegabyteThroughTheSmallHintGrowsTheBuffer) {
    const Bytes data = sampleData(1024 * 1024);
    const Bytes z = deflateWith(data, 15);
    unsigned char* raw = nullptr;
    ssize_t n = ZipUtils::inflateMemory(z.data(), static_cast<ssize_t>(z.size()), &raw);
    Owned out(raw);
    ASSERT_EQ(n, 1024 * 1024);
    EXPECT_EQ(std::memcmp(out.get(), data.data(), data.size()), 0);
    // A tiny (even zero) hint still works by doubling.
    n = ZipUtils::inflateMemoryWithHint(z.data(), static_cast<ssize_t>(z.size()), &raw, 0);
    Owned again(raw);
    EXPECT_EQ(n, 1024 * 1024);
}

// Each malformed input must give 0 and set the out pointer to null rather than leave it untouched.
TEST_F(ZipUtilsTest, BrokenStreamsFailWithoutBuffer) {
    const Bytes data = sampleData(50000);
    const Bytes z = deflateWith(data, 15);
    // Half the stream, so the end-of-stream marker is never reached.
    const Bytes truncated(z.begin(), z.begin() + static_cast<long>(z.size() / 2));
    Bytes corrupt = z;
    corrupt[0] = 0x00;  // not a zlib header
    const Bytes notCompressed = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Bytes* input : std::initializer_list<const Bytes*>{&truncated, &corrupt, &notCompressed}) {
        // A non-null sentinel, so the check below proves the call wrote nullptr.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::inflateMemory(input->data(), static_cast<ssize_t>(input->size()), &out), 0);
        EXPECT_EQ(out, nullptr);
    }
    unsigned char* out = nullptr;
    // Null input and zero length are refused the same way.
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(ZipUtils::inflateMemory(z.data(), 0, &out), 0);
}

TEST_F(ZipUtilsTest, InflationStopsAtTheLimit) {
    // 8 MB of zeros deflate to a few KB: a small bomb.
    const Bytes zeros(8 * 1024 * 1024, 0);
    const Bytes z = deflateWith(zeros, 15);
    // With a 1 MiB limit the 8 MiB of zeros cannot fit, so inflation gives 0 and no buffer.
    ZipUtils::setMaxInflatedLength(1024 * 1024);
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::inflateMemory(z.data(), static_cast<ssize_t>(z.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
    // A hint from a file beyond the limit is clamped rather than allocated.
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(z.data(), static_cast<ssize_t>(z.size()), &out,
                                              ssize_t{1} << 40),
              0);
    // Exactly at the limit is fine.
    const Bytes oneMeg(1024 * 1024, 7);
    const Bytes z2 = deflateWith(oneMeg, 15);
    // 1 MiB of output under a 1 MiB limit succeeds, so the bound is inclusive.
    ssize_t n = ZipUtils::inflateMemory(z2.data(), static_cast<ssize_t>(z2.size()), &out);
    Owned owned(out);
    EXPECT_EQ(n, 1024 * 1024);
    // Zero is not a zero-byte limit: it puts back kDefaultMaxInflatedLength.
    ZipUtils::setMaxInflatedLength(0);
    EXPECT_EQ(ZipUtils::getMaxInflatedLength(), ZipUtils::kDefaultMaxInflatedLength);
}

// Detection reads only the leading bytes: at least two, 0x1F 0x8B, for gzip, and for TSZ a full
// 16-byte header whose variant byte is accepted, '!' and 'p' here but not '?'.
TEST_F(ZipUtilsTest, Detection) {
    const unsigned char gz[] = {0x1F, 0x8B, 0x08};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));

    Bytes tsz = tszBuffer('!', 0, 0, 0, {});
    // An empty stream leaves the header alone, 16 bytes.
    EXPECT_EQ(tsz.size(), 16u);
    EXPECT_FALSE(ZipUtils::isTSZBuffer(tsz.data(), 15));
    EXPECT_TRUE(ZipUtils::isTSZBuffer(tsz.data(), 16));
    tsz[3] = 'p';
    EXPECT_TRUE(ZipUtils::isTSZBuffer(tsz.data(), 16));
    tsz[3] = '?';
    EXPECT_FALSE(ZipUtils::isTSZBuffer(tsz.data(), 16));
}

// Among these cases the plain '!' variant takes versions 0 and 2 but not 3, the enciphered 'p'
// takes only version 0, and both need compression 0; a refused header gives -1 and no buffer.
TEST_F(ZipUtilsTest, TszHeaderRules) {
    const Bytes data = sampleData(3000);
    const Bytes z = deflateWith(data, 15);
    const auto n = static_cast<uint32_t>(data.size());
    struct Case {
        char variant;
        uint16_t compression, version;
        bool ok;
    } cases[] = {
        {'!', 0, 0, true}, {'!', 0, 2, true},  {'!', 0, 3, false}, {'!', 1, 0, false},
        {'p', 0, 0, true}, {'p', 0, 1, false}, {'p', 1, 0, false},
    };
    for (const Case& c : cases) {
        Bytes b = tszBuffer(c.variant, c.compression, c.version, n, z);
        // Enciphering with the current key lets the reader decipher the buffer back to the plain
        // layout.
        if (c.variant == 'p') b = encipher(b);
        unsigned char* out = nullptr;
        int r = ZipUtils::inflateTSZBuffer(b.data(), static_cast<ssize_t>(b.size()), &out);
        Owned owned(out);
        SCOPED_TRACE(testing::Message() << c.variant << " compression " << c.compression << " version "
                                        << c.version);
        if (c.ok) {
            ASSERT_EQ(r, static_cast<int>(n));
            EXPECT_EQ(std::memcmp(out, data.data(), n), 0);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(out, nullptr);
        }
    }
}

// The stated length is the size allocated for the output, so it bounds what inflation may write
// and fixes the size of the result.
TEST_F(ZipUtilsTest, TszStatedLength) {
    const Bytes data = sampleData(3000);
    const Bytes z = deflateWith(data, 15);
    unsigned char* out = nullptr;

    // Larger than stated: zlib runs out of room.
    Bytes small = tszBuffer('!', 0, 0, 2999, z);
    // 2999 bytes for a 3000-byte stream fails, and no buffer is left behind.
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(small.data(), static_cast<ssize_t>(small.size()), &out), -1);
    EXPECT_EQ(out, nullptr);

    // Smaller than stated: succeeds with the stated length and a zeroed tail.
    Bytes large = tszBuffer('!', 0, 0, 3100, z);
    int r = ZipUtils::inflateTSZBuffer(large.data(), static_cast<ssize_t>(large.size()), &out);
    Owned owned(out);
    ASSERT_EQ(r, 3100);
    EXPECT_EQ(std::memcmp(out, data.data(), 3000), 0);
    // Bytes 3000 to 3099 lie past the inflated data and must read as zero.
    for (int i = 3000; i < 3100; ++i) ASSERT_EQ(out[i], 0) << i;

    // A length the compressed bytes cannot possibly hold is refused before allocating.
    Bytes lying = tszBuffer('!', 0, 0, 0xFFFFFFF0u, z);
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(lying.data(), static_cast<ssize_t>(lying.size()), &out), -1);
    // A bare two-byte zlib header that claims 100000 bytes is refused the same way.
    Bytes tiny = tszBuffer('!', 0, 0, 100000, {0x78, 0x9C});
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(tiny.data(), static_cast<ssize_t>(tiny.size()), &out), -1);

    // Corrupt payload.
    Bytes corrupt = tszBuffer('!', 0, 0, 3000, z);
    // Offsets 20 and 21 are bytes 4 and 5 of the zlib stream, past the 16-byte header and the
    // stream's own 2-byte header, so the deflate data itself is damaged.
    corrupt[20] ^= 0xFF;
    corrupt[21] ^= 0xFF;
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(corrupt.data(), static_cast<ssize_t>(corrupt.size()), &out), -1);

    // Shorter than a header.
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(corrupt.data(), 15, &out), -1);
}

// A zero-filled 'p' buffer exposes the key stream directly. Of the 700 words after offset 12,
// words 0 to 511 all change, and after that only every 64th does: words 512, 576 and 640.
TEST_F(ZipUtilsTest, EncipheredVariantTouchesDenseThenSparseWords) {
    constexpr size_t kWords = 700;
    Bytes plain = tszBuffer('p', 0, 0, 0, {});
    // Twelve header bytes plus 700 zero words; the stated length is word 0.
    plain.resize(12 + kWords * 4, 0);
    const Bytes enciphered = encipher(plain);
    // Header fields before the length word are left alone.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 12, enciphered.begin()));
    auto wordChanged = [&](size_t w) {
        return std::memcmp(&plain[12 + w * 4], &enciphered[12 + w * 4], 4) != 0;
    };
    for (size_t w = 0; w < kWords; ++w) {
        const bool expected = w < 512 || (w - 512) % 64 == 0;
        ASSERT_EQ(wordChanged(w), expected) << "word " << w;
    }
    // The key stream restarts for every buffer, so the same input enciphers alike.
    EXPECT_EQ(encipher(plain), enciphered);
}

// The key set by setTSZEncryptionKey is used both to encipher and to decipher, so a buffer reads
// back only under the key it was made with.
TEST_F(ZipUtilsTest, EncipheredFilesNeedTheirKey) {
    const Bytes data = sampleData(5000);
    const Bytes plain = tszBuffer('p', 0, 0, 5000, deflateWith(data, 15));
    const Bytes withDefaultKey = encipher(plain);

    ZipUtils::setTSZEncryptionKey(1, 2, 3, 4);
    const Bytes withOtherKey = encipher(plain);
    EXPECT_NE(withOtherKey, withDefaultKey);

    // inflateTSZBuffer deciphers in place, so each attempt works on a fresh copy.
    Bytes copy = withOtherKey;
    unsigned char* out = nullptr;
    int r = ZipUtils::inflateTSZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out);
    Owned owned(out);
    ASSERT_EQ(r, 5000);
    EXPECT_EQ(std::memcmp(out, data.data(), 5000), 0);

    // Under the wrong key the stated length and the stream are garbage.
    copy = withDefaultKey;
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out), -1);

    // Back on the default key, the buffer made with it reads again.
    ZipUtils::resetTSZEncryptionKey();
    copy = withDefaultKey;
    r = ZipUtils::inflateTSZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out);
    Owned again(out);
    EXPECT_EQ(r, 5000);
}

}  // namespace
}  // namespace tessel
