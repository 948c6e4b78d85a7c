#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tessel/renderer/texture_decoders/atc.h"
#include "tessel/renderer/texture_decoders/etc1.h"
#include "tessel/renderer/texture_decoders/pvrtc.h"
#include "tessel/renderer/texture_decoders/s3tc.h"
#include "tessel/renderer/texture_decoders/tga.h"

namespace tessel {
namespace {

using Bytes = std::vector<unsigned char>;
using Pixel = std::array<int, 4>;

void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}

Bytes colourBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes b;
    put16(b, c0);
    put16(b, c1);
    put32(b, indices);
    return b;
}

Pixel pixelAt(const Bytes& rgba, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Indices for pixels 0..3 of a block, the rest 0.
uint32_t firstFour(int a, int b, int c, int d) {
    return static_cast<uint32_t>(a | b << 2 | c << 4 | d << 6);
}

TEST(S3TCDecoderTest, Dxt1Palettes) {
    Bytes out(16 * 4, 0x55);
    // Equal colours with index 3: transparent black.
    ASSERT_TRUE(decodeS3TC(colourBlock(0xFFFF, 0xFFFF, 0xFFFFFFFF).data(), 8, out.data(), 4, 4, S3TCKind::DXT1));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), (Pixel{0, 0, 0, 0}));

    // Pure red, and the four-colour palette's thirds (21/64 arithmetic).
    ASSERT_TRUE(decodeS3TC(colourBlock(0xF800, 0x001F, firstFour(0, 1, 2, 3)).data(), 8, out.data(), 4, 4,
                           S3TCKind::DXT1));
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{162, 0, 81, 255}));
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{81, 0, 162, 255}));

    // colour 0 <= colour 1: the average, then transparent black.
    ASSERT_TRUE(decodeS3TC(colourBlock(0x001F, 0xF800, firstFour(2, 3, 0, 0)).data(), 8, out.data(), 4, 4,
                           S3TCKind::DXT1));
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{124, 0, 124, 255}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{0, 0, 0, 0}));
    // Green widens as (g << 2) | (g >> 4).
    ASSERT_TRUE(decodeS3TC(colourBlock(0x07E0, 0, 0).data(), 8, out.data(), 4, 4, S3TCKind::DXT1));
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 255, 0, 255}));
}

TEST(S3TCDecoderTest, Dxt3AndDxt5Alpha) {
    Bytes out(16 * 4);
    Bytes block;
    put32(block, 0x8F);  // pixel 0 nibble F, pixel 1 nibble 8
    put32(block, 0);
    Bytes colour = colourBlock(0xF800, 0xF800, 0);
    block.insert(block.end(), colour.begin(), colour.end());
    ASSERT_TRUE(decodeS3TC(block.data(), block.size(), out.data(), 4, 4, S3TCKind::DXT3));
    EXPECT_EQ(pixelAt(out, 4, 0, 0)[3], 255);
    EXPECT_EQ(pixelAt(out, 4, 1, 0)[3], 136);
    EXPECT_EQ(pixelAt(out, 4, 2, 0)[3], 0);

    struct Case {
        int a0, a1, index, alpha;
    } cases[] = {{255, 0, 2, 218}, {255, 0, 7, 36}, {0, 255, 6, 0}, {0, 255, 7, 255}, {0, 255, 2, 51}, {90, 90, 5, 90}};
    for (const Case& c : cases) {
        Bytes b = {static_cast<unsigned char>(c.a0), static_cast<unsigned char>(c.a1)};
        // Pixel 0's 3-bit index starts at bit 16 of the alpha word.
        b.push_back(static_cast<unsigned char>(c.index));
        b.resize(8, 0);
        b.insert(b.end(), colour.begin(), colour.end());
        ASSERT_TRUE(decodeS3TC(b.data(), b.size(), out.data(), 4, 4, S3TCKind::DXT5));
        EXPECT_EQ(pixelAt(out, 4, 0, 0)[3], c.alpha) << c.a0 << "/" << c.a1 << " index " << c.index;
        EXPECT_EQ(pixelAt(out, 4, 0, 0)[0], 248);
    }
}

TEST(S3TCDecoderTest, BlockPlacementSizesAndShortData) {
    // Four DXT1 blocks of an 8 x 8 image, each a different colour.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    Bytes encoded;
    for (uint16_t c : colours) {
        Bytes b = colourBlock(c, 0, 0);
        encoded.insert(encoded.end(), b.begin(), b.end());
    }
    EXPECT_EQ(s3tcEncodedSize(8, 8, S3TCKind::DXT1), 32u);
    Bytes out(8 * 8 * 4);
    ASSERT_TRUE(decodeS3TC(encoded.data(), encoded.size(), out.data(), 8, 8, S3TCKind::DXT1));
    EXPECT_EQ(pixelAt(out, 8, 3, 3), (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 4, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 0, 4), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(pixelAt(out, 8, 7, 7), (Pixel{248, 255, 248, 255}));

    // A 2 x 2 level holds no whole block: the output stays as it was.
    Bytes small(2 * 2 * 4, 0x77);
    EXPECT_TRUE(decodeS3TC(encoded.data(), 8, small.data(), 2, 2, S3TCKind::DXT1));
    EXPECT_EQ(small, Bytes(16, 0x77));

    // Too little data, or an unknown kind: nothing written.
    Bytes untouched(8 * 8 * 4, 0x11);
    EXPECT_FALSE(decodeS3TC(encoded.data(), 31, untouched.data(), 8, 8, S3TCKind::DXT1));
    EXPECT_FALSE(decodeS3TC(encoded.data(), 32, untouched.data(), 8, 8, static_cast<S3TCKind>(2)));
    EXPECT_EQ(untouched, Bytes(8 * 8 * 4, 0x11));
}

TEST(ATCDecoderTest, PalettesAndByteOrder) {
    Bytes out(16 * 4);
    // Bit 15 clear: [c0, thirds, c1]; colour 0's bits 0-4 fill the first byte.
    ASSERT_TRUE(decodeATC(colourBlock(0x001F, 0xF800, firstFour(0, 1, 2, 3)).data(), 8, out.data(), 4, 4,
                          ATCKind::RGB));
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{248, 4, 0, 255}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{162, 2, 81, 255}));
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{81, 1, 162, 255}));
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{0, 0, 248, 255}));

    // Bit 15 set: [transparent zero, c0 - c1 / 4, c0, c1].
    ASSERT_TRUE(decodeATC(colourBlock(0xFFFF, 0xFFFF, firstFour(0, 1, 2, 3)).data(), 8, out.data(), 4, 4,
                          ATCKind::RGB));
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{186, 192, 186, 255}));
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{248, 255, 248, 255}));
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{248, 255, 248, 255}));
    // The difference wraps modulo 256.
    ASSERT_TRUE(decodeATC(colourBlock(0x8000, 0xF800, firstFour(1, 0, 0, 0)).data(), 8, out.data(), 4, 4,
                          ATCKind::RGB));
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 0, 194, 255}));
}

TEST(ATCDecoderTest, AlphaKindsAndShortData) {
    Bytes out(16 * 4);
    Bytes explicitBlock;
    put32(explicitBlock, 0x8F);
    put32(explicitBlock, 0);
    Bytes colour = colourBlock(0x001F, 0xF800, 0);
    explicitBlock.insert(explicitBlock.end(), colour.begin(), colour.end());
    ASSERT_TRUE(decodeATC(explicitBlock.data(), 16, out.data(), 4, 4, ATCKind::ExplicitAlpha));
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{248, 4, 0, 255}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0)[3], 136);

    Bytes interpolated = {255, 0, 7, 0, 0, 0, 0, 0};
    interpolated.insert(interpolated.end(), colour.begin(), colour.end());
    ASSERT_TRUE(decodeATC(interpolated.data(), 16, out.data(), 4, 4, ATCKind::InterpolatedAlpha));
    EXPECT_EQ(pixelAt(out, 4, 0, 0)[3], 36);

    EXPECT_FALSE(decodeATC(interpolated.data(), 15, out.data(), 4, 4, ATCKind::InterpolatedAlpha));
    EXPECT_FALSE(decodeATC(interpolated.data(), 16, out.data(), 4, 4, static_cast<ATCKind>(4)));
}

TEST(ETC1DecoderTest, IndividualAndDifferentialBlocks) {
    // Individual mode: left half base (136, 68, 34) with table 0, right half
    // base (255, 0, 0) with table 7; a few pixels pick other modifiers.
    const Bytes individual = {0x8F, 0x40, 0x20, 0x1C, 0x80, 0x10, 0x00, 0x11};
    Bytes rgb(16 * 3);
    ASSERT_EQ(decodeETC1(individual.data(), 8, rgb.data(), 4, 4, 3, 12), 0);
    auto at = [&](int x, int y) {
        const unsigned char* p = &rgb[(y * 4 + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0, 0), (std::array<int, 3>{144, 76, 42}));  // +8
    EXPECT_EQ(at(1, 0), (std::array<int, 3>{128, 60, 26}));  // -8
    EXPECT_EQ(at(0, 1), (std::array<int, 3>{138, 70, 36}));  // +2
    EXPECT_EQ(at(2, 0), (std::array<int, 3>{255, 47, 47}));  // +47, clamped
    EXPECT_EQ(at(3, 3), (std::array<int, 3>{208, 0, 0}));    // -47, clamped

    // Differential, flipped: top half (132, 0, 255), bottom (123, 24, 255).
    const Bytes differential = {0x87, 0x03, 0xF8, 0x03, 0, 0, 0, 0};
    ASSERT_EQ(decodeETC1(differential.data(), 8, rgb.data(), 4, 4, 3, 12), 0);
    EXPECT_EQ(at(3, 1), (std::array<int, 3>{134, 2, 255}));
    EXPECT_EQ(at(0, 2), (std::array<int, 3>{125, 26, 255}));

    // RGB565 words, and clipping to a 5 x 1 image with its own stride.
    std::vector<uint16_t> words(8 * 1, 0xABCD);
    Bytes two = individual;
    two.insert(two.end(), individual.begin(), individual.end());
    ASSERT_EQ(decodeETC1(two.data(), 16, reinterpret_cast<unsigned char*>(words.data()), 5, 1, 2, 16), 0);
    EXPECT_EQ(words[0], static_cast<uint16_t>((144 & 0xF8) << 8 | (76 & 0xFC) << 3 | 42 >> 3));
    EXPECT_EQ(words[4], words[0]);
    EXPECT_EQ(words[5], 0xABCD);

    EXPECT_EQ(decodeETC1(individual.data(), 8, rgb.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(decodeETC1(individual.data(), 8, rgb.data(), 5, 4, 3, 15), -1);  // needs two blocks
}

TEST(ETC1DecoderTest, PkmHeader) {
    auto header = [](int paddedW, int paddedH, int w, int h, int format = 0) {
        Bytes b = {'P', 'K', 'M', ' ', '1', '0'};
        for (int v : {format, paddedW, paddedH, w, h}) {
            b.push_back(static_cast<unsigned char>(v >> 8));
            b.push_back(static_cast<unsigned char>(v));
        }
        return b;
    };
    EXPECT_TRUE(isPKMHeader(header(20, 8, 17, 8).data(), 16));
    EXPECT_FALSE(isPKMHeader(header(20, 8, 16, 8).data(), 16));
    EXPECT_FALSE(isPKMHeader(header(16, 8, 17, 8).data(), 16));
    EXPECT_FALSE(isPKMHeader(header(8, 8, 8, 8, 1).data(), 16));
    EXPECT_FALSE(isPKMHeader(header(8, 8, 8, 8).data(), 15));
    EXPECT_EQ(pkmWidth(header(20, 8, 17, 8).data()), 17);
}

// One PVRTC block with opaque colours A and B and the given modulation word.
Bytes pvrtcBlock(uint16_t colourA, uint16_t colourB, uint32_t modulation) {
    Bytes b;
    put32(b, modulation);
    put32(b, static_cast<uint32_t>(colourB) << 16 | colourA);
    return b;
}

Bytes repeatBlock(const Bytes& block, int count) {
    Bytes all;
    for (int i = 0; i < count; ++i) all.insert(all.end(), block.begin(), block.end());
    return all;
}

TEST(PVRTCDecoderTest, UniformImagesModulateBetweenTheirColours) {
    // A: opaque RGB554 (31, 0, 15) = magenta; B: opaque RGB555 (0, 31, 0) = green.
    const uint16_t a = 0x8000 | 31 << 10 | 15 << 1;
    const uint16_t b = 0x8000 | 31 << 5;
    Bytes out(8 * 8 * 4);
    struct Case {
        uint32_t modulation;
        Pixel expected;
    } cases[] = {{0x00000000, {255, 0, 255, 255}}, {0xFFFFFFFF, {0, 255, 0, 255}}, {0x55555555, {159, 95, 159, 255}}};
    for (const Case& c : cases) {
        Bytes data = repeatBlock(pvrtcBlock(a, b, c.modulation), 4);
        ASSERT_EQ(decompressPVRTC(data.data(), data.size(), 8, 8, out.data(), false), 32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(pixelAt(out, 8, x, y), c.expected) << x << "," << y;
    }

    // Punch-through mode (flag bit 0 of colour A): value 2 clears alpha.
    Bytes punch = repeatBlock(pvrtcBlock(a | 1, b, 0xAAAAAAAA), 4);
    ASSERT_GT(decompressPVRTC(punch.data(), punch.size(), 8, 8, out.data(), false), 0);
    EXPECT_EQ(pixelAt(out, 8, 3, 3)[3], 0);

    // Translucent colour A: 3-bit alpha 7 widens to 238.
    const uint16_t translucent = 7 << 12 | 15 << 8;
    Bytes half = repeatBlock(pvrtcBlock(translucent, b, 0), 4);
    ASSERT_GT(decompressPVRTC(half.data(), half.size(), 8, 8, out.data(), false), 0);
    EXPECT_EQ(pixelAt(out, 8, 0, 0), (Pixel{255, 0, 0, 238}));

    // Two bits per pixel, direct mode: one bit per pixel picks A or B.
    Bytes twoBit = repeatBlock(pvrtcBlock(a, b, 0x00000001), 4);
    Bytes out16(16 * 8 * 4);
    ASSERT_EQ(decompressPVRTC(twoBit.data(), twoBit.size(), 16, 8, out16.data(), true), 64);
    EXPECT_EQ(pixelAt(out16, 16, 0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(out16, 16, 1, 0), (Pixel{255, 0, 255, 255}));
}

TEST(PVRTCDecoderTest, SmallAndOddSizes) {
    Bytes data = repeatBlock(pvrtcBlock(0x8000 | 31 << 10, 0x8000, 0), 4);
    // A 4 x 4 image still reads a 2 x 2 block grid and writes only its 16 pixels.
    EXPECT_EQ(pvrtcEncodedSize(4, 4, false), 32u);
    EXPECT_EQ(pvrtcEncodedSize(4, 4, true), 32u);
    EXPECT_EQ(pvrtcEncodedSize(32, 16, true), 4u * 4u * 8u);
    Bytes out(4 * 4 * 4 + 4, 0x33);
    ASSERT_EQ(decompressPVRTC(data.data(), data.size(), 4, 4, out.data(), false), 8);
    EXPECT_EQ(pixelAt(out, 4, 3, 3), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(out[64], 0x33);
    // Not a power of two, or too little data: nothing.
    EXPECT_EQ(decompressPVRTC(data.data(), data.size(), 12, 8, out.data(), false), 0);
    EXPECT_EQ(decompressPVRTC(data.data(), 31, 8, 8, out.data(), false), 0);
}

TEST(PVRTCDecoderTest, BlocksAreReadInMortonOrder) {
    // A 16 x 8 image has 4 x 2 blocks. Block centres show their own colour A.
    Bytes data;
    for (int i = 0; i < 8; ++i) {
        Bytes b = pvrtcBlock(static_cast<uint16_t>(0x8000 | (i * 4) << 10), 0x8000, 0);
        data.insert(data.end(), b.begin(), b.end());
    }
    Bytes out(16 * 8 * 4);
    ASSERT_GT(decompressPVRTC(data.data(), data.size(), 16, 8, out.data(), false), 0);
    auto redOf = [](int stored) { return ((stored * 4) << 3) | ((stored * 4) >> 2); };
    // y takes the low bit of each pair, x the next; x's extra bit sits on top.
    const int storedIndex[2][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}};
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 4; ++bx)
            EXPECT_EQ(pixelAt(out, 16, bx * 4 + 2, by * 4 + 2)[0], redOf(storedIndex[by][bx])) << bx << "," << by;
}

Bytes tgaHeader(int type, int width, int height, int depth, int descriptor, int idLength = 0, int mapType = 0,
                int mapLength = 0, int mapEntryBits = 0) {
    Bytes h(18, 0);
    h[0] = static_cast<unsigned char>(idLength);
    h[1] = static_cast<unsigned char>(mapType);
    h[2] = static_cast<unsigned char>(type);
    h[5] = static_cast<unsigned char>(mapLength);
    h[6] = static_cast<unsigned char>(mapLength >> 8);
    h[7] = static_cast<unsigned char>(mapEntryBits);
    h[12] = static_cast<unsigned char>(width);
    h[13] = static_cast<unsigned char>(width >> 8);
    h[14] = static_cast<unsigned char>(height);
    h[15] = static_cast<unsigned char>(height >> 8);
    h[16] = static_cast<unsigned char>(depth);
    h[17] = static_cast<unsigned char>(descriptor);
    return h;
}

TEST(TGADecoderTest, RawPixelsSwapAndFlip) {
    // 2 x 2, 24-bit, stored B, G, R; descriptor bit 5 reverses the rows.
    Bytes file = tgaHeader(2, 2, 2, 24, 0x20);
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    file.insert(file.end(), pixels.begin(), pixels.end());
    auto record = loadTGA(file.data(), file.size());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, kTGAOk);
    EXPECT_EQ(record->flipped, 0);
    EXPECT_EQ(record->imageData, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    // Without bit 5 the rows stay; 16-bit pixels are kept as stored.
    Bytes file16 = tgaHeader(2, 2, 1, 16, 0);
    file16.insert(file16.end(), {0x12, 0x34, 0x56, 0x78});
    record = loadTGA(file16.data(), file16.size());
    ASSERT_EQ(record->status, kTGAOk);
    EXPECT_EQ(record->imageData, (Bytes{0x12, 0x34, 0x56, 0x78}));
}

TEST(TGADecoderTest, IdentificationFieldAndColourMapAreSkipped) {
    // Type 2 with a 5-byte id field and a 3-entry, 24-bit colour map in front.
    Bytes file = tgaHeader(2, 1, 1, 32, 0, 5, 1, 3, 24);
    file.insert(file.end(), 5, 'i');
    file.insert(file.end(), 9, 0xEE);
    file.insert(file.end(), {10, 20, 30, 40});
    auto record = loadTGA(file.data(), file.size());
    ASSERT_EQ(record->status, kTGAOk);
    EXPECT_EQ(record->imageData, (Bytes{30, 20, 10, 40}));
}

TEST(TGADecoderTest, RunLengthPackets) {
    Bytes file = tgaHeader(10, 8, 1, 24, 0);
    file.insert(file.end(), {0x83, 1, 2, 3});                                // run: 4 x (3, 2, 1)
    file.insert(file.end(), {0x03, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});  // 4 raw pixels
    auto record = loadTGA(file.data(), file.size());
    ASSERT_EQ(record->status, kTGAOk);
    EXPECT_EQ(record->imageData, (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 12, 11, 10, 15, 14, 13, 18, 17, 16, 21,
                                        20, 19}));

    // A stream that ends early leaves the rest zero (never stale memory).
    Bytes shortFile = tgaHeader(10, 4, 1, 8 * 3, 0);
    shortFile.insert(shortFile.end(), {0x81, 1, 2, 3});
    record = loadTGA(shortFile.data(), shortFile.size());
    ASSERT_EQ(record->status, kTGAOk);
    EXPECT_EQ(record->imageData, (Bytes{3, 2, 1, 3, 2, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(TGADecoderTest, Failures) {
    EXPECT_EQ(loadTGA(nullptr, 0), nullptr);
    struct Case {
        Bytes file;
        int status;
    } cases[] = {
        {Bytes(17, 0), kTGAHeaderUnreadable},
        {tgaHeader(1, 1, 1, 8, 0), kTGAColourMapped},
        {tgaHeader(9, 1, 1, 8, 0), kTGAUnsupportedType},
        {tgaHeader(2, 2, 2, 24, 0), kTGAPixelsUnreadable},  // no pixels at all
        {tgaHeader(2, -2, 2, 24, 0), kTGAHeaderUnreadable},
        {tgaHeader(2, 0, 2, 24, 0), kTGAHeaderUnreadable},
        {tgaHeader(2, 1, 1, 12, 0), kTGAUnsupportedType},
        // 32767 x 32767 claimed by a few bytes of run-length data.
        {tgaHeader(10, 0x7FFF, 0x7FFF, 32, 0), kTGAHeaderUnreadable},
        {tgaHeader(10, 4096, 4096, 32, 0), kTGAPixelsUnreadable},
    };
    for (const Case& c : cases) {
        auto record = loadTGA(c.file.data(), c.file.size());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->status, c.status);
        EXPECT_TRUE(record->imageData.empty());
    }
}

}  // namespace
}  // namespace tessel
