/*
 * Tests Image::initFromEncodedData on PVR version 2 and 3, PKM, DDS and KTX files that helpers
 * build byte by byte. It checks the detected container, the render format, the length and address
 * of each mipmap level and the premultiplied-alpha flag. It also checks that truncated, malformed
 * or oversized files are rejected. Data decoded in software becomes RGBA8888 or RGB888, with
 * levels packed one after another in the image's buffer; a rejected file leaves no mipmaps and
 * null data. The last test switches compressed-texture support off and on to check both paths,
 * then discards the configuration it ran with.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/configuration_override.h"
#include "support/container_files.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/image.h"

namespace tessel {
namespace {

using test::containers::append;
using test::containers::append32;
using test::containers::Bytes;
using test::containers::pkm;
using test::containers::put32;
using test::containers::pvr2;
using test::containers::pvr3;
using PF = Texture2D::PixelFormat;

// Owns one new Image for a test's scope and releases it on exit; -> forwards to the image.
struct ImageRef {
    Image* image = new Image();
    ~ImageRef() { image->release(); }
    Image* operator->() const { return image; }
};

// Hands the whole byte vector to the image, with its size cast to ssize_t.
bool decode(Image* image, const Bytes& bytes) {
    return image->initFromEncodedData(bytes.data(), static_cast<ssize_t>(bytes.size()));
}

// Collects the length of each recorded level, so one comparison checks the whole chain.
std::vector<int> levelLengths(const Image* image) {
    std::vector<int> lengths;
    for (int i = 0; i < image->getNumberOfMipmaps(); ++i) lengths.push_back(image->getMipmaps()[i].length);
    return lengths;
}

TEST(PvrContainerTest, Version2LevelsAreCutToTheData) {
    Bytes payload(84);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<unsigned char>(i);
    ImageRef image;
    // 4 x 4 at 4 bytes per pixel gives levels of 64, 16 and 4 bytes, 84 in all; payload byte i
    // holds i, so level 2 starts with 80.
    ASSERT_TRUE(decode(image.image, pvr2(0x12, 4, 4, 84, payload)));
    EXPECT_EQ(image->getFileType(), Image::Format::PVR);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(levelLengths(image.image), (std::vector<int>{64, 16, 4}));
    // Levels follow each other in the data, so level 1 starts 64 bytes in.
    EXPECT_EQ(image->getMipmaps()[1].address, image->getData() + 64);
    EXPECT_EQ(image->getMipmaps()[2].address[0], 80);
    EXPECT_EQ(image->getDataLength(), 84);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_FALSE(image->isUnpacked());

    // A header claiming more data than the file holds: only what is there,
    // and every level whole.
    ImageRef capped;
    // The header claims 4000 bytes but the file holds 84, and the levels come out the same.
    ASSERT_TRUE(decode(capped.image, pvr2(0x12, 4, 4, 4000, payload)));
    EXPECT_EQ(levelLengths(capped.image), (std::vector<int>{64, 16, 4}));

    ImageRef truncated;
    // 60 bytes cannot hold the 64-byte first level, so the file is rejected with no levels.
    EXPECT_FALSE(decode(truncated.image, pvr2(0x12, 4, 4, 84, Bytes(60))));
    EXPECT_EQ(truncated->getNumberOfMipmaps(), 0);

    // L8: one byte per pixel.
    ImageRef grey;
    // 4 x 2 at one byte per pixel gives levels of 8, 2 (2 x 1) and 1 (1 x 1), 11 bytes in all.
    ASSERT_TRUE(decode(grey.image, pvr2(0x16, 4, 2, 11, Bytes(11, 5))));
    EXPECT_EQ(grey->getRenderFormat(), PF::L8);
    EXPECT_EQ(levelLengths(grey.image), (std::vector<int>{8, 2, 1}));
}

TEST(PvrContainerTest, Version2FlagsAndRejections) {
    // The version 2 premultiplied setting is process-wide, so it is set back to false before the
    // next case.
    Image::setPVRv2HasPremultipliedAlpha(true);
    ImageRef premultiplied;
    EXPECT_TRUE(decode(premultiplied.image, pvr2(0x12, 1, 1, 4, Bytes(4))));
    EXPECT_TRUE(premultiplied->hasPremultipliedAlpha());
    Image::setPVRv2HasPremultipliedAlpha(false);

    for (uint32_t type : {0x14u, 0x1Au, 0x99u}) {  // unknown, BGRA without GPU support, unknown
        ImageRef image;
        EXPECT_FALSE(decode(image.image, pvr2(type, 4, 4, 64, Bytes(64)))) << type;
    }
    ImageRef huge;
    // 2^20 on each side is 2^40 pixels against 64 bytes of data, and the file must be rejected.
    EXPECT_FALSE(decode(huge.image, pvr2(0x12, 1u << 20, 1u << 20, 64, Bytes(64))));
}

TEST(PvrContainerTest, Version2PvrtcIsDecodedInSoftware) {
    // 8 x 8 at 4 bpp: 2 x 2 blocks of opaque magenta (A) and black (B), modulation 0.
    Bytes block(8, 0);
    put32(block, 4, 0x8000u << 16 | 0x801Fu | 0x8000u | 31u << 10);
    Bytes level0;
    for (int i = 0; i < 4; ++i) append(level0, block);
    Bytes payload = level0;
    // PVRTC levels never shrink below 2 x 2 blocks, so the 4 x 4 level takes 32 bytes, as the 8 x
    // 8 one does.
    append(payload, level0);  // 4 x 4 level: still 2 x 2 blocks
    ImageRef image;
    ASSERT_TRUE(decode(image.image, pvr2(0x19, 8, 8, static_cast<uint32_t>(payload.size()), payload)));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->isUnpacked());
    // Decoded to 4 bytes per pixel: 256 bytes for 8 x 8 and 64 for 4 x 4. getDataLength reports
    // only level 0's 256.
    EXPECT_EQ(levelLengths(image.image), (std::vector<int>{8 * 8 * 4, 4 * 4 * 4}));
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    EXPECT_EQ(image->getDataLength(), 8 * 8 * 4);
    const unsigned char* p = image->getData();
    EXPECT_EQ((Bytes{p[0], p[1], p[2], p[3]}), (Bytes{255, 0, 255, 255}));
    EXPECT_FALSE(image->isCompressed());
}

// A full chain ends with a 1 x 1 level, for which the software decoder
// reports no pixel count: it decodes all the same.
TEST(PvrContainerTest, PvrtcChainsDownToOnePixelDecode) {
    const Bytes level(32, 0);  // 2 x 2 blocks, the least a level holds
    Bytes chain;
    for (int i = 0; i < 4; ++i) append(chain, level);  // 8 x 8 to 1 x 1
    ImageRef image;
    // Four 32-byte levels, 128 bytes in all, decode to 256, 64, 16 and 4 bytes; the 1 x 1 level
    // still gets its 4.
    ASSERT_TRUE(decode(image.image, pvr2(0x19, 8, 8, static_cast<uint32_t>(chain.size()), chain)));
    EXPECT_EQ(levelLengths(image.image), (std::vector<int>{8 * 8 * 4, 4 * 4 * 4, 2 * 2 * 4, 4}));
}

constexpr uint64_t kRGB565 = 0x0005060500626772ULL;
constexpr uint64_t kRGBA8888 = 0x0808080861626772ULL;
constexpr uint64_t kBGRA8888 = 0x0808080861726762ULL;
constexpr uint64_t kETC1 = 6;

TEST(PvrContainerTest, Version3) {
    // At 2 bytes per pixel, levels of 8 x 4, 4 x 2, 2 x 1 and 1 x 1 take 64, 16, 4 and 2 bytes, 86
    // in all.
    Bytes payload(8 * 4 * 2 + 4 * 2 * 2 + 2 * 1 * 2 + 1 * 1 * 2, 0x42);
    ImageRef image;
    // 12 metadata bytes of 0xEE sit between the header and the pixels and must be skipped.
    ASSERT_TRUE(decode(image.image, pvr3(kRGB565, 8, 4, 4, 0, Bytes(12, 0xEE), payload)));
    EXPECT_EQ(image->getRenderFormat(), PF::RGB565);
    EXPECT_FALSE(image->hasPremultipliedAlpha());  // no flag: straight
    EXPECT_EQ(levelLengths(image.image), (std::vector<int>{64, 16, 4, 2}));
    EXPECT_EQ(image->getData()[0], 0x42);  // the metadata were skipped
    EXPECT_EQ(image->getWidth(), 8);
    EXPECT_EQ(image->getHeight(), 4);

    ImageRef flagged;
    // The non-zero flags field here makes the file premultiplied.
    ASSERT_TRUE(decode(flagged.image, pvr3(kRGBA8888, 1, 1, 1, 2, {}, Bytes(4))));
    EXPECT_TRUE(flagged->hasPremultipliedAlpha());

    struct Case {
        const char* what;
        Bytes file;
    } failures[] = {
        {"DXT1 data", pvr3(7, 4, 4, 1, 0, {}, Bytes(8))},
        {"BGRA without GPU support", pvr3(kBGRA8888, 1, 1, 1, 0, {}, Bytes(4))},
        {"unknown format", pvr3(0x0808080800000000ULL, 1, 1, 1, 0, {}, Bytes(4))},
        {"no levels", pvr3(kRGBA8888, 1, 1, 0, 0, {}, Bytes(4))},
        {"17 levels", pvr3(kRGBA8888, 1, 1, 17, 0, {}, Bytes(4 * 17))},
        {"metadata past the end", pvr3(kRGBA8888, 1, 1, 1, 0, Bytes(4), {})},
        {"truncated level", pvr3(kRGBA8888, 2, 2, 1, 0, {}, Bytes(15))},
    };
    // Every case must fail and leave no levels behind.
    for (const Case& c : failures) {
        ImageRef img;
        EXPECT_FALSE(decode(img.image, c.file)) << c.what;
        EXPECT_EQ(img->getNumberOfMipmaps(), 0) << c.what;
    }
    // A huge metadata length must not wrap the offset arithmetic.
    Bytes lying = pvr3(kRGBA8888, 1, 1, 1, 0, {}, Bytes(4));
    put32(lying, 48, 0xFFFFFFF0u);
    ImageRef img;
    EXPECT_FALSE(decode(img.image, lying));
}

// An ETC1 block of one solid colour: individual mode, both halves (r, g, b)
// as 4-bit values, table 0 and all modifiers +2.
Bytes solidEtc1Block(int r4, int g4, int b4) {
    // Bytes 0 to 2 hold each channel's two 4-bit halves side by side. Byte 3 zero picks individual
    // mode and table 0, and the zero index bytes give +2. Each value c decodes to c x 17 + 2,
    // clamped to 255: 1 gives 19, 0 gives 2 and 15 gives 255.
    return {static_cast<unsigned char>(r4 << 4 | r4), static_cast<unsigned char>(g4 << 4 | g4),
            static_cast<unsigned char>(b4 << 4 | b4), 0, 0, 0, 0, 0};
}

TEST(PvrContainerTest, Version3Etc1ChainDecodesEveryLevel) {
    // 8 x 8: four blocks; then 4 x 4, 2 x 2 and 1 x 1, one block each, each
    // level its own colour so that a wrong offset shows.
    Bytes payload;
    for (int i = 0; i < 4; ++i) append(payload, solidEtc1Block(1, 0, 0));
    append(payload, solidEtc1Block(0, 2, 0));
    append(payload, solidEtc1Block(0, 0, 3));
    append(payload, solidEtc1Block(4, 4, 4));
    ImageRef image;
    // ETC1 blocks are 4 x 4, so 8 x 8 takes four blocks and each smaller level takes one.
    ASSERT_TRUE(decode(image.image, pvr3(kETC1, 8, 8, 4, 0, {}, payload)));
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_TRUE(image->isUnpacked());
    // RGB888 at 3 bytes per pixel gives 192, 48, 12 and 3.
    EXPECT_EQ(levelLengths(image.image), (std::vector<int>{192, 48, 12, 3}));
    auto first = [&](int level) {
        const unsigned char* p = image->getMipmaps()[level].address;
        return Bytes{p[0], p[1], p[2]};
    };
    // By the block rule, 1 gives 19, 2 gives 36, 3 gives 53, 4 gives 70 and 0 gives 2.
    EXPECT_EQ(first(0), (Bytes{19, 2, 2}));
    EXPECT_EQ(first(1), (Bytes{2, 36, 2}));
    EXPECT_EQ(first(2), (Bytes{2, 2, 53}));
    EXPECT_EQ(first(3), (Bytes{70, 70, 70}));
}

TEST(PkmContainerTest, DecodesToRgb888) {
    Bytes payload;
    append(payload, solidEtc1Block(15, 0, 0));
    append(payload, solidEtc1Block(0, 0, 15));
    ImageRef image;
    // With 4 x 4 blocks, 6 x 3 needs two blocks across and one down: red on the left and blue on
    // the right.
    ASSERT_TRUE(decode(image.image, pkm(6, 3, payload)));
    EXPECT_EQ(image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    // Only the 6 x 3 pixels are kept, 54 bytes, not the 8 x 4 that the blocks cover.
    EXPECT_EQ(image->getDataLength(), 6 * 3 * 3);
    const unsigned char* p = image->getData();
    EXPECT_EQ((Bytes{p[0], p[1], p[2]}), (Bytes{255, 2, 2}));
    // Row 2, column 5 sits at (2 x 6 + 5) x 3 = 51 bytes, inside the second block.
    const unsigned char* right = p + (2 * 6 + 5) * 3;
    EXPECT_EQ((Bytes{right[0], right[1], right[2]}), (Bytes{2, 2, 255}));

    ImageRef truncated;
    // One block for a file that needs two is rejected and leaves no data.
    EXPECT_FALSE(decode(truncated.image, pkm(6, 3, solidEtc1Block(1, 1, 1))));
    EXPECT_EQ(truncated->getDataLength(), 0);
    ImageRef empty;
    // A header for a 0 x 0 image is refused.
    EXPECT_FALSE(empty->initFromETC(pkm(0, 0, {}).data(), 16));
}

// Writes a 128-byte header: the four-byte magic, header size 124 at offset 4, height, width and
// mip count at 12, 16 and 28, and the four-character code at 84. The payload follows.
Bytes dds(const char* fourCC, uint32_t width, uint32_t height, uint32_t mips, const Bytes& payload) {
    Bytes b(128, 0);
    std::memcpy(&b[0], "DDS ", 4);
    put32(b, 4, 124);
    put32(b, 12, height);
    put32(b, 16, width);
    put32(b, 28, mips);
    std::memcpy(&b[84], fourCC, 4);
    append(b, payload);
    return b;
}

// Each 8-byte block has colour 0 set little-endian, colour 1 zero and all indices 0, so each
// decoded pixel takes colour 0.
Bytes dxt1Solid(uint16_t colour, int blocks) {
    Bytes out;
    for (int i = 0; i < blocks; ++i) {
        append(out, {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8), 0, 0, 0, 0, 0, 0});
    }
    return out;
}

TEST(DdsContainerTest, SoftwareDecodedLevelsFollowEachOther) {
    // 8 x 8 takes four 8-byte blocks, and each smaller level takes one.
    Bytes payload = dxt1Solid(0xF800, 4);  // 8 x 8
    append(payload, dxt1Solid(0x07E0, 1));  // 4 x 4
    append(payload, dxt1Solid(0x001F, 1));  // 2 x 2: no whole block, stays zero
    append(payload, dxt1Solid(0xFFFF, 1));  // 1 x 1
    ImageRef image;
    ASSERT_TRUE(decode(image.image, dds("DXT1", 8, 8, 4, payload)));
    EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    // Decoded at 4 bytes per pixel, 8 x 8, 4 x 4, 2 x 2 and 1 x 1 give 256, 64, 16 and 4 bytes,
    // packed in order so level 1 begins at 256.
    EXPECT_EQ(levelLengths(image.image), (std::vector<int>{256, 64, 16, 4}));
    EXPECT_EQ(image->getDataLength(), 256 + 64 + 16 + 4);
    EXPECT_EQ(image->getMipmaps()[1].address, image->getData() + 256);
    const unsigned char* level1 = image->getMipmaps()[1].address;
    EXPECT_EQ((Bytes{level1[0], level1[1], level1[2], level1[3]}), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(image->getMipmaps()[2].address[3], 0);
    EXPECT_FALSE(image->hasPremultipliedAlpha());  // the file does not say otherwise

    // More levels declared than 1 x 1 allows: only the real ones.
    ImageRef tooMany;
    // Nine levels are declared, but halving 8 reaches 1 x 1 after four, so only four are kept.
    ASSERT_TRUE(decode(tooMany.image, dds("DXT1", 8, 8, 9, payload)));
    EXPECT_EQ(tooMany->getNumberOfMipmaps(), 4);

    // A mip count of 0 means one level.
    ImageRef single;
    // One 16-byte DXT5 block makes the 4 x 4 level, which decodes to 64 bytes.
    ASSERT_TRUE(decode(single.image, dds("DXT5", 4, 4, 0, Bytes(16, 0))));
    EXPECT_EQ(levelLengths(single.image), (std::vector<int>{64}));
}

TEST(DdsContainerTest, Failures) {
    // 8 x 8 DXT1 needs 32 bytes and 31 are given; the second level needs 8 more and only 7 follow.
    // 65536 on each side is 16384 x 16384 blocks, 2^31 bytes, against an 8-byte payload.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"truncated level", dds("DXT1", 8, 8, 1, Bytes(31))},
        {"truncated second level", dds("DXT1", 8, 8, 2, Bytes(32 + 7))},
        {"unknown four-character code", dds("ATI2", 4, 4, 1, Bytes(16))},
        {"no pixels", dds("DXT1", 0, 0, 1, Bytes(8))},
        {"header only", Bytes{'D', 'D', 'S', ' ', 0, 0, 0}},
        {"enormous size", dds("DXT1", 65536, 65536, 1, Bytes(8))},
    };
    // Every case must fail and leave null data.
    for (const Case& c : cases) {
        ImageRef image;
        EXPECT_FALSE(decode(image.image, c.file)) << c.what;
        EXPECT_EQ(image->getData(), nullptr) << c.what;
    }
}

Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t mips, const Bytes& keyValues,
          const std::vector<Bytes>& levels) {
    // Writes the KTX file identifier, then a header padded to 64 bytes: endianness mark at 12,
    // internal format at 28, width 36, height 40, level count 56 and key/value length 60.
    Bytes b = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    b.resize(64, 0);
    put32(b, 12, 0x04030201);
    put32(b, 28, internalFormat);
    put32(b, 36, width);
    put32(b, 40, height);
    put32(b, 56, mips);
    put32(b, 60, static_cast<uint32_t>(keyValues.size()));
    append(b, keyValues);
    // Each level is preceded by its byte size as a 32-bit value.
    for (const Bytes& level : levels) {
        append32(b, static_cast<uint32_t>(level.size()));
        append(b, level);
    }
    return b;
}

TEST(KtxContainerTest, AtcLevelsAreDecodedInSoftware) {
    // ATC RGB: colour 0 = 0x001F (first byte 248), all indices 0.
    const Bytes red = {0x1F, 0, 0, 0, 0, 0, 0, 0};
    Bytes level0;
    for (int i = 0; i < 4; ++i) append(level0, red);
    ImageRef image;
    // 8 x 8 takes four 8-byte blocks and 4 x 4 takes one; the 8 bytes of key/value data before the
    // levels must be skipped.
    ASSERT_TRUE(decode(image.image, ktx(0x8C92, 8, 8, 2, Bytes(8, 'k'), {level0, red})));
    EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    // Decoded to RGBA8888, the levels take 256 and 64 bytes.
    EXPECT_EQ(levelLengths(image.image), (std::vector<int>{256, 64}));
    const unsigned char* level1 = image->getMipmaps()[1].address;
    EXPECT_EQ((Bytes{level1[0], level1[1], level1[2], level1[3]}), (Bytes{248, 4, 0, 255}));

    // Interpolated alpha, and a level count of 0 read as one level.
    Bytes alphaBlock = {255, 0, 7, 0, 0, 0, 0, 0};
    append(alphaBlock, red);
    ImageRef alpha;
    // A level count of 0 is read as one level; blocks in this format are 16 bytes, 8 of alpha then
    // 8 of colour.
    ASSERT_TRUE(decode(alpha.image, ktx(0x87EE, 4, 4, 0, {}, {alphaBlock})));
    EXPECT_EQ(alpha->getNumberOfMipmaps(), 1);
    EXPECT_EQ(alpha->getData()[3], 36);

    struct Case {
        const char* what;
        Bytes file;
    } failures[] = {
        {"not ATC", ktx(0x8D64, 4, 4, 1, {}, {red})},
        {"truncated level", ktx(0x8C93, 4, 4, 1, {}, {red})},
        {"key/value data past the end", ktx(0x8C92, 4, 4, 1, Bytes(4), {})},
        {"header only", Bytes{0xAB, 'K', 'T', 'X', ' ', '1', '1'}},
    };
    // Every case must fail and leave null data.
    for (const Case& c : failures) {
        ImageRef img;
        EXPECT_FALSE(decode(img.image, c.file)) << c.what;
        EXPECT_EQ(img->getData(), nullptr) << c.what;
    }
    Bytes lying = ktx(0x8C92, 4, 4, 1, {}, {red});
    // Offset 60 holds the key/value length; a value near 2^32 must be rejected rather than wrap
    // past the end of the file.
    put32(lying, 60, 0xFFFFFFF0u);
    ImageRef img;
    EXPECT_FALSE(decode(img.image, lying));
}

// Whether a container's pixels are premultiplied is what the file says, for
// blocks kept for a GPU that takes them and for blocks decoded in software,
// for one level and for several. Only PVR files can say so besides DDS's
// pixel-format flag (version 2 through the process-wide setting).
struct StoredAlphaCase {
    const char* what;
    Bytes file;
    bool premultiplied;
    // hardwareFormat is expected when compressed textures are reported supported, and
    // softwareFormat when they are not.
    PF hardwareFormat;
    PF softwareFormat;
    // The number of levels the image must record on either path.
    int levels;
};

constexpr uint64_t kPVRTC4RGBA = 3;

// A 16-byte DXT5 block covers 4 x 4 and smaller, so three copies make a 4 x 4, 2 x 2, 1 x 1 chain,
// and the ATC rows reuse the same bytes. A PVRTC level is at least 32 bytes, so four make the 8 x
// 8 to 1 x 1 chain.
std::vector<StoredAlphaCase> storedAlphaCases() {
    namespace c = test::containers;
    const Bytes dxt5Block = {255, 255, 0, 0, 0, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0};
    Bytes dxt5Chain = dxt5Block;  // 4 x 4, 2 x 2, 1 x 1
    c::append(dxt5Chain, dxt5Block);
    c::append(dxt5Chain, dxt5Block);
    const Bytes atcBlock = dxt5Block;
    const Bytes pvrtc8x8(32, 0);  // 2 x 2 blocks, the least a level holds
    Bytes pvrtcChain = pvrtc8x8;  // 8 x 8, 4 x 4, 2 x 2, 1 x 1
    for (int i = 0; i < 3; ++i) c::append(pvrtcChain, pvrtc8x8);
    return {
        {"DDS DXT5, no flag", c::dds("DXT5", 4, 4, 1, dxt5Block), false, PF::DXT5, PF::RGBA8888, 1},
        {"DDS DXT5, no flag, 3 levels", c::dds("DXT5", 4, 4, 3, dxt5Chain), false, PF::DXT5, PF::RGBA8888, 3},
        {"DDS DXT5, premultiplied", c::dds("DXT5", 4, 4, 1, dxt5Block, 0x4 | c::kDDSAlphaPremultiplied), true,
         PF::DXT5, PF::RGBA8888, 1},
        {"DDS DXT5, premultiplied, 3 levels", c::dds("DXT5", 4, 4, 3, dxt5Chain, 0x4 | c::kDDSAlphaPremultiplied),
         true, PF::DXT5, PF::RGBA8888, 3},
        {"KTX ATC", c::ktx(c::kATCInterpolatedAlpha, 4, 4, {atcBlock}), false, PF::ATC_RGBA_INTERPOLATED,
         PF::RGBA8888, 1},
        {"KTX ATC, 3 levels", c::ktx(c::kATCInterpolatedAlpha, 4, 4, {atcBlock, atcBlock, atcBlock}), false,
         PF::ATC_RGBA_INTERPOLATED, PF::RGBA8888, 3},
        {"PVR3 PVRTC, no flag", c::pvr3(kPVRTC4RGBA, 8, 8, 1, 0, {}, pvrtc8x8), false, PF::PVRTC4A, PF::RGBA8888, 1},
        {"PVR3 PVRTC, no flag, 4 levels", c::pvr3(kPVRTC4RGBA, 8, 8, 4, 0, {}, pvrtcChain), false, PF::PVRTC4A,
         PF::RGBA8888, 4},
        {"PVR3 PVRTC, premultiplied", c::pvr3(kPVRTC4RGBA, 8, 8, 1, c::kPVR3Premultiplied, {}, pvrtc8x8), true,
         PF::PVRTC4A, PF::RGBA8888, 1},
        {"PVR3 PVRTC, premultiplied, 4 levels", c::pvr3(kPVRTC4RGBA, 8, 8, 4, c::kPVR3Premultiplied, {}, pvrtcChain),
         true, PF::PVRTC4A, PF::RGBA8888, 4},
    };
}

TEST(ContainerStoredAlphaTest, PremultipliedExactlyWhenTheFileSaysSoOnBothPaths) {
    // Runs every row once decoded in software and once kept for the GPU.
    for (const bool hardware : {false, true}) {
        // Set before each pass, so every row in it sees the path under test.
        test::setCompressedTexturesSupported(hardware);
        for (const StoredAlphaCase& row : storedAlphaCases()) {
            SCOPED_TRACE(std::string(row.what) + (hardware ? ", kept for the GPU" : ", decoded"));
            ImageRef image;
            ASSERT_TRUE(decode(image.image, row.file));
            EXPECT_EQ(image->getRenderFormat(), hardware ? row.hardwareFormat : row.softwareFormat);
            EXPECT_EQ(image->getNumberOfMipmaps(), row.levels);
            // The premultiplied flag must match the row on both paths.
            EXPECT_EQ(image->hasPremultipliedAlpha(), row.premultiplied);
        }
    }
    // Discards the configuration the loop ran with, so later tests get a fresh one.
    Configuration::destroyInstance();
}

}  // namespace
}  // namespace tessel
