/*
 * Checks GPU facts in Configuration against a live GL context supplied by the GLTest fixture.
 * gatherGPUInfo queries the context and stores limits, strings and extension flags. These are read
 * back both through getters and as "gl.*" values, and the tests compare them with direct GL
 * queries. TearDown destroys the singleton before the base teardown, so each test starts with a
 * fresh instance.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "support/gl_fixture.h"
#include "tessel/core/configuration.h"

namespace tessel {
namespace {

class ConfigurationGPUTest : public test::GLTest {
protected:
    void TearDown() override {
        // Run first, so the next test's getInstance builds an instance with nothing gathered.
        Configuration::destroyInstance();
        GLTest::TearDown();
    }

    // glGetString returns unsigned bytes; the cast lets the text build a std::string.
    static std::string glText(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }
};

TEST_F(ConfigurationGPUTest, LimitsAndTextsComeFromTheContext) {
    Configuration* c = Configuration::getInstance();
    // The getters report the GPU only after this call; without it they answer 0 or false, as
    // configuration_test shows.
    c->gatherGPUInfo();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    EXPECT_GT(c->getMaxTextureSize(), 0);
    EXPECT_EQ(c->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(c->getValue("gl.max_texture_size").asInt(), maxTextureSize);
    EXPECT_GT(c->getMaxTextureUnits(), 0);
    EXPECT_EQ(c->getValue("gl.max_texture_units").asInt(), c->getMaxTextureUnits());
    EXPECT_EQ(c->getValue("gl.max_samples_allowed").asInt(), c->getMaxSamplesAllowed());
    EXPECT_EQ(c->getValue("gl.vendor").asString(), glText(GL_VENDOR));
    EXPECT_EQ(c->getValue("gl.renderer").asString(), glText(GL_RENDERER));
    EXPECT_EQ(c->getValue("gl.version").asString(), glText(GL_VERSION));
    // Confirms that gathering left no GL error pending.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ConfigurationGPUTest, ReportsOnlyWhatTheEngineCanUse) {
    Configuration* c = Configuration::getInstance();
    c->gatherGPUInfo();
    const std::string extensions = glText(GL_EXTENSIONS);
    // A substring match, so a short name such as "vertex_array_object" matches whatever prefix the
    // GL lists it under.
    auto listed = [&extensions](const char* name) { return extensions.find(name) != std::string::npos; };

    EXPECT_TRUE(c->supportsNPOT());
    // ETC1 is decoded in software whatever the GPU lists.
    EXPECT_FALSE(c->supportsETC());
    // The texture code has no upload path for ETC1, S3TC or ATC data, so
    // they are not reported even where the GPU lists them (Mesa lists S3TC
    // and ETC1): images then decode them in software.
    EXPECT_FALSE(c->supportsS3TC());
    EXPECT_FALSE(c->supportsATITC());
    EXPECT_FALSE(c->getValue("gl.supports_ETC1").asBool());
    EXPECT_FALSE(c->getValue("gl.supports_S3TC").asBool());
    EXPECT_FALSE(c->getValue("gl.supports_ATITC").asBool());
    // PVRTC has table rows: reported exactly when the GPU lists it.
    EXPECT_EQ(c->supportsPVRTC(), listed("GL_IMG_texture_compression_pvrtc"));
    EXPECT_EQ(c->supportsBGRA8888(), listed("GL_IMG_texture_format_BGRA888"));
    EXPECT_EQ(c->supportsDiscardFramebuffer(), listed("GL_EXT_discard_framebuffer"));
    EXPECT_EQ(c->supportsShareableVAO(), listed("vertex_array_object"));

    for (const char* key : {"gl.supports_PVRTC", "gl.supports_NPOT", "gl.supports_BGRA8888",
                            "gl.supports_discard_framebuffer", "gl.supports_vertex_array_object"}) {
        EXPECT_EQ(c->getValue(key).getType(), Value::Type::BOOLEAN) << key;
    }
    EXPECT_EQ(c->getValue("gl.supports_PVRTC").asBool(), c->supportsPVRTC());
    EXPECT_EQ(c->getValue("gl.supports_BGRA8888").asBool(), c->supportsBGRA8888());
    EXPECT_EQ(c->getValue("gl.supports_vertex_array_object").asBool(), c->supportsShareableVAO());

    // getInfo prints each key as a tab-indented "key: value" line that ends in a newline.
    const std::string info = c->getInfo();
    EXPECT_NE(info.find("\tgl.supports_NPOT: true\n"), std::string::npos);
    EXPECT_NE(info.find("\tgl.max_texture_size: " + std::to_string(c->getMaxTextureSize()) + "\n"),
              std::string::npos);
}

TEST_F(ConfigurationGPUTest, ExtensionListOutlivesTheContext) {
    Configuration* c = Configuration::getInstance();
    c->gatherGPUInfo();
    // The first extension name is the text up to the first space.
    const std::string first = glText(GL_EXTENSIONS).substr(0, glText(GL_EXTENSIONS).find(' '));
    ASSERT_FALSE(first.empty());
    // With the context gone, the check can only answer from the list stored when gathering ran.
    context().destroy();
    EXPECT_TRUE(c->checkForGLExtension(first));
    EXPECT_FALSE(c->checkForGLExtension("GL_no_such_extension"));
    // The context is rebuilt so the fixture's teardown still has one to work with.
    ASSERT_TRUE(context().init(kWidth, kHeight));
}

}  // namespace
}  // namespace tessel
