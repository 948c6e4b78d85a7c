/*
 * Exercises Texture2D against a live GLES2 context from the GLTest fixture: uploads from raw data,
 * images and mipmap levels, the unpack alignment they leave, format conversion, premultiplied
 * alpha, refused and failing uploads, region updates, filtering and deletion of the GL name.
 * Results are read back by attaching the texture to a framebuffer. Layouts that cannot be attached
 * are instead drawn with a small shader and read at the centre pixel. The default pixel format,
 * the log forwarder and the Configuration singleton are process-wide, so TearDown resets all
 * three. SetUp queries the GPU first so texture size limits are known.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/gl_fixture.h"
#include "tessel/core/configuration.h"
#include "tessel/core/log.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {
namespace {

using PF = Texture2D::PixelFormat;
using test::Pixel;

// A texture made and released by the test.
struct TextureHolder {
    // Owns one texture for the scope of a test; release() runs on every exit path, ASSERT returns
    // included, and operator-> forwards calls to the texture.
    Texture2D* texture = new Texture2D();
    ~TextureHolder() { texture->release(); }
    Texture2D* operator->() const { return texture; }
};

// The same scope-bound release, for an Image.
struct ImageHolder {
    Image* image = new Image();
    ~ImageHolder() { image->release(); }
};

class Texture2DTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Fills in GPU limits such as the maximum texture size; without this call that limit reads
        // 0 and image uploads are refused, as a test below shows.
        Configuration::getInstance()->gatherGPUInfo();
    }
    void TearDown() override {
        // These globals outlive a single test, so each is put back here; a changed default format
        // or forwarder would otherwise carry into later tests.
        Texture2D::setDefaultPixelFormat(PF::AUTO);
        setLogForwarder(nullptr);
        Configuration::destroyInstance();
        GLTest::TearDown();
    }

    static GLint unpackAlignment() {
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        return alignment;
    }

    // Queries whatever texture is bound to GL_TEXTURE_2D, so callers rely on the upload or on
    // GLStateCache having left the right one bound.
    static GLint boundTexParameter(GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    // Level 0 of a colour-renderable texture, read back through a framebuffer.
    static std::vector<Pixel> readTexture(const Texture2D* texture) {
        const int w = texture->getPixelWidth();
        const int h = texture->getPixelHeight();
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getGLName(), 0);
        // Sized to w*h before the completeness check, so an incomplete framebuffer yields all-zero
        // pixels alongside the reported failure.
        std::vector<Pixel> pixels(static_cast<size_t>(w) * h);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            // Pack alignment 1 writes rows back to back, matching a vector with no row padding.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        } else {
            ADD_FAILURE() << "texture is not colour-renderable";
        }
        // Unbinds so that later drawing and reading go to the default framebuffer again.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    // What the texture gives a shader at its centre: the way to see the grey
    // and alpha layouts, which cannot be framebuffer attachments.
    Pixel sampleTexture(const Texture2D* texture) {
        // Maps clip space -1..1 to texture coordinates 0..1, so the centre of the surface samples
        // the centre of the texture.
        static const char* kVertex =
            "attribute vec2 a_position;\n"
            "varying vec2 v_texCoord;\n"
            "void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_texCoord = a_position * 0.5 + 0.5; }\n";
        static const char* kFragment =
            "precision mediump float;\n"
            "uniform sampler2D u_texture;\n"
            "varying vec2 v_texCoord;\n"
            "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";
        auto compile = [](GLenum type, const char* source) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            return shader;
        };
        GLuint program = glCreateProgram();
        GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
        GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // Binding a_position to location 0 before linking lets the test use attribute 0 directly
        // with enableVertexAttribs(1) and glVertexAttribPointer(0, ...).
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        GLStateCache::useProgram(program);
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        GLStateCache::bindTexture2D(texture->getGLName());
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        GLStateCache::enableVertexAttribs(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        // With blending off, the sampled colour is written as is, alpha included, so an A8 sample
        // keeps alpha 0x80 instead of being mixed with the background.
        glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        const Pixel pixel = readPixel(kWidth / 2, kHeight / 2);
        // Program and attribute state are reset through GLStateCache rather than raw GL, so the
        // cache's record and the real state stay in step.
        GLStateCache::enableVertexAttribs(0);
        GLStateCache::useProgram(0);
        GLStateCache::deleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        return pixel;
    }
};

TEST_F(Texture2DTest, UnpackAlignmentIsTheLargestThatDividesARow) {
    const struct {
        PF format;
        int width;
        GLint alignment;
    } kCases[] = {
        {PF::RGB888, 3, 1},   // 9-byte rows
        {PF::RGB888, 4, 4},   // 12
        {PF::RGBA8888, 2, 8}, // 8
        {PF::RGB565, 1, 2},   // 2
        {PF::RGBA8888, 1, 4}, // 4
        {PF::A8, 24, 8},
    };
    // The row size is width × bytes per pixel, and the expected alignment is the largest of 8, 4,
    // 2 and 1 that divides it. RGB888 at width 3 gives 9 bytes, so 1; A8 at width 24 gives 24
    // bytes, so 8.
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << " width " << c.width);
        // width × 2 rows × 4 bytes covers every listed format, since none takes more than 4 bytes
        // per pixel.
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * 2 * 4, 0x55);
        TextureHolder texture;
        // A known starting value of 2. Every case except the 2-byte RGB565 row expects something
        // else, so those cases show the upload set the alignment.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        ASSERT_TRUE(texture->initFromData(pixels.data(), static_cast<ssize_t>(pixels.size()), c.format, c.width, 2,
                                          Size(static_cast<float>(c.width), 2)));
        EXPECT_EQ(unpackAlignment(), c.alignment);
    }
}

TEST_F(Texture2DTest, UploadRecordsTheTextureAndReadsBack) {
    // Rows of odd length (3 × 3 bytes) read back intact only with the
    // alignment chosen for them.
    std::vector<uint8_t> pixels;
    // Six RGB pixels make two rows of 9 bytes; each pixel is distinct, so a shifted row would be
    // visible.
    for (int i = 0; i < 6; ++i) {
        pixels.insert(pixels.end(), {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(255 - 40 * i), 7});
    }
    TextureHolder texture;
    // Size(99, 99) is passed, yet the content size checked below is the 3 × 2 pixel size.
    ASSERT_TRUE(texture->initFromData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::RGB888, 3, 2,
                                      Size(99, 99)));
    EXPECT_NE(texture->getGLName(), 0u);
    EXPECT_EQ(texture->getPixelWidth(), 3);
    EXPECT_EQ(texture->getPixelHeight(), 2);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGB888);
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(3, 2));
    EXPECT_EQ(texture->getContentSize(), Size(3, 2));
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getBitsPerPixel(), 24u);
    ASSERT_NE(texture->getGLProgram(), nullptr);
    // These read the bound texture, so initFromData leaves the new texture bound; its defaults are
    // linear filtering and edge clamping.
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    const std::vector<Pixel> back = readTexture(texture.texture);
    for (int i = 0; i < 6; ++i) {
        // Alpha reads 255 because RGB888 carries none; pixel i is row i / 3, column i % 3 both on
        // upload and on readback.
        EXPECT_EQ(back[i], (Pixel{static_cast<uint8_t>(40 * i), static_cast<uint8_t>(255 - 40 * i), 7, 255})) << i;
    }
    EXPECT_EQ(texture->getDescription(),
              "<Texture2D | Name = " + std::to_string(texture->getGLName()) +
                  " | Dimensions = 3 x 2 | Coordinates = (1.00, 1.00)>");
}

TEST_F(Texture2DTest, ImageIsConvertedToTheRequestedFormat) {
    // An RGB888 pixel (255, 128, 0) as RGBA4444 is the word 0xF80F, which
    // reads back as (0xFF, 0x88, 0x00, 0xFF).
    ImageHolder holder;
    ASSERT_TRUE(holder.image->initFromRawPixels(std::vector<uint8_t>{255, 128, 0, 255}.data(), 4, 1, 1, 8, false));
    TextureHolder texture;
    ASSERT_TRUE(texture->initFromImage(holder.image, PF::RGBA4444));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    EXPECT_EQ(readTexture(texture.texture)[0], (Pixel{0xFF, 0x88, 0x00, 0xFF}));

    // The default format applies when none is asked for; AUTO keeps the
    // image's own layout.
    Texture2D::setDefaultPixelFormat(PF::RGB565);
    TextureHolder byDefault;
    ASSERT_TRUE(byDefault->initFromImage(holder.image));
    EXPECT_EQ(byDefault->getPixelFormat(), PF::RGB565);
    Texture2D::setDefaultPixelFormat(PF::AUTO);
    TextureHolder own;
    ASSERT_TRUE(own->initFromImage(holder.image));
    EXPECT_EQ(own->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(readTexture(own.texture)[0], (Pixel{255, 128, 0, 255}));
}

TEST_F(Texture2DTest, GreyAndAlphaLayoutsSampleAsGLDefines) {
    // Grey layouts repeat the grey value in R, G and B; alpha-only textures
    // sample as black with that alpha.
    const struct {
        PF format;
        std::vector<uint8_t> pixel;
        Pixel sampled;
    } kCases[] = {
        {PF::L8, {0x40}, {0x40, 0x40, 0x40, 0xFF}},
        {PF::LA88, {0x40, 0x80}, {0x40, 0x40, 0x40, 0x80}},
        {PF::A8, {0x80}, {0, 0, 0, 0x80}},
    };
    for (const auto& c : kCases) {
        // 1 × 1 textures, so the centre sample is the texel itself whatever the filtering.
        SCOPED_TRACE(static_cast<int>(c.format));
        TextureHolder texture;
        ASSERT_TRUE(texture->initFromData(c.pixel.data(), static_cast<ssize_t>(c.pixel.size()), c.format, 1, 1,
                                          Size(1, 1)));
        EXPECT_EQ(sampleTexture(texture.texture), c.sampled);
    }
}

TEST_F(Texture2DTest, ImageLargerThanTheGPUAllowsIsRefused) {
    // Images stop at 16384 pixels a side, this GPU's own limit; a
    // configuration that has not queried the GPU yet allows nothing, which
    // shows the check just the same.
    ImageHolder holder;
    ASSERT_TRUE(holder.image->initFromRawPixels(std::vector<uint8_t>(8, 0xFF).data(), 8, 2, 1, 8, false));
    // Destroying the singleton drops the gathered GPU info; the new instance reports a maximum of
    // 0, below this image's width of 2.
    Configuration::destroyInstance();
    ASSERT_EQ(Configuration::getInstance()->getMaxTextureSize(), 0);
    TextureHolder texture;
    EXPECT_FALSE(texture->initFromImage(holder.image));
    EXPECT_EQ(texture->getGLName(), 0u);

    Configuration::getInstance()->gatherGPUInfo();
    // The same object, after a refused call, accepts the image once the limit is known.
    EXPECT_TRUE(texture->initFromImage(holder.image));
    EXPECT_FALSE(texture->initFromImage(nullptr));
}

TEST_F(Texture2DTest, PremultipliedAlphaComesFromTheImageForOneLevelAndSeveral) {
    ImageHolder premultiplied;
    ASSERT_TRUE(premultiplied.image->initFromRawPixels(std::vector<uint8_t>{10, 20, 30, 40}.data(), 4, 1, 1, 8, true));
    TextureHolder single;
    ASSERT_TRUE(single->initFromImage(premultiplied.image));
    EXPECT_TRUE(single->hasPremultipliedAlpha());

    // A PVR (version 3) RGBA8888 file of 4 × 4 pixels and three levels,
    // without and with the premultiplied flag: the texture says what the
    // file says, and it keeps every level.
    for (const uint32_t flags : {0u, 2u}) {
        SCOPED_TRACE(flags);
        // 52 zero bytes for the header; the fields not written below stay zero.
        std::vector<uint8_t> pvr(52, 0);
        // Writes little-endian: the low byte of v goes first.
        auto put32 = [&pvr](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) pvr[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        put32(0, 0x03525650);                 // "PVR\3"
        put32(4, flags);
        put32(8, 'r' | 'g' << 8 | 'b' << 16 | 'a' << 24);
        put32(12, 0x08080808);                // 8 bits per channel
        put32(24, 4);                         // height
        put32(28, 4);                         // width
        put32(32, 1);                         // depth
        put32(36, 1);                         // surfaces
        put32(40, 1);                         // faces
        put32(44, 3);                         // mip levels
        // Three RGBA8888 levels follow the header: 4×4×4 = 64, 2×2×4 = 16 and 1×1×4 = 4 bytes, all
        // 0x7F.
        pvr.resize(52 + 64 + 16 + 4, 0x7F);
        ImageHolder mipmapped;
        ASSERT_TRUE(mipmapped.image->initFromEncodedData(pvr.data(), static_cast<ssize_t>(pvr.size())));
        ASSERT_EQ(mipmapped.image->getNumberOfMipmaps(), 3);
        ASSERT_EQ(mipmapped.image->hasPremultipliedAlpha(), flags == 2);
        TextureHolder texture;
        // RGBA4444 is requested, yet the format check below expects RGBA8888 for this three-level
        // image.
        ASSERT_TRUE(texture->initFromImage(mipmapped.image, PF::RGBA4444));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), flags == 2);
        EXPECT_TRUE(texture->hasMipmaps());
        EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);  // levels are never converted
        // Minification now uses the mipmaps, unlike the GL_LINEAR of single-level uploads.
        EXPECT_EQ(boundTexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
        EXPECT_EQ(unpackAlignment(), 1);
    }
}

TEST_F(Texture2DTest, RefusedUploadsLeaveNoTexture) {
    std::vector<uint8_t> pixels(64, 0);
    // 4 × 4 RGBA8888 needs exactly 64 bytes, so this level has the right length.
    const Texture2D::MipmapLevel level{pixels.data(), 64};
    TextureHolder texture;
    EXPECT_FALSE(texture->initWithMipmaps(&level, 0, PF::RGBA8888, 4, 4));  // no level
    EXPECT_FALSE(texture->initWithMipmaps(&level, 1, PF::ETC1, 4, 4));      // no table row
    EXPECT_FALSE(texture->initWithMipmaps(&level, 1, PF::AUTO, 4, 4));
    // Compressed data while the GPU takes none of the compressed families.
    ASSERT_FALSE(Configuration::getInstance()->supportsPVRTC());
    EXPECT_FALSE(texture->initWithMipmaps(&level, 1, PF::PVRTC4, 4, 4));
    // A level shorter than its size would be read past its end.
    const Texture2D::MipmapLevel shortLevel{pixels.data(), 63};
    // 63 bytes is one short of 4 × 4 × 4.
    EXPECT_FALSE(texture->initWithMipmaps(&shortLevel, 1, PF::RGBA8888, 4, 4));
    const Texture2D::MipmapLevel levels[] = {{pixels.data(), 64}, {pixels.data(), 15}};
    // Level 0 is full, but level 1 at 2 × 2 × 4 needs 16 bytes and has 15.
    EXPECT_FALSE(texture->initWithMipmaps(levels, 2, PF::RGBA8888, 4, 4));
    // Every refusal above happens before a GL name is made or a format is recorded.
    EXPECT_EQ(texture->getGLName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), PF::AUTO);
}

TEST_F(Texture2DTest, FailedLevelKeepsTheNewNameAndTheOldFields) {
    std::vector<uint8_t> pixels(16, 0);
    TextureHolder texture;
    ASSERT_TRUE(texture->initFromData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    // Taller than GL allows: the level upload raises an error.
    const int tooTall = Configuration::getInstance()->getMaxTextureSize() + 1;
    // Null data with a length of 0 still gets as far as the GL upload, since the texture ends up
    // holding a name.
    const Texture2D::MipmapLevel level{nullptr, 0};
    EXPECT_FALSE(texture->initWithMipmaps(&level, 1, PF::RGBA8888, 1, tooTall));
    // The name is non-zero and a live texture, while width and height still hold the earlier 2 × 2
    // upload's values.
    EXPECT_NE(texture->getGLName(), 0u);
    EXPECT_TRUE(glIsTexture(texture->getGLName()));
    EXPECT_EQ(texture->getPixelWidth(), 2);
    EXPECT_EQ(texture->getPixelHeight(), 2);
}

TEST_F(Texture2DTest, PendingGLErrorIsLoggedAndTheUploadGoesOn) {
    // The forwarder is a lambda without captures, so the lines go to a function-local static that
    // is cleared on each run.
    static std::vector<std::string> lines;
    lines.clear();
    setLogForwarder([](const char* line) { lines.emplace_back(line); });
    glEnable(0xFFFF);  // GL_INVALID_ENUM, left pending
    std::vector<uint8_t> pixels(4, 0);
    TextureHolder texture;
    EXPECT_TRUE(texture->initFromData(pixels.data(), 4, PF::RGBA8888, 1, 1, Size()));
    // Exactly one line: the pending error is reported once, and initFromData still succeeds.
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 is a prefix test: the line must start with this text, in which 0x0500
    // is GL_INVALID_ENUM.
    EXPECT_EQ(lines[0].rfind("OpenGL error 0x0500 in tessel/renderer/Texture2D initWithMipmaps 644", 0), 0u);
}

TEST_F(Texture2DTest, UpdateRegionReplacesPixels) {
    TextureHolder empty;
    const uint8_t red[] = {255, 0, 0, 255};
    // A texture that was never uploaded refuses updates.
    EXPECT_FALSE(empty->updateRegion(red, 0, 0, 1, 1));

    std::vector<uint8_t> pixels(2 * 2 * 4, 0);
    TextureHolder texture;
    ASSERT_TRUE(texture->initFromData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::RGBA8888, 2, 2, Size()));
    EXPECT_TRUE(texture->updateRegion(red, 1, 1, 1, 1));
    const std::vector<Pixel> back = readTexture(texture.texture);
    // In the 2 × 2 row-major readback, pixel (1, 1) is index 1 * 2 + 1 = 3, and index 0 stays
    // untouched.
    EXPECT_EQ(back[3], (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(back[0], (Pixel{0, 0, 0, 0}));

    // A region whose rows (12 bytes) do not fill the alignment of the last
    // upload (16-byte rows, alignment 8) is still read row after row.
    std::vector<uint8_t> wide(4 * 2 * 4, 0);
    TextureHolder wideTexture;
    ASSERT_TRUE(wideTexture->initFromData(wide.data(), static_cast<ssize_t>(wide.size()), PF::RGBA8888, 4, 2, Size()));
    // 16-byte rows leave an alignment of 8, as in the alignment table above.
    ASSERT_EQ(unpackAlignment(), 8);
    std::vector<uint8_t> region;
    for (uint8_t i = 1; i <= 6; ++i) region.insert(region.end(), {static_cast<uint8_t>(i * 40), 0, 0, 255});
    // A 3 × 2 region whose 12-byte rows are packed back to back in the region buffer.
    EXPECT_TRUE(wideTexture->updateRegion(region.data(), 0, 0, 3, 2));
    const std::vector<Pixel> wideBack = readTexture(wideTexture.texture);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Pixel (x, y) got (y * 3 + x + 1) * 40. For example, (2, 1) holds 240 and lands at
            // index 1 * 4 + 2 = 6 in the 4-wide readback.
            const auto red = static_cast<uint8_t>((y * 3 + x + 1) * 40);
            EXPECT_EQ(wideBack[static_cast<size_t>(y * 4 + x)], (Pixel{red, 0, 0, 255})) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(Texture2DTest, FilteringSwitchesAndParameters) {
    std::vector<uint8_t> pixels(4 * 4 * 4 + 2 * 2 * 4, 0);
    // Level 0 at 4 × 4 is 64 bytes and level 1 at 2 × 2 is 16, back to back in one buffer.
    const Texture2D::MipmapLevel levels[] = {{pixels.data(), 64}, {pixels.data() + 64, 16}};
    TextureHolder texture;
    ASSERT_TRUE(texture->initWithMipmaps(levels, 2, PF::RGBA8888, 4, 4));

    texture->setNearestFiltering();
    // Binding makes the parameter queries read this texture.
    GLStateCache::bindTexture2D(texture->getGLName());
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    texture->setLinearFiltering();
    // Queried without rebinding, because the texture is still the bound one.
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // Nearest filtering chosen before the upload is applied by the upload.
    TextureHolder later;
    // The texture has no GL name yet when the filtering is chosen; the upload applies it.
    later->setNearestFiltering();
    ASSERT_TRUE(later->initFromData(pixels.data(), 4, PF::RGBA8888, 1, 1, Size()));
    // With one level only, the filter is plain GL_NEAREST rather than a mipmap variant.
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // The first, third and fourth values are checked below as the min filter, wrap S and wrap T.
    texture->setTexParameters({GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_MIRRORED_REPEAT});
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(boundTexParameter(GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
}

TEST_F(Texture2DTest, ReuploadReplacesAndDestructionDeletesTheGLTexture) {
    std::vector<uint8_t> pixels(4, 0);
    // A raw pointer rather than TextureHolder, so the deletion at release() can be counted before
    // the test ends.
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initFromData(pixels.data(), 4, PF::RGBA8888, 1, 1, Size()));
    // Reset after the first upload, so only deletes from the reupload and the release are counted.
    test::GLCallCounter::reset();
    ASSERT_TRUE(texture->initFromData(pixels.data(), 4, PF::RGBA8888, 1, 1, Size()));
    // Reuploading deletes the first name exactly once.
    EXPECT_EQ(test::GLCallCounter::count("glDeleteTextures"), 1);
    const GLuint second = texture->getGLName();
    EXPECT_TRUE(glIsTexture(second));
    texture->release();
    EXPECT_EQ(test::GLCallCounter::count("glDeleteTextures"), 2);
    EXPECT_FALSE(glIsTexture(second));
}

}  // namespace
}  // namespace tessel
