/*
 * Decodes files built in memory by the test encoders and checks what Image reports: detected
 * format, render format, premultiplied flag, size and pixel bytes. The files cover PNG, JPEG,
 * TIFF, WebP, the TGA fallback, gzip and TSZ wrappers, raw pixels and loading through search
 * paths. Each image lives in an ImageRef, which releases it when the scope ends, including after a
 * failed ASSERT. Failing decodes are checked to leave no pixel data behind.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "image_test_encoders.h"
#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/zip_utils.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/renderer/image.h"

namespace tessel {
namespace {

using test::Bytes;
using PF = Texture2D::PixelFormat;

// Creates one Image per scope and releases it in the destructor, so an early return from an ASSERT
// still frees it.
struct ImageRef {
    Image* image = new Image();
    ~ImageRef() { image->release(); }
    Image* operator->() const { return image; }
};

bool decode(Image* image, const Bytes& bytes) {
    return image->initFromEncodedData(bytes.data(), static_cast<ssize_t>(bytes.size()));
}

// Copies exactly getDataLength() bytes from getData().
Bytes pixelsOf(const Image* image) {
    return Bytes(image->getData(), image->getData() + image->getDataLength());
}

// The cases pin down minimum lengths. Eight bytes starting with 0xFF 0xD8 are JPEG but four are
// not, and the eight-byte PNG signature alone is unknown while nine bytes are PNG. TIFF needs five
// bytes, not four. The PVR2 tag sits at offset 44 of a 52-byte buffer, and the PVR3 tag at offset
// 0.
TEST(ImageTest, DetectsFormatsByLeadingBytes) {
    Bytes pvr2(52, 0);
    std::memcpy(&pvr2[44], "PVR!", 4);
    Bytes pvr3(52, 0);
    std::memcpy(&pvr3[0], "PVR\x03", 4);
    Bytes pkm = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 8, 0, 8, 0, 8};
    struct Case {
        Bytes bytes;
        Image::Format format;
    } cases[] = {
        {{0xFF, 0xD8, 0, 0, 0, 0, 0, 0}, Image::Format::JPEG},
        {{0xFF, 0xD8, 0, 0}, Image::Format::UNKNOWN},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, Image::Format::PNG},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Image::Format::UNKNOWN},
        {{'I', 'I', 0x2A, 0, 8}, Image::Format::TIFF},
        {{'M', 'M', 0, 0x2A, 0}, Image::Format::TIFF},
        {{'I', 'I', 0x2A, 0}, Image::Format::UNKNOWN},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0}, Image::Format::WEBP},
        {pvr2, Image::Format::PVR},
        {pvr3, Image::Format::PVR},
        {pkm, Image::Format::ETC},
        {{'D', 'D', 'S', ' '}, Image::Format::S3TC},
        {{0xAB, 'K', 'T', 'X', ' ', '1', '1'}, Image::Format::ATITC},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, Image::Format::UNKNOWN},
    };
    // Cases have no name, so the message identifies one by its size and first byte.
    for (const Case& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), c.format)
            << "case of " << c.bytes.size() << " bytes starting " << int(c.bytes[0]);
    }
}

// Premultiplying scales each colour by alpha / 255, rounding down. Index 2, (200, 100, 50) with
// alpha 128, gives 200 * 128 / 255 = 100.4, then 50.2 and 25.1, so 100, 50, 25. Index 1 is white
// with alpha 0 and becomes all zero.
TEST(ImageTest, PngLayoutsAndPremultiplying) {
    // Palette with transparency: RGBA8888 with premultiplied colours.
    test::PngOptions palette;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {255, 255, 255}, {200, 100, 50}};
    palette.transparency = {255, 0, 128};
    ImageRef image;
    ASSERT_TRUE(decode(image.image, test::encodePNG(3, 1, {0, 1, 2}, palette)));
    EXPECT_EQ(image->getFileType(), Image::Format::PNG);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_EQ(pixelsOf(image.image), (Bytes{255, 0, 0, 255, 0, 0, 0, 0, 100, 50, 25, 128}));

    // 16-bit grey keeps each sample's high byte, so 0x1234 gives 0x12. The 1-bit row 0x80 holds
    // the bits 1 and 0, which widen to 255 and 0.
    struct Case {
        test::PngOptions options;
        int width;
        Bytes rows;
        PF format;
        Bytes pixels;
    } cases[] = {
        // 16-bit grey is stripped to 8 bits.
        {{PNG_COLOR_TYPE_GRAY, 16}, 2, {0x12, 0x34, 0xAB, 0xCD}, PF::L8, {0x12, 0xAB}},
        // 1-bit grey widens to 0 / 255.
        {{PNG_COLOR_TYPE_GRAY, 1}, 2, {0x80}, PF::L8, {255, 0}},
        {{PNG_COLOR_TYPE_GRAY_ALPHA, 8}, 1, {7, 9}, PF::LA88, {7, 9}},
        {{PNG_COLOR_TYPE_RGB, 8}, 1, {1, 2, 3}, PF::RGB888, {1, 2, 3}},
        {{PNG_COLOR_TYPE_RGB, 8, true}, 1, {4, 5, 6}, PF::RGB888, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        ImageRef img;
        ASSERT_TRUE(decode(img.image, test::encodePNG(c.width, 1, c.rows, c.options)));
        EXPECT_EQ(img->getRenderFormat(), c.format);
        EXPECT_FALSE(img->hasPremultipliedAlpha());
        EXPECT_EQ(pixelsOf(img.image), c.pixels);
    }

    // An interlaced image comes out in plain row order.
    test::PngOptions interlaced{PNG_COLOR_TYPE_GRAY, 8, true};
    // Values i * 3 for 64 pixels reach only 189, so every pixel differs and any reordering left
    // over from interlacing would show.
    Bytes rows(8 * 8);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<unsigned char>(i * 3);
    ImageRef img;
    ASSERT_TRUE(decode(img.image, test::encodePNG(8, 8, rows, interlaced)));
    EXPECT_EQ(pixelsOf(img.image), rows);
}

// Dropping 20 bytes loses the end chunk and part of the data before it. Each failure must also
// leave data null and length 0.
TEST(ImageTest, BrokenPngFails) {
    const Bytes good = test::encodePNG(4, 4, Bytes(4 * 4 * 3, 9), {PNG_COLOR_TYPE_RGB, 8});
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size()) - 20);
    Bytes corrupt = good;
    corrupt[20] ^= 0xFF;  // inside the header chunk: its CRC no longer matches
    for (const Bytes* bytes : {&truncated, &corrupt}) {
        ImageRef img;
        EXPECT_FALSE(decode(img.image, *bytes));
        EXPECT_EQ(img->getData(), nullptr);
        EXPECT_EQ(img->getDataLength(), 0);
    }
}

TEST(ImageTest, Jpeg) {
    Bytes rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 40;
        rgb[i + 2] = 90;
    }
    ImageRef colour;
    ASSERT_TRUE(decode(colour.image, test::encodeJPEG(8, 8, 3, rgb)));
    EXPECT_EQ(colour->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(colour->getWidth(), 8);
    EXPECT_EQ(colour->getDataLength(), 8 * 8 * 3);
    EXPECT_FALSE(colour->hasPremultipliedAlpha());
    // JPEG is lossy, so colours are compared within a small tolerance rather than exactly.
    EXPECT_NEAR(colour->getData()[0], 200, 3);
    EXPECT_NEAR(colour->getData()[1], 40, 3);
    EXPECT_NEAR(colour->getData()[2], 90, 3);

    ImageRef grey;
    ASSERT_TRUE(decode(grey.image, test::encodeJPEG(16, 8, 1, Bytes(16 * 8, 77))));
    EXPECT_EQ(grey->getRenderFormat(), PF::L8);
    EXPECT_EQ(grey->getDataLength(), 16 * 8);
    EXPECT_NEAR(grey->getData()[100], 77, 2);

    ImageRef broken;
    // A start marker, then a frame header whose length field claims 3 bytes and is followed by
    // almost nothing.
    EXPECT_FALSE(decode(broken.image, {0xFF, 0xD8, 0xFF, 0xC0, 0, 3, 1, 2, 3, 4}));
    EXPECT_EQ(broken->getData(), nullptr);
}

TEST(ImageTest, Tiff) {
    const Bytes rgba = {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 255, 255, 10, 20, 30, 255};
    const Bytes file = test::encodeTIFF(2, 2, rgba);
    ImageRef image;
    ASSERT_TRUE(decode(image.image, file));
    EXPECT_EQ(image->getFileType(), Image::Format::TIFF);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(image.image), rgba);

    // Header and directory intact but the pixel strip cut off: a failure,
    // not an image of whatever the buffer held.
    Bytes cut = file;
    // Bytes 4 to 7 hold the first directory's offset, little-endian. The ASSERT makes sure the
    // strip lies between the 8-byte header and that directory before overwriting it.
    const uint32_t firstIfd = cut[4] | cut[5] << 8 | cut[6] << 16 | static_cast<uint32_t>(cut[7]) << 24;
    ASSERT_GT(firstIfd, 8u);
    std::memset(&cut[8], 0xFF, firstIfd - 8);  // garbage deflate data
    ImageRef broken;
    EXPECT_FALSE(decode(broken.image, cut));
    EXPECT_EQ(broken->getData(), nullptr);

    ImageRef headerOnly;
    // The directory offset 0xFFFF points far past this 8-byte file.
    EXPECT_FALSE(decode(headerOnly.image, {'I', 'I', 0x2A, 0, 0xFF, 0xFF, 0, 0}));
}

TEST(ImageTest, WebP) {
    Bytes rgba(3 * 2 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 11);
    const Bytes file = test::encodeWebPLossless(3, 2, rgba);
    ImageRef image;
    ASSERT_TRUE(decode(image.image, file));
    EXPECT_EQ(image->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_EQ(pixelsOf(image.image), rgba);

    Bytes truncated(file.begin(), file.begin() + static_cast<long>(file.size()) - 8);
    ImageRef broken;
    EXPECT_FALSE(decode(broken.image, truncated));
    EXPECT_EQ(broken->getData(), nullptr);
}

// The 18-byte header holds the ID length at byte 0, the type at byte 2, the low bytes of width and
// height at 12 and 14 (so sizes stay under 256) and bits per pixel at 16. The ID field, filled
// with 'x', and then the pixels follow.
Bytes tga(int type, int width, int height, int depth, const Bytes& pixels, int idLength = 0) {
    Bytes h(18, 0);
    h[0] = static_cast<unsigned char>(idLength);
    h[2] = static_cast<unsigned char>(type);
    h[12] = static_cast<unsigned char>(width);
    h[14] = static_cast<unsigned char>(height);
    h[16] = static_cast<unsigned char>(depth);
    h.insert(h.end(), static_cast<size_t>(idLength), 'x');
    h.insert(h.end(), pixels.begin(), pixels.end());
    return h;
}

// True-colour files (type 2) are stored blue first and come out swapped: {1, 2, 3, 4} becomes {3,
// 2, 1, 4}, while 16-bit pixels keep their stored bytes. Grey (type 3) is accepted only at 8 bits.
// A 2 x 2 24-bit image needs 12 bytes and is given 3. On failure the file type stays UNKNOWN.
TEST(ImageTest, TgaFallback) {
    struct Case {
        Bytes file;
        bool ok;
        PF format;
        Bytes pixels;
    } cases[] = {
        {tga(2, 1, 1, 32, {1, 2, 3, 4}, 3), true, PF::RGBA8888, {3, 2, 1, 4}},
        {tga(2, 1, 1, 24, {1, 2, 3}), true, PF::RGB888, {3, 2, 1}},
        {tga(2, 1, 1, 16, {1, 2}), true, PF::RGBA5551, {1, 2}},
        {tga(3, 2, 1, 8, {9, 8}), true, PF::L8, {9, 8}},
        {tga(10, 2, 1, 8, {0x81, 5}), false, PF::NONE, {}},  // run-length grey is not a layout
        {tga(3, 1, 1, 16, {1, 2}), false, PF::NONE, {}},
        {tga(2, 2, 2, 24, {1, 2, 3}), false, PF::NONE, {}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, PF::NONE, {}},
    };
    for (const Case& c : cases) {
        ImageRef image;
        EXPECT_EQ(decode(image.image, c.file), c.ok);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_EQ(image->getFileType(), c.ok ? Image::Format::TGA : Image::Format::UNKNOWN);
        if (c.ok) {
            EXPECT_EQ(pixelsOf(image.image), c.pixels);
            EXPECT_FALSE(image->hasPremultipliedAlpha());
        } else {
            EXPECT_EQ(image->getData(), nullptr);
        }
    }
}

// zlib reads windowBits 15 as a zlib header and 15 + 16 as a gzip header. Sizing the output at
// deflateBound plus slack lets a single Z_FINISH call finish the stream, and total_out then trims
// the buffer.
Bytes zlibWrap(const Bytes& data, int windowBits) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

TEST(ImageTest, GzipAndTszWrappedFiles) {
    const Bytes png = test::encodePNG(2, 1, {1, 2, 3, 4, 5, 6}, {PNG_COLOR_TYPE_RGB, 8});
    const Bytes gzip = zlibWrap(png, 15 + 16);
    // The TSZ layout is "TSZ", a variant byte, eight zero bytes, the unpacked length big-endian at
    // bytes 12 to 15, then a zlib stream.
    auto tsz = [&](char variant) {
        const auto n = static_cast<uint32_t>(png.size());
        Bytes b = {'T', 'S', 'Z', static_cast<unsigned char>(variant), 0, 0, 0, 0, 0, 0, 0, 0,
                   static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                   static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
        const Bytes z = zlibWrap(png, 15);
        b.insert(b.end(), z.begin(), z.end());
        if (variant == 'p') {
            // Deciphering is an XOR: running it over the plain layout enciphers.
            unsigned char* out = nullptr;
            if (ZipUtils::inflateTSZBuffer(b.data(), static_cast<ssize_t>(b.size()), &out) >= 0) std::free(out);
        }
        return b;
    };
    for (const Bytes& wrapped : {gzip, tsz('!'), tsz('p')}) {
        const Bytes before = wrapped;
        ImageRef image;
        ASSERT_TRUE(decode(image.image, wrapped));
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(pixelsOf(image.image), (Bytes{1, 2, 3, 4, 5, 6}));
        // Decoding must unpack into its own buffer; for the 'p' variant that also means
        // deciphering a copy.
        EXPECT_EQ(wrapped, before);  // the caller's bytes are left alone
    }
    // Twelve bytes keep little more than the gzip header, so inflating fails.
    Bytes brokenGzip(gzip.begin(), gzip.begin() + 12);
    ImageRef image;
    EXPECT_FALSE(decode(image.image, brokenGzip));
    EXPECT_FALSE(image->initFromEncodedData(nullptr, 10));
    EXPECT_FALSE(image->initFromEncodedData(png.data(), 0));
}

// Raw RGBA input is copied, not adopted, which is why the data pointer differs from the caller's
// buffer.
TEST(ImageTest, RawPixelsAndPremultiplying) {
    const Bytes pixels = {255, 255, 255, 0, 200, 100, 50, 255, 200, 100, 50, 128, 1, 2, 3, 4};
    ImageRef image;
    ASSERT_TRUE(image->initFromRawPixels(pixels.data(), 16, 2, 2, 8, false));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(image.image), pixels);
    EXPECT_NE(image->getData(), pixels.data());

    image->premultiplyAlpha();
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    // The last pixel (1, 2, 3) with alpha 4 becomes 0, 0, 0, since 3 * 4 / 255 rounds down to 0.
    EXPECT_EQ(pixelsOf(image.image), (Bytes{0, 0, 0, 0, 200, 100, 50, 255, 100, 50, 25, 128, 0, 0, 0, 4}));

    // Zero width, 15 bytes where 2 * 2 * 4 = 16 are needed, and negative sizes are refused. A
    // refused call also drops the pixels the earlier success had set.
    EXPECT_FALSE(image->initFromRawPixels(pixels.data(), 16, 0, 2, 8, false));
    EXPECT_FALSE(image->initFromRawPixels(pixels.data(), 15, 2, 2, 8, false));  // too few bytes
    EXPECT_FALSE(image->initFromRawPixels(pixels.data(), 16, -2, -2, 8, false));
    EXPECT_EQ(image->getData(), nullptr);
}

TEST(ImageTest, FromFilesThroughTheSearchPaths) {
    tessel::testing::ScratchDir dir;
    // The singleton is rebuilt here so it takes the scratch root, and destroyed again at the end
    // so other tests do not see these search paths.
    FileUtils::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    static_cast<FileUtilsLinux*>(files)->setResourceRoot(dir.path());
    files->setSearchPaths({"res"});
    const Bytes png = test::encodePNG(1, 1, {9, 8, 7}, {PNG_COLOR_TYPE_RGB, 8});
    const std::string full = dir.write("res/dot.png", std::string(png.begin(), png.end()));
    dir.write("res/empty.png", "");

    ImageRef image;
    // The bare name resolves through the "res" search path, and the full path is recorded on the
    // image.
    ASSERT_TRUE(image->initFromFile("dot.png"));
    EXPECT_EQ(image->getFilePath(), full);
    EXPECT_EQ(pixelsOf(image.image), (Bytes{9, 8, 7}));

    ImageRef threadSafe;
    // This call is given the full path rather than a name to resolve.
    ASSERT_TRUE(threadSafe->initFromFileThreadSafe(full));
    EXPECT_EQ(threadSafe->getFilePath(), full);
    EXPECT_EQ(threadSafe->getWidth(), 1);

    ImageRef missing;
    EXPECT_FALSE(missing->initFromFile("missing.png"));
    // A name that resolves to nothing leaves the file path empty. A file that exists but is empty
    // fails as well.
    EXPECT_EQ(missing->getFilePath(), "");
    ImageRef empty;
    EXPECT_FALSE(empty->initFromFile("empty.png"));
    FileUtils::destroyInstance();
}

TEST(ImageTest, FreshImageState) {
    ImageRef image;
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(image->getRenderFormat(), PF::NONE);
    // A fresh image with no data already reports premultiplied alpha.
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getNumberOfMipmaps(), 0);
}

}  // namespace
}  // namespace tessel
