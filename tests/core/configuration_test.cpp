/*
 * Checks Configuration with no GL context. It covers the defaults before gatherGPUInfo runs, the
 * fixed "tessel.*" entries and the fallback for missing keys. It also covers the format of getInfo
 * and the singleton's lifetime. Each test destroys the instance afterwards, so none sees state
 * left by another.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessel/core/configuration.h"

namespace tessel {
namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(ConfigurationTest, NoGpuFeatureIsReportedBeforeTheGpuIsQueried) {
    Configuration* c = Configuration::getInstance();
    EXPECT_EQ(c->getMaxTextureSize(), 0);
    EXPECT_FALSE(c->supportsPVRTC());
    EXPECT_FALSE(c->supportsETC());
    EXPECT_FALSE(c->supportsS3TC());
    EXPECT_FALSE(c->supportsATITC());
    EXPECT_FALSE(c->supportsNPOT());
    EXPECT_FALSE(c->supportsBGRA8888());
    EXPECT_FALSE(c->supportsDiscardFramebuffer());
    EXPECT_FALSE(c->supportsShareableVAO());
    EXPECT_FALSE(c->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_FALSE(c->checkForGLExtension(""));
    // The light limits default to 1 and the Animate3D quality to 2, with no GPU query.
    EXPECT_EQ(c->getMaxDirectionalLightNum(), 1);
    EXPECT_EQ(c->getMaxPointLightNum(), 1);
    EXPECT_EQ(c->getMaxSpotLightNum(), 1);
    EXPECT_EQ(c->getAnimate3DQuality(), 2);
}

TEST_F(ConfigurationTest, EngineEntriesAndAbsentKeysAnswerTheDefault) {
    Configuration* c = Configuration::getInstance();
    EXPECT_EQ(c->getValue("tessel.version").asString(), "tessel 3.6");
    EXPECT_EQ(c->getValue("tessel.build_type").asString(), "RELEASE");
    EXPECT_TRUE(c->getValue("tessel.compiled_with_gl_state_cache").asBool());
    EXPECT_EQ(c->getValue("tessel.compiled_with_profiler").getType(), Value::Type::BOOLEAN);
    const Value fallback(60);
    // A missing key returns the very fallback object passed in, by reference, which the address
    // comparison proves.
    EXPECT_EQ(&c->getValue("tessel.fps", fallback), &fallback);
    // The "gl.*" keys exist only after gathering, so before it the default Value is null.
    EXPECT_TRUE(c->getValue("gl.vendor").isNull());
}

TEST_F(ConfigurationTest, InfoListsEveryKeyOnceOnTabbedLines) {
    const std::string info = Configuration::getInstance()->getInfo();
    ASSERT_FALSE(info.empty());
    // The info text starts with a newline. A second search from at + 1 finding nothing shows each
    // line appears only once.
    EXPECT_EQ(info[0], '\n');
    for (const char* line : {"\ttessel.version: tessel 3.6\n", "\ttessel.compiled_with_profiler: false\n",
                             "\ttessel.compiled_with_gl_state_cache: true\n", "\ttessel.build_type: RELEASE\n"}) {
        const size_t at = info.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(info.find(line, at + 1), std::string::npos) << line;
    }
}

TEST_F(ConfigurationTest, DestroyInstanceMakesANewOne) {
    Configuration* first = Configuration::getInstance();
    EXPECT_EQ(Configuration::getInstance(), first);
    // getInstance hands out the same object without taking a reference, so the count stays at 1
    // after two calls.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    Configuration::destroyInstance();
    EXPECT_NE(Configuration::getInstance(), nullptr);
}

}  // namespace
}  // namespace tessel
