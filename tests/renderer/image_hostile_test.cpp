// Image files that lie: damaged or cut-off data, headers claiming more than
// the file holds, and progressive JPEGs with endless scans. Each must fail,
// and fail before the decoder allocates the pixels the header claims.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_test_encoders.h"
#include "support/allocations/allocation_counter.h"
#include "tessel/renderer/image.h"

namespace tessel {
namespace {

using test::Bytes;

// Largest single allocation a decode that fails may make: far below the
// 8192 x 8192 images the doctored headers claim.
constexpr size_t kSmallAllocation = 4u << 20;

struct Outcome {
    bool decoded = false;
    size_t largestAllocation = 0;
};

Outcome decode(const Bytes& bytes) {
    Image* image = new Image();
    Outcome outcome;
    {
        test::AllocationCounter counter;
        outcome.decoded = image->initFromEncodedData(bytes.data(), static_cast<ssize_t>(bytes.size()));
        outcome.largestAllocation = counter.largest();
    }
    image->release();
    return outcome;
}

Bytes noise(size_t count, unsigned seed) {
    Bytes out(count);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return out;
}

// A progressive JPEG written with the given scan script (grey, one component).
Bytes encodeProgressiveJPEG(int width, int height, const std::vector<jpeg_scan_info>& scans) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    if (scans.empty()) {
        jpeg_simple_progression(&info);
    } else {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    const Bytes pixels = noise(static_cast<size_t>(width * height), 7);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * width);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Sets the frame size in a JPEG's start-of-frame header.
Bytes withJpegSize(Bytes jpeg, unsigned width, unsigned height) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

size_t scanStart(const Bytes& jpeg) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i;
    }
    return 0;
}

TEST(ImageHostileTest, DamagedOrCutJpegsFail) {
    const Bytes good = test::encodeJPEG(64, 64, 1, noise(64 * 64, 3));
    ASSERT_TRUE(decode(good).decoded);
    const size_t scan = scanStart(good);
    ASSERT_GT(scan, 0u);

    std::vector<std::pair<const char*, Bytes>> bad;
    bad.emplace_back("cut in the scan", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() * 3 / 5)));
    bad.emplace_back("end marker missing", Bytes(good.begin(), good.end() - 2));
    {
        Bytes b = good;
        const size_t middle = scan + (good.size() - scan) / 2;
        b[middle] = 0xFF;  // a marker where the scan's data should go on
        b[middle + 1] = 0xD5;
        bad.emplace_back("marker inside the scan", b);
    }
    {
        Bytes b = good;
        b.insert(b.begin() + static_cast<long>(scan), {0x12, 0x34, 0x56});  // bytes between two markers
        bad.emplace_back("extraneous bytes", b);
    }
    bad.emplace_back("header claiming 8192 x 8192", withJpegSize(good, 8192, 8192));
    for (const auto& [what, bytes] : bad) {
        const Outcome outcome = decode(bytes);
        EXPECT_FALSE(outcome.decoded) << what;
        EXPECT_LT(outcome.largestAllocation, kSmallAllocation) << what;
    }
}

// Each scan of a progressive file is a pass over the whole image: a file
// with hundreds of them is refused, while the usual progression decodes.
TEST(ImageHostileTest, ProgressiveJpegScansAreLimited) {
    ASSERT_TRUE(decode(encodeProgressiveJPEG(32, 32, {})).decoded);

    // DC first and refined, then every AC coefficient alone, first and refined.
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0}, 0, 0, 0, 1});
    scans.push_back({1, {0}, 0, 0, 1, 0});
    for (int k = 1; k < 64; ++k) {
        scans.push_back({1, {0}, k, k, 0, 1});
        scans.push_back({1, {0}, k, k, 1, 0});
    }
    const Bytes many = encodeProgressiveJPEG(32, 32, scans);
    EXPECT_FALSE(decode(many).decoded);

    // The same script cut to under the limit is a valid file.
    scans.resize(60);
    EXPECT_TRUE(decode(encodeProgressiveJPEG(32, 32, scans)).decoded);
}

uint32_t bigEndian32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

void putBigEndian32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A PNG whose header chunk (with a matching checksum) claims another size.
Bytes pngClaiming(uint32_t width, uint32_t height) {
    Bytes png = test::encodePNG(2, 2, Bytes(2 * 2 * 4, 200), {});
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    const uLong crc = crc32(0, png.data() + 12, 17);  // chunk type and data
    putBigEndian32(png, 29, static_cast<uint32_t>(crc));
    EXPECT_EQ(bigEndian32(png, 16), width);
    return png;
}

// A little-endian TIFF with its width and length tags set to `size`.
Bytes tiffClaiming(uint32_t size) {
    Bytes tiff = test::encodeTIFF(2, 2, Bytes(2 * 2 * 4, 100));
    const size_t ifd = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | static_cast<size_t>(tiff[7]) << 24;
    const size_t entries = tiff[ifd] | tiff[ifd + 1] << 8;
    for (size_t e = 0; e < entries; ++e) {
        unsigned char* entry = &tiff[ifd + 2 + e * 12];
        const unsigned tag = entry[0] | entry[1] << 8;
        const unsigned type = entry[2] | entry[3] << 8;
        if (tag != 256 && tag != 257) continue;
        if (type == 3) {  // SHORT
            entry[8] = static_cast<unsigned char>(size);
            entry[9] = static_cast<unsigned char>(size >> 8);
        } else {
            for (int i = 0; i < 4; ++i) entry[8 + i] = static_cast<unsigned char>(size >> (8 * i));
        }
    }
    return tiff;
}

// A lossless WebP whose bitstream header claims another size.
Bytes webpClaiming(uint32_t width, uint32_t height) {
    Bytes rgba = noise(16 * 16 * 4, 11);
    Bytes webp = test::encodeWebPLossless(16, 16, rgba);
    EXPECT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8L");
    // Signature byte, then 14 bits of width - 1 and 14 of height - 1.
    const uint32_t bits = (width - 1) | (height - 1) << 14;
    uint32_t word = webp[21] | webp[22] << 8 | webp[23] << 16 | static_cast<uint32_t>(webp[24]) << 24;
    word = (word & ~0x0FFFFFFFu) | bits;
    for (int i = 0; i < 4; ++i) webp[21 + static_cast<size_t>(i)] = static_cast<unsigned char>(word >> (8 * i));
    return webp;
}

Bytes pkmClaiming(int width, int height) {
    Bytes b = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    for (int v : {width, height, width, height}) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
    }
    b.insert(b.end(), 64, 0x55);
    return b;
}

// Small files whose headers claim a full-size image are refused before the
// pixels are allocated (and cleared).
TEST(ImageHostileTest, HeadersClaimingMoreThanTheFileHoldsAllocateLittle) {
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"PNG", pngClaiming(8192, 8192)},
        {"TIFF", tiffClaiming(8192)},
        {"WebP", webpClaiming(8192, 8192)},
        {"PKM", pkmClaiming(8192, 8192)},
    };
    for (const auto& c : cases) {
        const Outcome outcome = decode(c.file);
        EXPECT_FALSE(outcome.decoded) << c.what;
        EXPECT_LT(outcome.largestAllocation, kSmallAllocation) << c.what;
    }
}

}  // namespace
}  // namespace tessel
