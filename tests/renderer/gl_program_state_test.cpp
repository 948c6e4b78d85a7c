/*
 * Exercises GLProgramState against a real GL context. It reads results back with glGet calls and
 * counts GL calls through GLCallCounter. A state either comes shared from the program cache by key
 * or is made fresh by create for a given program, and it stores uniform values, uniform callbacks
 * and vertex attribute pointers. apply(modelView) uploads them; the tests also call applyProgram,
 * applyUniforms and applyAttributes separately. A second apply with unchanged values is expected
 * to make no uniform or bind calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/gl_fixture.h"
#include "tessel/core/configuration.h"
#include "tessel/math/mat4.h"
#include "tessel/renderer/gl_extensions.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {
namespace {

using test::GLCallCounter;

// A program with one user uniform of each kind the state uploads, plus a mat3
// and an array, which it does not (or only in part).
const char* kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec2 v_texCoord;
varying vec4 v_color;
uniform mat4 u_matrix;
uniform mat3 u_basis;
uniform vec4 u_rows[3];
uniform vec2 u_offset;
uniform vec3 u_scale;
void main() {
    v_texCoord = a_texCoord + u_offset;
    v_color = a_color + u_rows[2] + vec4(u_basis[0] * u_scale, 0.0);
    gl_Position = TS_MVPMatrix * u_matrix * a_position;
}
)";
// Holds samplers of both kinds, 2D and cube, so both binding targets are checked; u_mode is an int
// so it is read back with glGetUniformiv.
const char* kFragment = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec4 v_color;
uniform vec4 u_tint;
uniform float u_gain;
uniform int u_mode;
uniform sampler2D u_texture;
uniform samplerCube u_cube;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * textureCube(u_cube, vec3(v_texCoord, 1.0));
    gl_FragColor = c * v_color * u_tint * u_gain * float(u_mode);
}
)";

class GLProgramStateTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Reset after the base setup so the counts in each test exclude the GL calls that setup
        // made.
        GLCallCounter::reset();
    }
    void TearDown() override {
        for (GLProgram* p : _programs) p->release();
        GLTest::TearDown();
    }

    GLProgram* customProgram() {
        auto* p = new GLProgram();
        _programs.push_back(p);
        EXPECT_TRUE(p->initWithSources(kVertex, kFragment));
        EXPECT_TRUE(p->link());
        p->lookUpBuiltinUniforms();
        return p;
    }

    std::vector<GLProgram*> _programs;
};

TEST_F(GLProgramStateTest, StatesFromTheCacheAreShared) {
    GLProgramState* a = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    GLProgramState* b = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the cache holds the only reference";
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    EXPECT_EQ(GLProgramState::getShared(program), a);
    EXPECT_EQ(a->getGLProgram(), program);
    EXPECT_EQ(GLProgramState::getForProgramKey("ShaderNoSuchThing"), nullptr);

    // A value set through one holder is what the other uploads.
    a->setUniformVec4("u_color", Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // b uploads the value set through a because both are the same object, so the value lives in
    // one place.
    b->apply(Mat4());
    GLfloat uploaded[4] = {};
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_color"), uploaded);
    EXPECT_EQ(uploaded[1], 0.5f);

    // create makes a state of its own.
    GLProgramState* own = GLProgramState::create(program);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, a);
    own->apply(Mat4());
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_color"), uploaded);
    // The read-back shows 0 because both states drive the same GL program: own's upload of its
    // unset u_color overwrites the 0.5 that a sent.
    EXPECT_EQ(uploaded[1], 0.0f) << "a fresh state uploads zeros";
}

TEST_F(GLProgramStateTest, UploadsEachValueByItsUniformType) {
    GLProgram* program = customProgram();
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    GLuint textures[2];
    glGenTextures(2, textures);

    Mat4 matrix;
    matrix.m[12] = 9.0f;
    // u_basis is a mat3 given a mat4's 16 floats; the state keeps the value but, as checked below,
    // never uploads it.
    state->getUniformValue("u_matrix")->setMat4(matrix.m);
    state->getUniformValue("u_basis")->setMat4(matrix.m);
    state->getUniformValue("u_rows")->setVec4(1, 2, 3, 4);
    state->getUniformValue("u_offset")->setVec2(5, 6);
    state->getUniformValue("u_scale")->setVec3(7, 8, 9);
    state->getUniformValue("u_gain")->setFloat(2.5f);
    state->getUniformValue("u_mode")->setInt(3);
    // The second argument is the texture unit: u_texture should read back 2 and u_cube 3, with one
    // glActiveTexture(GL_TEXTURE2) and one bind for each target.
    state->getUniformValue("u_texture")->setTexture(textures[0], 2);
    state->getUniformValue("u_cube")->setTexture(textures[1], 3);
    state->setUniformVec4("u_tint", Vec4(1, 1, 0, 1));
    EXPECT_EQ(state->getUniformValue("u_nothing"), nullptr);

    state->apply(Mat4());
    const GLuint name = program->getProgram();
    GLfloat f[16] = {};
    glGetUniformfv(name, program->getUniformLocation("u_matrix"), f);
    EXPECT_EQ(f[12], 9.0f);
    glGetUniformfv(name, program->getUniformLocation("u_offset"), f);
    EXPECT_EQ(f[1], 6.0f);
    glGetUniformfv(name, program->getUniformLocation("u_scale"), f);
    EXPECT_EQ(f[2], 9.0f);
    glGetUniformfv(name, program->getUniformLocation("u_tint"), f);
    EXPECT_EQ(f[1], 1.0f);
    glGetUniformfv(name, program->getUniformLocation("u_gain"), f);
    EXPECT_EQ(f[0], 2.5f);
    GLint i = 0;
    glGetUniformiv(name, program->getUniformLocation("u_mode"), &i);
    EXPECT_EQ(i, 3);
    glGetUniformiv(name, program->getUniformLocation("u_texture"), &i);
    EXPECT_EQ(i, 2);
    glGetUniformiv(name, program->getUniformLocation("u_cube"), &i);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(GLCallCounter::count("glActiveTexture", GL_TEXTURE2), 1);
    EXPECT_EQ(GLCallCounter::count("glBindTexture", GL_TEXTURE_2D), 1);
    EXPECT_EQ(GLCallCounter::count("glBindTexture", GL_TEXTURE_CUBE_MAP), 1);

    // An array gets its first element only; a mat3 is never uploaded.
    glGetUniformfv(name, program->getUniformLocation("u_rows[0]"), f);
    EXPECT_EQ(f[3], 4.0f);
    glGetUniformfv(name, program->getUniformLocation("u_rows[1]"), f);
    EXPECT_EQ(f[3], 0.0f);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix3fv"), 0);
    glGetUniformfv(name, program->getUniformLocation("u_basis"), f);
    EXPECT_EQ(f[0], 0.0f);

    // Applying the same values again uploads nothing.
    GLCallCounter::reset();
    state->apply(Mat4());
    // The state is expected to skip uniforms and texture bindings whose values equal those of the
    // last apply.
    EXPECT_EQ(GLCallCounter::uniformCount(), 0);
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 0);

    GLStateCache::deleteTexture(textures[0]);
    GLStateCache::deleteTexture(textures[1]);
}

TEST_F(GLProgramStateTest, CallbacksReplaceEachOtherAndValuesDropThem) {
    // The checks below rely on this program having a u_matrixPalette uniform.
    GLProgramState* state = GLProgramState::getForProgramKey(SHADER_3D_SKINPOSITION_TEXTURE);
    ASSERT_NE(state, nullptr);
    std::vector<int> calls;
    state->setUniformCallback("u_matrixPalette", [&](GLProgram*, Uniform* u) {
        EXPECT_EQ(u->name, "u_matrixPalette");
        calls.push_back(1);
    });
    // The second callback on the same name replaces the first, so only 2 is recorded; the callback
    // set on u_nothing, which the program lacks, is never called, so 3 never appears.
    state->setUniformCallback("u_matrixPalette", [&](GLProgram*, Uniform*) { calls.push_back(2); });
    state->setUniformCallback("u_nothing", [&](GLProgram*, Uniform*) { calls.push_back(3); });
    state->applyProgram(Mat4());
    state->applyUniforms();
    EXPECT_EQ(calls, std::vector<int>{2});
    EXPECT_TRUE(state->getUniformValue("u_matrixPalette")->usesCallback());

    // Storing a plain value replaces the callback: the next applyUniforms does not call it and
    // usesCallback turns false.
    state->setUniformVec4("u_matrixPalette", Vec4(1, 0, 0, 0));
    state->applyUniforms();
    EXPECT_EQ(calls, std::vector<int>{2});
    EXPECT_FALSE(state->getUniformValue("u_matrixPalette")->usesCallback());
}

TEST_F(GLProgramStateTest, AttributePointersAndTheirMask) {
    GLProgramState* state = GLProgramState::create(customProgram());
    ASSERT_NE(state, nullptr);
    // A fresh state has no attribute pointers set, so its mask is 0.
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // A mask of 0 touches neither enables nor pointers.
    GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_COLOR);
    GLCallCounter::reset();
    state->applyAttributes();
    EXPECT_TRUE(GLCallCounter::calls().empty());

    // An unknown name changes nothing.
    state->setVertexAttribPointer("a_nothing", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // Static so the addresses stay valid; GL keeps the client pointer, and the tex coord one is
    // read back at the end.
    static const float positions[8] = {};
    static const float texCoords[8] = {};
    // Each known attribute sets its own bit in the mask: here position and tex coord.
    state->setVertexAttribPointer(ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 8, positions);
    state->setVertexAttribPointer(ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 8, texCoords);
    EXPECT_EQ(state->getVertexAttribsFlags(), VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    EXPECT_TRUE(state->getVertexAttribValue(ATTRIBUTE_NAME_POSITION)->isEnabled());
    EXPECT_FALSE(state->getVertexAttribValue(ATTRIBUTE_NAME_COLOR)->isEnabled());
    EXPECT_EQ(state->getVertexAttribValue("a_nothing"), nullptr);

    GLCallCounter::reset();
    // With false the state only points its attributes: two glVertexAttribPointer calls and no
    // enables.
    state->applyAttributes(false);
    EXPECT_EQ(GLCallCounter::count("glEnableVertexAttribArray"), 0);
    EXPECT_EQ(GLCallCounter::count("glVertexAttribPointer"), 2);

    GLCallCounter::reset();
    // With the default it also makes the enables follow its mask: position and tex coord are
    // enabled, and colour, left on earlier, is disabled.
    state->applyAttributes();
    EXPECT_EQ(GLCallCounter::count("glEnableVertexAttribArray", VERTEX_ATTRIB_POSITION), 1);
    EXPECT_EQ(GLCallCounter::count("glEnableVertexAttribArray", VERTEX_ATTRIB_TEX_COORD), 1);
    EXPECT_EQ(GLCallCounter::count("glDisableVertexAttribArray", VERTEX_ATTRIB_COLOR), 1);
    EXPECT_EQ(GLCallCounter::count("glVertexAttribPointer", VERTEX_ATTRIB_POSITION), 1);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(VERTEX_ATTRIB_TEX_COORD, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // The tex coord pointer read back is the very array passed in.
    EXPECT_EQ(pointer, texCoords);
}

// Drawing with and without vertex array objects in use: a vertex array
// object left bound by earlier drawing is unbound before the state's
// attributes are enabled and pointed, and keeps its own state.
class GLProgramStateDrawTest : public GLProgramStateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GLProgramStateDrawTest, AppliedStateDraws) {
    // Destroying the configuration gives each parameter fresh settings: with gatherGPUInfo,
    // shareable-VAO support must read true, and without it false.
    Configuration::destroyInstance();
    if (GetParam()) Configuration::getInstance()->gatherGPUInfo();
    ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), GetParam());
    GLuint vao = 0;
    glGenVertexArraysOES(1, &vao);
    GLStateCache::bindVAO(vao);

    GLProgramState* state = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(state, nullptr);
    // Four corners at plus or minus 1, drawn as a triangle strip, form one quad.
    static const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    state->setVertexAttribPointer(ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0, corners);
    state->setUniformVec4("u_color", Vec4(0, 1, 0, 1));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    state->apply(Mat4());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(readPixel(3, 5), (test::Pixel{0, 255, 0, 255}));
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    glBindVertexArrayOES(vao);
    GLint enabledInVAO = -1;
    glGetVertexAttribiv(VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabledInVAO);
    // Position stays disabled inside the VAO, so the state's enable went to the default attribute
    // state and not to the VAO's.
    EXPECT_EQ(enabledInVAO, GL_FALSE);
    glBindVertexArrayOES(0);

    // A model-view that moves the quad off the surface leaves it clear.
    Mat4 away;
    Mat4::createTranslation(5.0f, 0.0f, 0.0f, &away);
    glClear(GL_COLOR_BUFFER_BIT);
    // Only the model-view changes; the stored pointer and colour are used again.
    state->apply(away);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(readPixel(3, 5), (test::Pixel{0, 0, 0, 0}));
    glDeleteVertexArraysOES(1, &vao);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutVAO, GLProgramStateDrawTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "VAO" : "NoVAO"; });

}  // namespace
}  // namespace tessel
