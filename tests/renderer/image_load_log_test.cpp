/*
 * Each row of kLogCases becomes two tests, one loading through the texture cache at once and one
 * in the background. SetUp writes the row's bytes under its file name before either body runs, or
 * writes nothing for a missing file. The body loads the file while a LogLines object is alive and
 * checks the texture against the row's `loads`. expectOneLineOrNone then checks the captured
 * lines: none for a good file; otherwise exactly one, naming the file, its resolved path when the
 * file exists, and the row's phrase.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image_test_encoders.h"
#include "support/container_files.h"
#include "support/log_lines.h"
#include "texture_cache_fixture.h"
#include "tessel/renderer/texture2d.h"

// A failed image load logs exactly one line, naming the file (or the name
// no search path finds), whether the texture cache loads it at once or in
// the background; a good file logs nothing.

namespace tessel {
namespace test {
namespace {

namespace c = containers;

// Keeps the first size / 2 bytes, rounding down, so the file's start is intact and its second
// half, end included, is gone.
Bytes cutInHalf(Bytes file) {
    file.resize(file.size() / 2);
    return file;
}

// A linear congruential generator with a fixed seed gives the same bytes on every run. Bits 16 to
// 23 of each state become one byte. Noise compresses badly, so halving a file built from it cuts
// into the pixel data rather than past it.
Bytes noise(size_t count) {
    Bytes out(count);
    uint32_t state = 12345;
    for (auto& byte : out) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return out;
}

// A baseline JPEG whose frame header claims another size.
Bytes jpegClaiming(int width, int height) {
    Bytes file = encodeJPEG(8, 8, 3, Bytes(8 * 8 * 3, 90));
    // Scanning starts after the two-byte start marker, and i + 8 < size keeps all four written
    // bytes inside the file. After the 0xFFC0 marker come a two-byte length and one precision
    // byte, so height sits at i + 5 and i + 6 and width at i + 7 and i + 8, high byte first. For
    // example, 20000 is written as 0x4E, 0x20.
    for (size_t i = 2; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = static_cast<unsigned char>(height >> 8);
            file[i + 6] = static_cast<unsigned char>(height);
            file[i + 7] = static_cast<unsigned char>(width >> 8);
            file[i + 8] = static_cast<unsigned char>(width);
            return file;
        }
    }
    // The test is marked failed, but the file comes back unchanged and still claims 8 x 8.
    ADD_FAILURE() << "no frame header";
    return file;
}

// One row of the table: its name becomes the test's name, `loads` says whether a texture is
// expected and no line at all, and `says` is checked only when not null.
struct LogCase {
    const char* name;
    const char* file;
    std::function<Bytes()> contents;  // null: the file is not written
    bool loads;
    const char* says;  // what the one line says besides the file, if anything
};

// Failure messages from the parameterised tests print only the row's name, not the struct's bytes.
void PrintTo(const LogCase& row, std::ostream* out) { *out << row.name; }

const char* const kTooLarge = "is larger than the engine takes";

const LogCase kLogCases[] = {
    {"GoodPNG", "good.png", [] { return encodePNG(4, 2, Bytes(4 * 2 * 4, 200), {}); }, true, nullptr},
    {"GoodJPEG", "good.jpg", [] { return encodeJPEG(8, 8, 3, Bytes(8 * 8 * 3, 90)); }, true, nullptr},
    {"GoodDDS", "good.dds",
     [] {
         // One DXT5 block covers 4 x 4 pixels: the alpha half comes first, then the colour half,
         // giving one mip level of one block.
         Bytes blocks = c::interpolatedAlphaBlock(128);
         c::append(blocks, c::colourBlock(0x001F, 0));
         return c::dds("DXT5", 4, 4, 1, blocks);
     },
     true, nullptr},
    {"Missing", "missing.png", nullptr, false, "cannot find"},
    {"CutPNG", "cut.png", [] { return cutInHalf(encodePNG(16, 16, noise(16 * 16 * 4), {})); }, false,
     "PNG decoding failed"},
    {"CutJPEG", "cut.jpg", [] { return cutInHalf(encodeJPEG(32, 32, 3, noise(32 * 32 * 3))); }, false,
     "JPEG"},
    {"CutTIFF", "cut.tif", [] { return cutInHalf(encodeTIFF(16, 16, noise(16 * 16 * 4))); }, false, "TIFF"},
    {"CutWebP", "cut.webp", [] { return cutInHalf(encodeWebPLossless(16, 16, noise(16 * 16 * 4))); }, false,
     "WebP"},
    {"NotAnImage", "bad.tga", [] { return Bytes{'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'}; }, false, "TGA"},
    {"CutPVR", "cut.pvr", [] { return c::pvr3(c::kPVR3RGBA8888, 4, 4, 1, 0, {}, Bytes(10)); }, false,
     "PVR"},
    {"CutPKM", "cut.pkm", [] { return c::pkm(8, 8, c::solidETC1Block(1, 1, 1)); }, false, "PKM"},
    {"CutDDS", "cut.dds", [] { return c::dds("DXT1", 8, 8, 1, Bytes(8)); }, false, "DDS"},
    // Shorter than its header: the reader has nothing to add to the line.
    {"CutDDSHeader", "header.dds", [] { return Bytes{'D', 'D', 'S', ' ', 124, 0, 0, 0}; }, false,
     "not a readable DDS file"},
    {"CutKTX", "cut.ktx", [] { return c::ktx(c::kATCRGB, 8, 8, {Bytes(8)}); }, false, "KTX"},
    // libpng's own limits would refuse it first with "Invalid IHDR data".
    {"WidePNG", "wide.png", [] { return encodePNG(20000, 2, Bytes(20000 * 2 * 4, 7), {}); }, false, kTooLarge},
    {"WideJPEG", "wide.jpg", [] { return jpegClaiming(20000, 2); }, false, kTooLarge},
    // Beyond libjpeg's own limit, which speaks first otherwise.
    {"WiderThanTheJPEGLibraryTakes", "widest.jpg", [] { return jpegClaiming(65535, 2); }, false, kTooLarge},
};

class ImageLoadLogTable : public TextureCacheTest, public ::testing::WithParamInterface<LogCase> {
protected:
    // The fixture's own SetUp runs first, so writeFile works in its setup. Rows with no contents
    // write nothing, which is what makes "Missing" fail with "cannot find".
    void SetUp() override {
        TextureCacheTest::SetUp();
        const LogCase& row = GetParam();
        if (row.contents) {
            const Bytes bytes = row.contents();
            writeFile(row.file, std::string(bytes.begin(), bytes.end()));
        }
    }

    // A good file must log nothing at all. A failing one must log exactly one line that contains
    // the name once. The full path is checked only for files that were written, since a missing
    // name resolves to no path. The phrase is also checked once when the row has one.
    void expectOneLineOrNone(const LogCase& row, const LogLines& lines) {
        if (row.loads) {
            EXPECT_EQ(lines.total(), 0u);
            return;
        }
        EXPECT_EQ(lines.total(), 1u);
        EXPECT_EQ(lines.count(row.file), 1u) << "the line does not name the file";
        if (row.contents) {
            const std::string full = FileUtils::getInstance()->fullPathForFilename(row.file);
            EXPECT_EQ(lines.count(full), 1u) << "the line does not name the file's path";
        }
        if (row.says) {
            EXPECT_EQ(lines.count(row.says), 1u) << row.says;
        }
    }
};

// LogLines is created before addImage, so it captures whatever the load logs.
TEST_P(ImageLoadLogTable, SynchronousLoad) {
    const LogCase& row = GetParam();
    LogLines lines;
    Texture2D* texture = cache()->addImage(row.file);
    EXPECT_EQ(texture != nullptr, row.loads);
    expectOneLineOrNone(row, lines);
}

TEST_P(ImageLoadLogTable, BackgroundLoad) {
    const LogCase& row = GetParam();
    LogLines lines;
    int answers = 0;
    Texture2D* texture = nullptr;
    // The callback counts its calls, so a second call for one request would never satisfy the wait
    // below.
    cache()->addImageInBackground(row.file, [&](Texture2D* t) {
        ++answers;
        texture = t;
    });
    // ASSERT stops the test here if the callback never runs exactly once, so nothing below reads
    // an unset texture.
    ASSERT_TRUE(stepUntil([&] { return answers == 1; }));
    EXPECT_EQ(texture != nullptr, row.loads);
    expectOneLineOrNone(row, lines);
}

// Test names come from LogCase::name, so each name must be unique and usable as a test-name
// identifier.
INSTANTIATE_TEST_SUITE_P(Files, ImageLoadLogTable, ::testing::ValuesIn(kLogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
}  // namespace tessel
