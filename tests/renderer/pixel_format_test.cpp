/*
 * Checks Texture2D::convertToFormat with one sample pixel per conversion rule, with format pairs
 * that have no rule, and with a byte count that is not a whole number of pixels. It then checks
 * the pixel format info table and the process-wide default format. Converted output comes back in
 * a new buffer, which the tests release with std::free. Pairs without a rule return the input
 * pointer and length and report the source format. Expected 16-bit packed pixels are built with
 * word() in host byte order.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tessel/renderer/texture2d.h"

namespace tessel {
namespace {

using PF = Texture2D::PixelFormat;

// Copies w's two bytes in host order; on a little-endian host, 0xBBBF becomes {0xBF, 0xBB}.
std::vector<uint8_t> word(uint16_t w) {
    std::vector<uint8_t> bytes(2);
    std::memcpy(bytes.data(), &w, 2);
    return bytes;
}

// Worked examples: L8 0xB7 to RGB565 keeps 0xB7 >> 3 = 0x16 for red and blue and 0xB7 >> 2 = 0x2D
// for green. For RGBA4444, each colour nibble is 0xB7 >> 4 = 0xB, and alpha 255 gives 0xF, so the
// word is 0xBBBF.
struct ConversionCase {
    PF source;
    std::vector<uint8_t> pixel;
    PF target;
    std::vector<uint8_t> expected;
};

// One pixel per rule, with channel values whose low bits are dropped by the
// packed layouts so that wrong shifts show. Luma of (200, 100, 50) is
// (59800 + 58700 + 5700 + 500) / 1000 = 124.
const ConversionCase kConversions[] = {
    {PF::L8, {0xB7}, PF::RGBA8888, {0xB7, 0xB7, 0xB7, 255}},
    {PF::L8, {0xB7}, PF::RGB888, {0xB7, 0xB7, 0xB7}},
    {PF::L8, {0xB7}, PF::RGB565, word((0xB7 >> 3) << 11 | (0xB7 >> 2) << 5 | (0xB7 >> 3))},
    {PF::L8, {0xB7}, PF::LA88, {0xB7, 255}},
    {PF::L8, {0xB7}, PF::RGBA4444, word(0xBBBF)},
    {PF::L8, {0xB7}, PF::RGBA5551, word(0x16 << 11 | 0x16 << 6 | 0x16 << 1 | 1)},

    {PF::LA88, {0xB7, 0x81}, PF::RGBA8888, {0xB7, 0xB7, 0xB7, 0x81}},
    {PF::LA88, {0xB7, 0x81}, PF::RGB888, {0xB7, 0xB7, 0xB7}},
    {PF::LA88, {0xB7, 0x81}, PF::RGB565, word(0x16 << 11 | 0x2D << 5 | 0x16)},
    {PF::LA88, {0xB7, 0x81}, PF::A8, {0x81}},
    {PF::LA88, {0xB7, 0x81}, PF::L8, {0xB7}},
    {PF::LA88, {0xB7, 0x81}, PF::RGBA4444, word(0xBBB8)},
    {PF::LA88, {0xB7, 0x7F}, PF::RGBA5551, word(0x16 << 11 | 0x16 << 6 | 0x16 << 1 | 0)},

    {PF::RGB888, {255, 128, 0}, PF::RGBA8888, {255, 128, 0, 255}},
    {PF::RGB888, {255, 128, 0}, PF::RGB565, word(0x1F << 11 | 0x20 << 5 | 0)},
    {PF::RGB888, {200, 100, 50}, PF::L8, {124}},
    {PF::RGB888, {200, 100, 50}, PF::LA88, {124, 255}},
    {PF::RGB888, {255, 128, 0}, PF::RGBA4444, word(0xF80F)},
    {PF::RGB888, {255, 128, 0}, PF::RGBA5551, word(0x1F << 11 | 0x10 << 6 | 0 << 1 | 1)},

    {PF::RGBA8888, {200, 100, 50, 0x90}, PF::RGB888, {200, 100, 50}},
    {PF::RGBA8888, {200, 100, 50, 0x90}, PF::RGB565, word(25 << 11 | 25 << 5 | 6)},
    {PF::RGBA8888, {200, 100, 50, 0x90}, PF::A8, {0x90}},
    {PF::RGBA8888, {200, 100, 50, 0x90}, PF::L8, {124}},
    {PF::RGBA8888, {200, 100, 50, 0x90}, PF::LA88, {124, 0x90}},
    {PF::RGBA8888, {200, 100, 50, 0x90}, PF::RGBA4444, word(0xC639)},
    {PF::RGBA8888, {200, 100, 50, 0x90}, PF::RGBA5551, word(25 << 11 | 12 << 6 | 6 << 1 | 1)},
};

TEST(PixelFormatConversion, EveryRuleProducesItsPackedPixel) {
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(testing::Message() << "source " << static_cast<int>(c.source) << " target "
                                        << static_cast<int>(c.target));
        // Two identical pixels: the second shows that the output advances by
        // the target's pixel size.
        std::vector<uint8_t> in = c.pixel;
        // Duplicates the pixel in place; the expected bytes are doubled in the same way below.
        in.insert(in.end(), c.pixel.begin(), c.pixel.end());
        unsigned char* out = nullptr;
        ssize_t outLength = 0;
        const PF result = Texture2D::convertToFormat(in.data(), static_cast<ssize_t>(in.size()), c.source,
                                                     c.target, &out, &outLength);
        // Returning the target format and a pointer other than the input shows that a conversion
        // ran into a new buffer.
        ASSERT_EQ(result, c.target);
        ASSERT_NE(out, in.data());
        std::vector<uint8_t> expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // Two target pixels. For example, RGB888 to RGBA8888 gives 2 x 4 = 8 bytes.
        ASSERT_EQ(outLength, static_cast<ssize_t>(expected.size()));
        EXPECT_EQ(std::vector<uint8_t>(out, out + outLength), expected);
        std::free(out);
    }
}

TEST(PixelFormatConversion, PairsWithoutRuleKeepTheSameBuffer) {
    const struct {
        PF source;
        PF requested;
    } kUnchanged[] = {
        {PF::RGBA8888, PF::RGBA8888}, {PF::RGB888, PF::AUTO},       {PF::RGBA8888, PF::BGRA8888},
        {PF::BGRA8888, PF::RGBA8888}, {PF::RGB565, PF::RGBA8888},   {PF::A8, PF::RGBA8888},
        {PF::RGBA4444, PF::RGB888},   {PF::RGBA5551, PF::RGBA8888}, {PF::L8, PF::A8},
        {PF::RGB888, PF::A8},         {PF::PVRTC4, PF::RGBA8888},   {PF::RGBA8888, PF::NONE},
    };
    // Twelve bytes is a whole number of pixels for 1-, 2-, 3- and 4-byte formats alike.
    uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const auto& c : kUnchanged) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.source) << " -> " << static_cast<int>(c.requested));
        unsigned char* out = nullptr;
        ssize_t outLength = 0;
        EXPECT_EQ(Texture2D::convertToFormat(pixels, sizeof pixels, c.source, c.requested, &out, &outLength),
                  c.source);
        // The same pointer shows that no copy was made.
        EXPECT_EQ(out, pixels);
        EXPECT_EQ(outLength, static_cast<ssize_t>(sizeof pixels));
    }
}

TEST(PixelFormatConversion, PartialTrailingPixelIsDropped) {
    // Seven bytes of RGB888 are two whole pixels and one stray byte.
    const uint8_t in[7] = {255, 128, 0, 255, 128, 0, 99};
    unsigned char* out = nullptr;
    ssize_t outLength = 0;
    ASSERT_EQ(Texture2D::convertToFormat(in, sizeof in, PF::RGB888, PF::RGBA8888, &out, &outLength), PF::RGBA8888);
    // Seven bytes / 3 gives 2 whole pixels, so the output is 2 x 4 = 8 bytes and the stray byte 99
    // is not converted.
    EXPECT_EQ(outLength, 8);
    std::free(out);
}

TEST(PixelFormatTable, HoldsExactlyTheUploadableLayouts) {
    const auto& table = Texture2D::getPixelFormatInfoTable();
    EXPECT_EQ(table.size(), 13u);
    // AUTO, NONE and these compressed formats have no entry in the table.
    for (PF missing : {PF::AUTO, PF::NONE, PF::ETC1, PF::DXT1, PF::DXT3, PF::DXT5, PF::ATC_RGB,
                       PF::ATC_RGBA_EXPLICIT, PF::ATC_RGBA_INTERPOLATED}) {
        EXPECT_EQ(table.count(missing), 0u) << static_cast<int>(missing);
    }

    const auto& a8 = table.at(PF::A8);
    EXPECT_FALSE(a8.alpha);
    EXPECT_EQ(a8.bpp, 8);

    const auto& bgra = table.at(PF::BGRA8888);
    // BGRA8888 uses one and the same enum value for both the internal format and the format.
    EXPECT_EQ(bgra.internalFormat, 0x80E1u);
    EXPECT_EQ(bgra.format, 0x80E1u);

    const auto& rgba4444 = table.at(PF::RGBA4444);
    EXPECT_EQ(rgba4444.type, static_cast<GLenum>(GL_UNSIGNED_SHORT_4_4_4_4));
    EXPECT_EQ(rgba4444.bpp, 16);

    const auto& pvrtc2 = table.at(PF::PVRTC2A);
    EXPECT_TRUE(pvrtc2.compressed);
    EXPECT_TRUE(pvrtc2.alpha);
    EXPECT_EQ(pvrtc2.bpp, 2);
    EXPECT_EQ(pvrtc2.internalFormat, static_cast<GLenum>(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG));
    // A compressed entry carries kNoGLEnum in place of a pixel format enum.
    EXPECT_EQ(pvrtc2.format, Texture2D::kNoGLEnum);

    EXPECT_FALSE(table.at(PF::RGB888).alpha);
    EXPECT_TRUE(table.at(PF::LA88).alpha);
    EXPECT_FALSE(table.at(PF::PVRTC4).alpha);
}

TEST(PixelFormatTable, DefaultPixelFormatIsProcessWide) {
    // Other tests' directors set it at start-up: only the round trip is ours.
    const PF before = Texture2D::getDefaultPixelFormat();
    Texture2D::setDefaultPixelFormat(PF::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultPixelFormat(), PF::RGBA4444);
    Texture2D::setDefaultPixelFormat(before);
}

}  // namespace
}  // namespace tessel
