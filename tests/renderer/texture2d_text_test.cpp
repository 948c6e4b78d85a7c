/*
 * Checks that Texture2D::initFromText uploads exactly the RGBA bytes that the Linux device renders
 * for the same text, font description and alignment code. It reads level 0 back through a
 * framebuffer and compares it byte for byte. The fixture gathers GPU info before each test and
 * puts the default pixel format back to AUTO afterwards. TextureHolder gives each test one texture
 * and releases it at scope end. The tests cover the size and flags of a text texture, how
 * alignment pairs map to device codes, refused input, and conversion to a changed default format.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/gl_fixture.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/platform/linux/device.h"
#include "tessel/renderer/font_description.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {
namespace {

using PF = Texture2D::PixelFormat;

// Releases the texture in its destructor, so a failing ASSERT that leaves the test early still
// lets it go. operator-> lets tests call texture methods directly. readTexture takes the raw
// pointer through .texture.
struct TextureHolder {
    Texture2D* texture = new Texture2D();
    ~TextureHolder() { texture->release(); }
    Texture2D* operator->() const { return texture; }
};

class Texture2DTextTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Configuration::getInstance()->gatherGPUInfo();
    }
    void TearDown() override {
        // Restores AUTO so that the RGBA4444 default set by PixelsAreConvertedToTheDefaultFormat
        // does not carry into later tests in the same process.
        Texture2D::setDefaultPixelFormat(PF::AUTO);
        GLTest::TearDown();
    }

    // The description every test starts from: 18-point orange with fill alpha 200. Alpha below 255
    // makes premultiplied bytes differ from straight ones; for example, a 255 channel
    // premultiplies to 200. Width and height default to 0; some tests pass a fixed box such as 120
    // x 60.
    static FontDescription description(float width = 0.0f, float height = 0.0f) {
        FontDescription d;
        d.fontSize = 18;
        d.dimensions = Size(width, height);
        d.fillColor = ColorRGB(255, 128, 0);
        d.fillAlpha = 200;
        return d;
    }

    // Level 0 of an RGBA8888 texture, read back through a framebuffer: rows
    // come out in upload order, so they compare with the uploaded bytes.
    static std::vector<uint8_t> readTexture(const Texture2D* texture) {
        const int w = texture->getPixelWidth();
        const int h = texture->getPixelHeight();
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getGLName(), 0);
        // The multiply is done in size_t. If the framebuffer is incomplete, the buffer is returned
        // still zero-filled, so the comparison fails instead of reading undefined bytes.
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        } else {
            // ADD_FAILURE rather than an ASSERT, because gtest's ASSERT macros can only be used in
            // functions returning void.
            ADD_FAILURE() << "texture is not colour-renderable";
        }
        // Rebinds the default framebuffer before deleting this one, so that later GL calls in the
        // test do not target a deleted object.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    // Asks the device directly for the bytes that initFromText should have uploaded. Width and
    // height come back as out-parameters, and the premultiplied flag the device reports is
    // ignored. The Data is copied into a vector so it can be compared with readTexture's result
    // using ==.
    static std::vector<uint8_t> platformPixels(const char* text, const FontDescription& d, Device::TextAlign align,
                                               int& width, int& height) {
        bool premultiplied = false;
        const Data data = Device::renderTextToRGBAData(text, d, align, width, height, premultiplied);
        return std::vector<uint8_t>(data.getBytes(), data.getBytes() + data.getSize());
    }
};

TEST_F(Texture2DTextTest, UploadsThePlatformsPremultipliedPixels) {
    TextureHolder texture;
    ASSERT_TRUE(texture->initFromText("Tessel", description()));

    int width = 0;
    int height = 0;
    // Same text and description as the texture. The test expects the description's default
    // alignments to reach the device as TOP.
    const std::vector<uint8_t> expected = platformPixels("Tessel", description(), Device::TextAlign::TOP, width, height);
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(texture->getGLName(), 0u);
    EXPECT_EQ(texture->getPixelWidth(), width);
    EXPECT_EQ(texture->getPixelHeight(), height);
    // The content size must equal the pixel size, so the texture is expected to have no padding
    // around the rendered text.
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(static_cast<float>(width), static_cast<float>(height)));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    // Using == inside EXPECT_TRUE means a mismatch reports the failure without printing every byte
    // of both vectors.
    EXPECT_TRUE(readTexture(texture.texture) == expected);
}

TEST_F(Texture2DTextTest, AlignmentsBecomeTheDeviceCode) {
    const struct {
        TextHAlignment h;
        TextVAlignment v;
        Device::TextAlign code;
    } cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::BOTTOM, Device::TextAlign::BOTTOM_LEFT},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, Device::TextAlign::CENTER},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, Device::TextAlign::TOP_RIGHT},
        // Any horizontal value but left and centre reads as right.
        {static_cast<TextHAlignment>(7), TextVAlignment::CENTER, Device::TextAlign::RIGHT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // A 120 x 60 box for "Ab" at 18 points. The texture must take the box's size whatever the
        // alignment, and the pixels must match what the device draws for the expected code.
        FontDescription d = description(120, 60);
        d.horizontalAlignment = c.h;
        d.verticalAlignment = c.v;
        TextureHolder texture;
        ASSERT_TRUE(texture->initFromText("Ab", d));
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> expected = platformPixels("Ab", d, c.code, width, height);
        EXPECT_EQ(texture->getPixelWidth(), 120);
        EXPECT_EQ(texture->getPixelHeight(), 60);
        EXPECT_TRUE(readTexture(texture.texture) == expected);
    }
}

// Null text, empty text, an unknown vertical alignment and font size 0 are each refused. Because
// all four calls share one holder, the final checks show that no refused call left a GL name or
// the premultiplied flag behind.
TEST_F(Texture2DTextTest, RefusesMissingTextAndUnknownVerticalAlignment) {
    FontDescription unknownVertical = description();
    unknownVertical.verticalAlignment = static_cast<TextVAlignment>(3);
    FontDescription noFont = description();
    noFont.fontSize = 0;

    TextureHolder texture;
    EXPECT_FALSE(texture->initFromText(nullptr, description()));
    EXPECT_FALSE(texture->initFromText("", description()));
    EXPECT_FALSE(texture->initFromText("Ab", unknownVertical));
    EXPECT_FALSE(texture->initFromText("Ab", noFont));
    EXPECT_EQ(texture->getGLName(), 0u);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
}

TEST_F(Texture2DTextTest, PixelsAreConvertedToTheDefaultFormat) {
    // The director sets the default format when it is created: first.
    Director::getInstance();
    Texture2D::setDefaultPixelFormat(PF::RGBA4444);
    TextureHolder texture;
    ASSERT_TRUE(texture->initFromText("Ab", description(40, 30)));
    // The device's RGBA8888 pixels are converted to the RGBA4444 default. The size stays 40 x 30
    // and the premultiplied flag survives the conversion.
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    EXPECT_EQ(texture->getPixelWidth(), 40);
    EXPECT_EQ(texture->getPixelHeight(), 30);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
}

}  // namespace
}  // namespace tessel
