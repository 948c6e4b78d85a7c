#include <gtest/gtest.h>

#include <dirent.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/renderer/image.h"

namespace tessel {
namespace {

using testing::ScratchDir;

// PNG colour type from the header chunk: 2 RGB, 6 RGBA.
int pngColorType(const std::string& bytes) { return bytes.size() > 25 ? static_cast<uint8_t>(bytes[25]) : -1; }

bool isJpeg(const std::string& bytes) {
    return bytes.size() > 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8;
}

bool isPng(const std::string& bytes) { return bytes.compare(0, 4, "\x89PNG") == 0; }

// A 2 x 2 RGBA image: opaque red and green on the top row, a half-covered
// premultiplied blue and a transparent pixel below.
Image* makeRgbaImage() {
    const std::vector<uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 64, 128, 0, 0, 0, 0};
    auto* image = new Image();
    image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 2, 2, 8, true);
    return image;
}

size_t entriesIn(const std::string& dir) {
    size_t count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return count;
}

TEST(ImageSaving, TheLowerCasedPathChoosesTheEncoderAndAlphaIsKeptOnlyForPngWithoutToRgb) {
    ScratchDir dir;
    Image* image = makeRgbaImage();
    struct Case {
        const char* name;
        bool toRGB;
        bool png;
        int colorType;
    };
    const Case cases[] = {
        {"photo.JPG", false, false, 0},  {"photo.jpg", true, false, 0},   {"Shot.PNG", false, true, 6},
        {"Shot.PNG", true, true, 2},     {"a.png.bak", false, true, 6},   {"noextension", false, false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(image->saveToFile(dir.path(c.name), c.toRGB)) << c.name;
        const std::string bytes = ScratchDir::read(dir.path(c.name));
        if (c.png) {
            EXPECT_TRUE(isPng(bytes)) << c.name;
            EXPECT_EQ(pngColorType(bytes), c.colorType) << c.name << " to RGB " << c.toRGB;
        } else {
            EXPECT_TRUE(isJpeg(bytes)) << c.name;
        }
    }
    // Written whole through a temporary file: nothing else is left behind.
    EXPECT_EQ(entriesIn(dir.path()), 5u);
    image->release();
}

TEST(ImageSaving, SavedPixelsReadBackWithAlphaUnmultipliedAndTheTopRowFirst) {
    ScratchDir dir;
    Image* image = makeRgbaImage();
    ASSERT_TRUE(image->saveToFile(dir.path("round.png"), false));
    image->release();

    auto* back = new Image();
    ASSERT_TRUE(back->initFromFile(dir.path("round.png")));
    ASSERT_EQ(back->getRenderFormat(), Texture2D::PixelFormat::RGBA8888);
    const unsigned char* p = back->getData();
    // Stored unmultiplied (blue 128 at alpha 128), premultiplied again by the decoder.
    const std::vector<uint8_t> expected{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 64, 128, 0, 0, 0, 0};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(p[i], expected[i], 1) << i;
    back->release();

    // RGB images keep three channels; JPEG at best quality stays close.
    ASSERT_TRUE(testing::writePng(dir.path("rgb.png"), 2, 1, 3, {10, 200, 30, 250, 250, 250}));
    auto* rgb = new Image();
    ASSERT_TRUE(rgb->initFromFile(dir.path("rgb.png")));
    ASSERT_FALSE(rgb->hasAlpha());
    ASSERT_TRUE(rgb->saveToFile(dir.path("rgb-copy.png"), false));
    EXPECT_EQ(pngColorType(ScratchDir::read(dir.path("rgb-copy.png"))), 2);
    ASSERT_TRUE(rgb->saveToFile(dir.path("rgb.jpg")));
    rgb->release();
    auto* jpeg = new Image();
    ASSERT_TRUE(jpeg->initFromFile(dir.path("rgb.jpg")));
    EXPECT_EQ(jpeg->getWidth(), 2);
    jpeg->release();
}

// Only premultiplied pixels are unmultiplied for the file: straight colours
// are stored as they are, so both kinds read back alike.
TEST(ImageSaving, PngColoursFollowTheImagesPremultipliedFlag) {
    ScratchDir dir;
    const struct {
        bool premultiplied;
        std::vector<uint8_t> pixel;
    } cases[] = {{true, {0, 0, 100, 128}}, {false, {0, 0, 200, 128}}};
    for (const auto& c : cases) {
        auto* image = new Image();
        ASSERT_TRUE(image->initFromRawPixels(c.pixel.data(), 4, 1, 1, 8, c.premultiplied));
        ASSERT_TRUE(image->saveToFile(dir.path("half.png"), false));
        image->release();
        auto* back = new Image();
        ASSERT_TRUE(back->initFromFile(dir.path("half.png")));
        // The decoder hands out premultiplied colours: blue 200 at half cover is 100.
        EXPECT_NEAR(back->getData()[2], 100, 1) << "premultiplied " << c.premultiplied;
        EXPECT_EQ(back->getData()[3], 128);
        back->release();
    }
}

TEST(ImageSaving, FailuresAreReportedAndLeaveNoFile) {
    ScratchDir dir;
    Image* image = makeRgbaImage();
    EXPECT_FALSE(image->saveToFile(dir.path("missing/shot.png"), false));
    EXPECT_FALSE(image->saveToFile("", false));
    image->release();

    auto* empty = new Image();
    EXPECT_FALSE(empty->saveToFile(dir.path("empty.png"), false));
    empty->release();
    EXPECT_EQ(entriesIn(dir.path()), 0u);
}

}  // namespace
}  // namespace tessel
