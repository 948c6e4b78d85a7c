/*
 * Builds 8 x 8 picture files in each supported container and compression format, draws each over a
 * grey background and checks the screen against the file's own decoded pixels. Each row of
 * kContainerCases produces its file through a builder function; the test writes the bytes to a
 * scratch directory and decodes level 0 with Image to get the expected source colours. It then
 * loads the same path as a Sprite and samples the middle of each 4 x 4 block. The expected colour
 * comes from blending the source pixel as straight or premultiplied, according to the row. The PVR
 * version 2 premultiplied setting is process-wide, so each test sets it first and TearDown clears
 * it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "support/container_files.h"
#include "support/frame_capture.h"
#include "support/scratch_dir.h"
#include "tessel/renderer/image.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

// Compressed and GPU-container files drawn over a grey background through
// the texture cache and sprites: what reaches the screen is the source
// pixels blended as the file says they are stored, straight or
// premultiplied, for one mip level and for several.

namespace tessel {
namespace {

namespace c = test::containers;
using c::Bytes;
using Rgba = std::array<int, 4>;

// The pictures are 8 x 8 pixels of four 4 x 4 blocks: opaque red (top
// left), fully transparent (top right; white when straight, so that adding
// it shows), half-transparent blue (bottom left) and opaque green.
constexpr int kSize = 8;

// A block-compressed level 0 and, with `levels` > 1, the smaller levels
// (one block each) down to 1 x 1.
Bytes withLevels(Bytes level0, int levels, const Bytes& smallBlock) {
    // Each extra level is a single block. For kSize 8 with 4 levels, the 4 x 4, 2 x 2 and 1 x 1
    // levels each fit in one 4 x 4 block.
    for (int i = 1; i < levels; ++i) c::append(level0, smallBlock);
    return level0;
}

// Concatenates the blocks in the order given. For an 8 x 8 image, that order is top left, top
// right, bottom left, bottom right.
Bytes blocks(const std::vector<Bytes>& four) {
    Bytes out;
    for (const Bytes& block : four) c::append(out, block);
    return out;
}

// The alpha block goes before the colour block in each compressed block pair.
Bytes withAlpha(const Bytes& alpha, const Bytes& colour) {
    Bytes out = alpha;
    c::append(out, colour);
    return out;
}

// Worked values for the half-blue constants below: 31 * 128 / 255 = 15.6 gives 15 (0x000F), and 31
// * 136 / 255 = 16.5 gives 16 (0x0010).
constexpr uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F, kWhite565 = 0xFFFF;
// Blue premultiplied by the blocks' half alpha (128 and 136).
constexpr uint16_t kHalfBlue565 = 0x000F, kHalfBlue565For136 = 0x0010;

// The top-right block uses the format's transparent block. The premultiplied flag is ORed into the
// header flags only when asked for.
Bytes dxt1File(int levels, bool premultiplied) {
    const Bytes level0 = blocks({c::colourBlock(kRed565, 0), c::transparentDXT1Block(), c::colourBlock(kBlue565, 0),
                                 c::colourBlock(kGreen565, 0)});
    return c::dds("DXT1", kSize, kSize, static_cast<uint32_t>(levels),
                  withLevels(level0, levels, c::colourBlock(kRed565, 0)),
                  0x4 | (premultiplied ? c::kDDSAlphaPremultiplied : 0));
}

// An explicit alpha of 8 out of 15 expands to 136, so the premultiplied blue block uses the value
// scaled for 136. The transparent block is black when premultiplied and white when straight.
Bytes dxt3File(int levels, bool premultiplied) {
    const Bytes level0 = blocks({withAlpha(c::explicitAlphaBlock(15), c::colourBlock(kRed565, 0)),
                                 withAlpha(c::explicitAlphaBlock(0), c::colourBlock(premultiplied ? 0 : kWhite565, 0)),
                                 withAlpha(c::explicitAlphaBlock(8), c::colourBlock(premultiplied ? kHalfBlue565For136
                                                                                                   : kBlue565, 0)),
                                 withAlpha(c::explicitAlphaBlock(15), c::colourBlock(kGreen565, 0))});
    return c::dds("DXT3", kSize, kSize, static_cast<uint32_t>(levels),
                  withLevels(level0, levels, withAlpha(c::explicitAlphaBlock(15), c::colourBlock(kRed565, 0))),
                  0x4 | (premultiplied ? c::kDDSAlphaPremultiplied : 0));
}

// The interpolated alpha is given directly as 128, so the premultiplied blue uses the value scaled
// for 128.
Bytes dxt5File(int levels, bool premultiplied) {
    const Bytes level0 = blocks(
        {withAlpha(c::interpolatedAlphaBlock(255), c::colourBlock(kRed565, 0)),
         withAlpha(c::interpolatedAlphaBlock(0), c::colourBlock(premultiplied ? 0 : kWhite565, 0)),
         withAlpha(c::interpolatedAlphaBlock(128), c::colourBlock(premultiplied ? kHalfBlue565 : kBlue565, 0)),
         withAlpha(c::interpolatedAlphaBlock(255), c::colourBlock(kGreen565, 0))});
    return c::dds("DXT5", kSize, kSize, static_cast<uint32_t>(levels),
                  withLevels(level0, levels, withAlpha(c::interpolatedAlphaBlock(255), c::colourBlock(kRed565, 0))),
                  0x4 | (premultiplied ? c::kDDSAlphaPremultiplied : 0));
}

// ATC colour 0 is 1:5:5:5, the first channel in the low bits.
constexpr uint16_t kRedATC = 0x001F, kGreenATC = 0x03E0, kBlueATC = 0x7C00, kWhiteATC = 0x7FFF;

// Every ATC row is straight, because the KTX writer takes no premultiplied flag.
Bytes atcFile(uint32_t internalFormat, int levels) {
    const bool explicitAlpha = internalFormat == c::kATCExplicitAlpha;
    // Alpha is given in eighths so that both block kinds encode the same coverage. For explicit
    // alpha, 8 gives 15, 4 gives 7 and 0 gives 0. For interpolated alpha, 8 gives 255, 4 gives 128
    // and 0 gives 0.
    auto alpha = [explicitAlpha](int eighths) {
        return explicitAlpha ? c::explicitAlphaBlock(eighths * 15 / 8)
                             : c::interpolatedAlphaBlock(static_cast<uint8_t>(eighths == 8 ? 255 : eighths * 32));
    };
    std::vector<Bytes> levelBytes = {blocks({withAlpha(alpha(8), c::colourBlock(kRedATC, 0)),
                                             withAlpha(alpha(0), c::colourBlock(kWhiteATC, 0)),
                                             withAlpha(alpha(4), c::colourBlock(kBlueATC, 0)),
                                             withAlpha(alpha(8), c::colourBlock(kGreenATC, 0))})};
    // Each level after the first is one opaque red block, stored as its own entry in the level
    // list.
    for (int i = 1; i < levels; ++i) levelBytes.push_back(withAlpha(alpha(8), c::colourBlock(kRedATC, 0)));
    return c::ktx(internalFormat, kSize, kSize, levelBytes);
}

// ETC1 stores no alpha, so the top-right block is solid white and the bottom-left block is opaque
// blue.
Bytes etc1Blocks() {
    return blocks({c::solidETC1Block(15, 0, 0), c::solidETC1Block(15, 15, 15), c::solidETC1Block(0, 0, 15),
                   c::solidETC1Block(0, 15, 0)});
}

// The PKM container holds a single level, so it takes no level count.
Bytes pkmFile() { return c::pkm(kSize, kSize, etc1Blocks()); }

// The PVR3 header carries the premultiplied flag, but the ETC1 pixels are the same in both
// variants.
Bytes pvr3Etc1File(int levels, bool premultiplied) {
    return c::pvr3(c::kPVR3ETC1, kSize, kSize, static_cast<uint32_t>(levels), premultiplied ? c::kPVR3Premultiplied : 0,
                   {}, withLevels(etc1Blocks(), levels, c::solidETC1Block(15, 0, 0)));
}

// Plain RGBA8888 levels for the PVR files, stored as the file says.
Bytes rgbaLevels(int levels, bool premultiplied) {
    // Premultiplied storage scales the colour by alpha: transparent becomes all zero and the
    // half-alpha blue becomes 128.
    const Rgba transparent = premultiplied ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 0};
    const Rgba halfBlue = premultiplied ? Rgba{0, 0, 128, 128} : Rgba{0, 0, 255, 128};
    Bytes out;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool right = x >= 4;
            const bool bottom = y >= 4;
            // Pixels are written row by row, starting from the top row, with four bytes per pixel
            // in R, G, B, A order.
            const Rgba p = !bottom ? (right ? transparent : Rgba{255, 0, 0, 255})
                                   : (right ? Rgba{0, 255, 0, 255} : halfBlue);
            for (int v : p) out.push_back(static_cast<unsigned char>(v));
        }
    }
    // The smaller levels are solid opaque red. With 4 levels, the loop writes 4 x 4, 2 x 2 and 1 x
    // 1 pixels.
    for (int size = kSize / 2, i = 1; i < levels; ++i, size /= 2) {
        for (int p = 0; p < size * size; ++p) c::append(out, {255, 0, 0, 255});
    }
    return out;
}

constexpr uint32_t kPVR2RGBA8888 = 0x12;

Bytes pvr2File(int levels, bool premultiplied) {
    const Bytes payload = rgbaLevels(levels, premultiplied);
    // The PVR2 header takes the total payload size in bytes, covering every level.
    return c::pvr2(kPVR2RGBA8888, kSize, kSize, static_cast<uint32_t>(payload.size()), payload);
}

Bytes pvr3File(int levels, bool premultiplied) {
    return c::pvr3(c::kPVR3RGBA8888, kSize, kSize, static_cast<uint32_t>(levels),
                   premultiplied ? c::kPVR3Premultiplied : 0, {}, rgbaLevels(levels, premultiplied));
}

// One row of the parameterised test. `file` builds the bytes lazily, when the test runs.
struct ContainerCase {
    const char* name;
    std::function<Bytes()> file;
    bool premultiplied;  // as the file stores its pixels
    int levels;
    // PVR version 2 files cannot say it; the process-wide setting does.
    bool pvr2Premultiplied = false;
};

// gtest calls this to print a parameter, so failures show the row name instead of raw bytes.
void PrintTo(const ContainerCase& row, std::ostream* out) { *out << row.name; }

// The expected premultiplied flag and level count must match what each builder actually writes
// into its header.
const ContainerCase kContainerCases[] = {
    {"DXT1StraightOneLevel", [] { return dxt1File(1, false); }, false, 1},
    {"DXT1StraightSeveralLevels", [] { return dxt1File(4, false); }, false, 4},
    {"DXT1PremultipliedOneLevel", [] { return dxt1File(1, true); }, true, 1},
    {"DXT1PremultipliedSeveralLevels", [] { return dxt1File(4, true); }, true, 4},
    {"DXT3StraightOneLevel", [] { return dxt3File(1, false); }, false, 1},
    {"DXT3StraightSeveralLevels", [] { return dxt3File(4, false); }, false, 4},
    {"DXT3PremultipliedOneLevel", [] { return dxt3File(1, true); }, true, 1},
    {"DXT3PremultipliedSeveralLevels", [] { return dxt3File(4, true); }, true, 4},
    {"DXT5StraightOneLevel", [] { return dxt5File(1, false); }, false, 1},
    {"DXT5StraightSeveralLevels", [] { return dxt5File(4, false); }, false, 4},
    {"DXT5PremultipliedOneLevel", [] { return dxt5File(1, true); }, true, 1},
    {"DXT5PremultipliedSeveralLevels", [] { return dxt5File(4, true); }, true, 4},
    // KTX files cannot say their colours are premultiplied.
    {"ATCExplicitAlphaOneLevel", [] { return atcFile(c::kATCExplicitAlpha, 1); }, false, 1},
    {"ATCExplicitAlphaSeveralLevels", [] { return atcFile(c::kATCExplicitAlpha, 4); }, false, 4},
    {"ATCInterpolatedAlphaOneLevel", [] { return atcFile(c::kATCInterpolatedAlpha, 1); }, false, 1},
    {"ATCInterpolatedAlphaSeveralLevels", [] { return atcFile(c::kATCInterpolatedAlpha, 4); }, false, 4},
    // ETC1 has no alpha; a PKM file holds one level, a PVR file several.
    {"PKMOneLevel", pkmFile, false, 1},
    {"PVR3ETC1StraightSeveralLevels", [] { return pvr3Etc1File(4, false); }, false, 4},
    {"PVR3ETC1PremultipliedSeveralLevels", [] { return pvr3Etc1File(4, true); }, true, 4},
    {"PVR2StraightOneLevel", [] { return pvr2File(1, false); }, false, 1},
    {"PVR2StraightSeveralLevels", [] { return pvr2File(4, false); }, false, 4},
    {"PVR2PremultipliedOneLevel", [] { return pvr2File(1, true); }, true, 1, true},
    {"PVR2PremultipliedSeveralLevels", [] { return pvr2File(4, true); }, true, 4, true},
    {"PVR3StraightOneLevel", [] { return pvr3File(1, false); }, false, 1},
    {"PVR3StraightSeveralLevels", [] { return pvr3File(4, false); }, false, 4},
    {"PVR3PremultipliedOneLevel", [] { return pvr3File(1, true); }, true, 1},
    {"PVR3PremultipliedSeveralLevels", [] { return pvr3File(4, true); }, true, 4},
};

const Rgba kGrey{128, 128, 128, 255};

class ContainerAlphaPixels : public test::SpriteTest, public ::testing::WithParamInterface<ContainerCase> {
protected:
    // Clears the process-wide PVR2 setting before the base teardown, so the next case does not
    // inherit it.
    void TearDown() override {
        Image::setPVRv2HasPremultipliedAlpha(false);
        SpriteTest::TearDown();
    }

    // Level 0 of the file as its decoder gives it, as RGBA.
    static std::vector<Rgba> sourcePixels(const Bytes& file) {
        // The vector stays empty when decoding fails; the test's size assertion then catches it.
        std::vector<Rgba> pixels;
        // The Image is heap-allocated and released when done, not deleted.
        auto* image = new Image();
        if (image->initFromEncodedData(file.data(), static_cast<ssize_t>(file.size()))) {
            // RGB888 data has three bytes per pixel, and those pixels count as opaque (alpha 255).
            const bool rgb = image->getRenderFormat() == Texture2D::PixelFormat::RGB888;
            const unsigned char* p = image->getData();
            for (int i = 0; i < image->getWidth() * image->getHeight(); ++i, p += rgb ? 3 : 4) {
                pixels.push_back({p[0], p[1], p[2], rgb ? 255 : p[3]});
            }
        }
        image->release();
        return pixels;
    }

    // The source pixel over the grey background, blended as stored.
    static Rgba expectedOverGrey(const Rgba& source, bool premultiplied) {
        // Only the RGB channels are computed; alpha stays 255 because the test never compares it.
        // Example for straight half blue (0, 0, 255, 128): blue is 255 * 128 / 255 + 128 * 127 /
        // 255 = 128 + 63 = 191, and red is 63. Premultiplied (0, 0, 128, 128) gives the same 191.
        Rgba out{0, 0, 0, 255};
        for (int i = 0; i < 3; ++i) {
            const int colour = premultiplied ? source[i] : source[i] * source[3] / 255;
            // std::min keeps the sum within 255, in case a premultiplied colour plus the
            // background share exceeds it.
            out[i] = std::min(255, colour + kGrey[i] * (255 - source[3]) / 255);
        }
        return out;
    }

    testing::ScratchDir dir;
};

TEST_P(ContainerAlphaPixels, DrawnAsStored) {
    const ContainerCase& row = GetParam();
    // The setting must be in place before the file is decoded, both here and when the sprite loads
    // it.
    Image::setPVRv2HasPremultipliedAlpha(row.pvr2Premultiplied);
    const Bytes file = row.file();
    const std::string path = dir.write("picture", std::string(file.begin(), file.end()));
    const std::vector<Rgba> source = sourcePixels(file);
    // An 8 x 8 level 0 must decode to 64 pixels, or the sampled indices below would read past the
    // vector.
    ASSERT_EQ(source.size(), static_cast<size_t>(kSize * kSize));

    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    // The 4 x 4 grey sprite scaled by 4 covers 16 points around (20, 20), so it lies under the
    // whole picture.
    Sprite* background = Sprite::createFromTexture(test::makeSolidTexture("grey", 4, 4, {128, 128, 128, 255}));
    background->setScale(4);
    background->setPosition(20, 20);
    scene->addChild(background);
    Sprite* picture = Sprite::create(path);
    ASSERT_NE(picture, nullptr);
    // Mipmaps are expected exactly when the file stores more than one level.
    ASSERT_EQ(picture->getTexture()->hasMipmaps(), row.levels > 1);
    // EXPECT rather than ASSERT, so a wrong flag still lets the pixel checks run.
    EXPECT_EQ(picture->getTexture()->hasPremultipliedAlpha(), row.premultiplied);
    picture->setPosition(20, 20);  // covers 16..24 on both axes
    scene->addChild(picture);
    stepFrame();
    testing::saveFramePng(std::string("container_") + row.name + ".png", kWidth, kHeight, 8);

    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 2; ++bx) {
            // The middle of the block; texture rows run top down.
            const int tx = bx * 4 + 2;
            const int ty = by * 4 + 2;
            // Texture rows run top down but screen y runs up. For block row 0, ty = 2 gives screen
            // y = 24 - 2 - 1 = 21.
            const std::array<uint8_t, 4> drawn = readPixel(16 + tx, 24 - ty - 1);
            const Rgba expected = expectedOverGrey(source[static_cast<size_t>(ty * kSize + tx)], row.premultiplied);
            for (int i = 0; i < 3; ++i) {
                // Only RGB is compared, with a tolerance of 3 per channel.
                EXPECT_NEAR(drawn[i], expected[i], 3) << "block " << bx << "," << by << " channel " << i;
            }
        }
    }
}

// The name lambda uses each row's name as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Files, ContainerAlphaPixels, ::testing::ValuesIn(kContainerCases),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel
