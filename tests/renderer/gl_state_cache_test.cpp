/*
 * Checks GLStateCache, whose static calls forward to GL only when the requested state differs from
 * what the cache last set. The states covered are the current program, blending, the texture on
 * each unit, the enabled vertex attribute arrays and the vertex array object. Each test resets
 * GLCallCounter, drives the cache and counts the GL calls that got through. It then reads the real
 * context state with glGet to confirm the skipped calls were not needed. invalidate() and the
 * delete helpers are checked for forcing the next call through, and the VAO suite runs once with
 * the extension reported and once without.
 */
#include <gtest/gtest.h>

#include "support/gl_call_counter.h"
#include "support/gl_fixture.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/gl_extensions.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {
namespace {

using test::GLCallCounter;

class GLStateCacheTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        GLCallCounter::reset();
    }

    // Builds a minimal linked program with raw GL calls, so the cache learns of it only when a
    // test passes its name.
    GLuint makeProgram() {
        const char* vs = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
        const char* fs = "void main() { gl_FragColor = vec4(1.0); }";
        GLuint program = glCreateProgram();
        for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            // The shader is flagged for deletion but lives on while it is attached to the program.
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        return program;
    }

    // Reads a unit's 2D binding through raw GL and restores the active unit, so the cache's record
    // of that unit stays true. Tests call it only after reading their counts, as its own
    // glActiveTexture calls are counted too.
    GLint boundTexture2D(GLuint unit) {
        GLint previous = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &previous);
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glActiveTexture(previous);
        return bound;
    }
};

TEST_F(GLStateCacheTest, UsesEachProgramOnceUntilItChanges) {
    GLuint a = makeProgram();
    GLuint b = makeProgram();
    GLCallCounter::reset();
    GLStateCache::useProgram(a);
    GLStateCache::useProgram(a);
    // The repeat of a is skipped.
    EXPECT_EQ(GLCallCounter::count("glUseProgram"), 1);
    GLStateCache::useProgram(b);
    GLStateCache::useProgram(a);
    // Switching to b and back to a are both real changes: three calls in all.
    EXPECT_EQ(GLCallCounter::count("glUseProgram"), 3);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(a));

    // Deleting the current program forgets it, so using the name again is a call.
    GLStateCache::deleteProgram(a);
    GLStateCache::useProgram(b);
    GLStateCache::deleteProgram(b);
    GLCallCounter::reset();
    // Deleting b while it is current leaves the cache with no known program rather than 0, so even
    // useProgram(0) reaches GL.
    GLStateCache::useProgram(0);
    EXPECT_EQ(GLCallCounter::count("glUseProgram"), 1);
}

TEST_F(GLStateCacheTest, BlendOneZeroDisablesBlendingWithoutSettingFactors) {
    GLStateCache::setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // A blend pair other than GL_ONE, GL_ZERO turns blending on and sets the factors.
    EXPECT_EQ(GLCallCounter::count("glEnable", GL_BLEND), 1);
    EXPECT_EQ(GLCallCounter::count("glBlendFunc", GL_SRC_ALPHA), 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    GLCallCounter::reset();
    // GL_ONE, GL_ZERO is handled as no blending: the first call only disables GL_BLEND and the
    // repeat sends nothing, so one call in all.
    GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);
    GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(GLCallCounter::count("glDisable", GL_BLEND), 1);
    EXPECT_EQ(GLCallCounter::count("glBlendFunc"), 0);
    EXPECT_EQ(GLCallCounter::calls().size(), 1u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    GLCallCounter::reset();
    // Leaving the GL_ONE, GL_ZERO state enables blending again and sets the new factors, once for
    // the two identical calls.
    GLStateCache::setBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::setBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GLCallCounter::count("glEnable", GL_BLEND), 1);
    EXPECT_EQ(GLCallCounter::count("glBlendFunc"), 1);
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_ONE);
}

TEST_F(GLStateCacheTest, CachesTextureBindingsPerUnit) {
    GLuint textures[2];
    glGenTextures(2, textures);
    const GLuint five = textures[0];
    GLCallCounter::reset();

    // Unit 0, unit 1, unit 0 again: the third finds unit 0 still holding the
    // texture and changes nothing, not even the active unit.
    GLStateCache::bindTexture2DOnUnit(0, five);
    GLStateCache::bindTexture2DOnUnit(1, five);
    GLStateCache::bindTexture2DOnUnit(0, five);
    // Two unit switches and two binds, one of each for the first two calls; unit 1 stays active
    // because the third call did nothing.
    EXPECT_EQ(GLCallCounter::count("glActiveTexture"), 2);
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 2);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    EXPECT_EQ(boundTexture2D(0), static_cast<GLint>(five));
    EXPECT_EQ(boundTexture2D(1), static_cast<GLint>(five));

    // Another texture on the active unit needs no unit switch.
    GLCallCounter::reset();
    // Unit 1 is already active, so only glBindTexture is sent.
    GLStateCache::bindTexture2DOnUnit(1, textures[1]);
    EXPECT_EQ(GLCallCounter::count("glActiveTexture"), 0);
    EXPECT_EQ(GLCallCounter::count("glBindTexture", GL_TEXTURE_2D), 1);

    // bindTexture2D is unit 0.
    GLCallCounter::reset();
    // Unit 0 still holds five, so nothing is sent.
    GLStateCache::bindTexture2D(five);
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 0);

    // The target is not part of the cached binding.
    GLStateCache::bindTextureOnUnit(0, five, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 0);

    // A deleted texture is forgotten on every unit: binding the name again is a call.
    GLStateCache::deleteTexture(five);
    EXPECT_EQ(GLCallCounter::count("glDeleteTextures", five), 1);
    GLCallCounter::reset();
    // After deletion, unit 0 no longer counts as holding five, so this bind goes through.
    GLStateCache::bindTexture2DOnUnit(0, five);
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 1);
    GLStateCache::deleteTexture(five);
    GLStateCache::deleteTexture(textures[1]);
}

TEST_F(GLStateCacheTest, UnitsBeyondTheCacheAreBoundStraightThrough) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // Index 17 exists only with at least 18 combined units.
    if (units <= 17) GTEST_SKIP() << "the GL has no texture unit 17";
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLStateCache::bindTexture2DOnUnit(17, texture);
    GLStateCache::bindTexture2DOnUnit(17, texture);
    // Unit 17 is past the cached units, so each bind is sent; the active unit is still tracked, so
    // only the first call switches to it.
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 2);
    EXPECT_EQ(GLCallCounter::count("glActiveTexture"), 1);
    EXPECT_EQ(boundTexture2D(17), static_cast<GLint>(texture));
    GLStateCache::deleteTexture(texture);
}

TEST_F(GLStateCacheTest, EnablesOnlyTheAttributeArraysThatChange) {
    // Mask bit i stands for attribute array i, so 5 is arrays 0 and 2.
    GLStateCache::enableVertexAttribs(5);
    GLCallCounter::reset();
    // 7 adds only array 1, so one enable is sent.
    GLStateCache::enableVertexAttribs(7);
    ASSERT_EQ(GLCallCounter::calls().size(), 1u);
    EXPECT_EQ(GLCallCounter::count("glEnableVertexAttribArray", 1), 1);

    GLCallCounter::reset();
    // Mask 1 keeps array 0 and drops arrays 1 and 2: two disables.
    GLStateCache::enableVertexAttribs(1);
    EXPECT_EQ(GLCallCounter::calls().size(), 2u);
    EXPECT_EQ(GLCallCounter::count("glDisableVertexAttribArray", 1), 1);
    EXPECT_EQ(GLCallCounter::count("glDisableVertexAttribArray", 2), 1);

    GLCallCounter::reset();
    GLStateCache::enableVertexAttribs(1);
    EXPECT_TRUE(GLCallCounter::calls().empty());

    GLint enabled = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);

    // Bits 16 to 31 never reach GL.
    GLCallCounter::reset();
    // Bit 20 differs from the last mask, yet nothing is sent, as only the low 16 bits are looked
    // at.
    GLStateCache::enableVertexAttribs(1u | (1u << 20));
    EXPECT_TRUE(GLCallCounter::calls().empty());
}

TEST_F(GLStateCacheTest, InvalidateForcesTheNextUseOfEveryStateThrough) {
    GLuint program = makeProgram();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLStateCache::useProgram(program);
    GLStateCache::bindTexture2DOnUnit(0, texture);
    GLStateCache::setBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::enableVertexAttribs(7);

    // After invalidate, each state the cache knew must be sent again, even though the context
    // still holds it.
    GLStateCache::invalidate();
    GLCallCounter::reset();
    GLStateCache::useProgram(program);
    GLStateCache::bindTexture2DOnUnit(0, texture);
    GLStateCache::setBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GLCallCounter::count("glUseProgram"), 1);
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 1);
    EXPECT_EQ(GLCallCounter::count("glBlendFunc"), 1);
    // The active unit is still known, as the context kept it.
    EXPECT_EQ(GLCallCounter::count("glActiveTexture"), 0);

    // Arrays enabled before the invalidation are not trusted to be off: the
    // first mask afterwards is applied to every index.
    GLCallCounter::reset();
    // Mask 1 gives one enable for array 0 and a disable for each of arrays 1 to 15: sixteen calls,
    // matching the 16 bits the cache covers.
    GLStateCache::enableVertexAttribs(1);
    EXPECT_EQ(GLCallCounter::count("glEnableVertexAttribArray"), 1);
    EXPECT_EQ(GLCallCounter::count("glDisableVertexAttribArray"), 15);
    GLint enabled = 0;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);

    GLStateCache::deleteProgram(program);
    GLStateCache::deleteTexture(texture);
}

// Both vertex-array paths: with the extension in use the cache binds vertex
// array objects and unbinds them before changing attribute enables; without
// it, it never touches them. The configuration reports the extension once it
// has gathered the GPU's features, and not before.
class GLStateCacheVAOTest : public GLStateCacheTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GLStateCacheVAOTest, BindsVertexArrayObjectsOnlyWhenSupported) {
    const bool supported = GetParam();
    // Drops the configuration so the next getInstance starts without gathered GPU info; only the
    // supported run gathers it.
    Configuration::destroyInstance();
    if (supported) Configuration::getInstance()->gatherGPUInfo();
    ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), supported);
    GLuint vao = 0;
    // The VAO is made with raw GL in both runs; only the cache's own binding depends on the
    // configuration.
    glGenVertexArraysOES(1, &vao);
    ASSERT_NE(vao, 0u);
    auto bound = [] {
        GLint name = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &name);
        return name;
    };

    // With the extension reported, the cache binds the VAO; without it, the binding stays 0.
    GLStateCache::bindVAO(vao);
    EXPECT_EQ(bound(), supported ? static_cast<GLint>(vao) : 0);

    // Attribute enables go to the default vertex array state, not to the VAO.
    GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    // Enabling the position array leaves no VAO bound, in both runs.
    EXPECT_EQ(bound(), 0);
    // Binds the VAO by hand to read its own array state, where array 0 was never enabled.
    glBindVertexArrayOES(vao);
    GLint enabledInVAO = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabledInVAO);
    EXPECT_EQ(enabledInVAO, GL_FALSE);
    glBindVertexArrayOES(0);
    GLint enabledByDefault = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabledByDefault);
    EXPECT_EQ(enabledByDefault, GL_TRUE);

    glDeleteVertexArraysOES(1, &vao);
}

// Runs the suite for false and true, named NoVAO and VAO.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutExtension, GLStateCacheVAOTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "VAO" : "NoVAO"; });

}  // namespace
}  // namespace tessel
