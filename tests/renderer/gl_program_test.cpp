/*
 * Exercises GLProgram and GLProgramCache on the GL context that test::GLTest provides. It checks
 * how a program is built from sources, how compile and link failures reach the log, and which
 * attributes and user uniforms get recorded. It also checks that the cache hands out one program
 * per key, and that uniform setters and built-in matrices upload only changed values. The fixture
 * captures log lines into _logLines through a forwarder and releases in TearDown every program it
 * made with new. Upload counts come from GLCallCounter, reset before each measured step, and
 * uploaded values are read back with glGetUniform.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/gl_fixture.h"
#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/math/mat4.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {
namespace {

using test::GLCallCounter;

// Points at the running fixture's _logLines only between SetUp and TearDown; the forwarder lambda
// captures nothing, so this pointer is how it reaches the vector.
std::vector<std::string>* g_logLines = nullptr;

class GLProgramTest : public test::GLTest {
protected:
    // The base set-up runs first, so a context exists before the counter is reset and the director
    // is made.
    void SetUp() override {
        GLTest::SetUp();
        GLCallCounter::reset();
        // The director's console takes the log when the director is made:
        // make it first, then listen.
        Director::getInstance();
        g_logLines = &_logLines;
        // Each forwarded line is copied into the vector, so later log output can be searched with
        // logged().
        setLogForwarder([](const char* line) { g_logLines->push_back(line); });
    }
    void TearDown() override {
        // The forwarder is removed before the pointer is cleared, so no line forwarded during
        // teardown goes through a null vector.
        setLogForwarder(nullptr);
        g_logLines = nullptr;
        // Releases every program made by build() or by a test, including those whose init or link
        // failed.
        for (GLProgram* p : _programs) p->release();
        GLTest::TearDown();
    }

    // Builds a program the way the cache does; null when a step fails.
    GLProgram* build(const char* vertexSource, const char* fragmentSource) {
        auto* p = new GLProgram();
        // Recorded before initialising, so a program that fails to build is still released in
        // TearDown.
        _programs.push_back(p);
        // link() runs only when initWithSources succeeds; on either failure the half-built program
        // stays in _programs and the caller gets null.
        if (!p->initWithSources(vertexSource, fragmentSource) || !p->link()) return nullptr;
        // Built-in uniform locations are looked up only for a linked program.
        p->lookUpBuiltinUniforms();
        return p;
    }

    // True when any captured line contains text as a substring, so tests match a phrase rather
    // than a whole line.
    bool logged(const std::string& text) const {
        for (const std::string& line : _logLines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> _logLines;
    std::vector<GLProgram*> _programs;
};

// Declares and uses three attributes and two user uniforms, u_basis and the four-element
// u_palette; with u_tint from the fragment shader these are the three user uniforms the first test
// counts.
const char* kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec2 v_texCoord;
varying vec4 v_color;
uniform mat3 u_basis;
uniform vec4 u_palette[4];
void main() {
    v_texCoord = a_texCoord;
    v_color = a_color + u_palette[3] + vec4(u_basis[0], 0.0);
    gl_Position = TS_MVPMatrix * TS_MVMatrix * TS_PMatrix * a_position + TS_Time + TS_SinTime;
}
)";
// Samples two TS_ textures, so the program has samplers whose units the first test reads back.
const char* kFragment = R"(
varying vec2 v_texCoord;
varying vec4 v_color;
uniform vec4 u_tint;
void main() {
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * texture2D(TS_Texture1, v_texCoord) * v_color * u_tint;
}
)";

TEST_F(GLProgramTest, RecordsAttributesAndUserUniformsAfterLinking) {
    GLProgram* p = build(kVertex, kFragment);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->getProgram(), 0u);

    // Attributes sit at their fixed slots.
    for (auto [name, index] : {std::pair{ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
                               {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
                               {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD}}) {
        // Each attribute must be found by name and must sit at the slot its VERTEX_ATTRIB_
        // constant gives.
        const VertexAttribute* attribute = p->getVertexAttrib(name);
        ASSERT_NE(attribute, nullptr) << name;
        EXPECT_EQ(attribute->index, index) << name;
    }
    // The recorded type is the GL type of the declaration, vec4 for the colour attribute.
    EXPECT_EQ(p->getVertexAttrib(ATTRIBUTE_NAME_COLOR)->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    // No normal attribute is declared, so none is recorded.
    EXPECT_EQ(p->getVertexAttrib(ATTRIBUTE_NAME_NORMAL), nullptr);

    // User uniforms: no TS_ names; arrays under their bare name.
    EXPECT_EQ(p->getUniforms().size(), 3u);
    // The array is keyed by its bare name with its element count, 4, and the same location
    // getUniformLocation returns.
    const Uniform* palette = p->getUniform("u_palette");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->size, 4);
    EXPECT_EQ(palette->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(palette->location, p->getUniformLocation("u_palette"));
    ASSERT_NE(p->getUniform("u_basis"), nullptr);
    EXPECT_EQ(p->getUniform("u_basis")->type, static_cast<GLenum>(GL_FLOAT_MAT3));
    EXPECT_NE(p->getUniform("u_tint"), nullptr);
    // TS_ built-ins are left out of the user uniforms, and there is no element-suffixed key such
    // as u_palette[0].
    EXPECT_EQ(p->getUniform("TS_MVPMatrix"), nullptr);
    EXPECT_EQ(p->getUniform("u_palette[0]"), nullptr);

    // Built-in locations, and the samplers point at their units.
    EXPECT_NE(p->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    // Built-ins the shaders never use report -1, which the setters skip, as the setter test shows.
    EXPECT_EQ(p->getBuiltinUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX), -1);
    EXPECT_EQ(p->getBuiltinUniformLocation(GLProgram::UNIFORM_AMBIENT_COLOR), -1);
    GLint unit = -1;
    // Reads back the sampler value: TS_Texture1 must point at texture unit 1.
    glGetUniformiv(p->getProgram(), p->getBuiltinUniformLocation(GLProgram::UNIFORM_SAMPLER1), &unit);
    EXPECT_EQ(unit, 1);
    GLint current = 0;
    // build() must leave the program current; glUniform calls such as those setting sampler units
    // apply only to the program in use.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(p->getProgram()));

    // description() must begin with the object's address as at least eight upper-case hex digits
    // and the program name. For example, an object at 0x1A2B with program 3 gives "<GLProgram =
    // 00001A2B | Program = 3,". rfind at 0 tests for that prefix.
    char expected[64];
    std::snprintf(expected, sizeof(expected), "<GLProgram = %08zX | Program = %i,",
                  reinterpret_cast<size_t>(p), static_cast<int>(p->getProgram()));
    EXPECT_EQ(p->description().rfind(expected, 0), 0u) << p->description();
    // After a successful link, both shader names are reported as 0.
    EXPECT_NE(p->description().find("VertexShader = 0, FragmentShader = 0>"), std::string::npos);
}

TEST_F(GLProgramTest, CompileFailureIsReportedWithTheInfoLog) {
    auto* p = new GLProgram();
    _programs.push_back(p);
    // The fragment source names an identifier it never declares, so compilation fails and
    // initWithSources returns false.
    EXPECT_FALSE(p->initWithSources(kVertex, "void main() { gl_FragColor = undefinedThing; }"));
    // The program object exists even though a shader failed, which is why this program is still
    // queued for release.
    EXPECT_NE(p->getProgram(), 0u);
    EXPECT_TRUE(logged("fragment shader does not compile")) << "no log line";
    // The driver's info log is copied into the log, so the undeclared name appears in it.
    EXPECT_TRUE(logged("undefinedThing")) << "the info log is missing";
}

TEST_F(GLProgramTest, LinkFailureIsReportedAndNothingIsRecorded) {
    // The fragment shader reads a varying the vertex shader never declares.
    auto* p = new GLProgram();
    _programs.push_back(p);
    ASSERT_TRUE(p->initWithSources("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                   "varying vec4 v_missing; void main() { gl_FragColor = v_missing; }"));
    // Each shader compiles on its own, so initWithSources succeeds; only linking fails, on the
    // varying the vertex shader lacks.
    EXPECT_FALSE(p->link());
    EXPECT_TRUE(logged("does not link"));
    // A failed link records no attributes and no uniforms.
    EXPECT_TRUE(p->getVertexAttribs().empty());
    EXPECT_TRUE(p->getUniforms().empty());
}

TEST_F(GLProgramTest, CacheSkipsProgramsThatDoNotBuild) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // loadProgram returns false for a program that does not compile or link, and getGLProgram then
    // gives null for its key.
    EXPECT_FALSE(cache->loadProgram({"BrokenCompile", kVertex, "void main() { nope; }", false}));
    EXPECT_FALSE(cache->loadProgram(
        {"BrokenLink", "void main() { gl_Position = vec4(0.0); }",
         "varying vec4 v_missing; void main() { gl_FragColor = v_missing; }", false}));
    EXPECT_EQ(cache->getGLProgram("BrokenCompile"), nullptr);
    EXPECT_EQ(cache->getGLProgram("BrokenLink"), nullptr);
    EXPECT_TRUE(logged("\"BrokenCompile\" does not build"));

    // A key that is taken keeps its program.
    GLProgram* before = cache->getGLProgram(SHADER_NAME_POSITION_COLOR);
    // Loading under a taken key still returns true, but the program already stored there is kept
    // rather than replaced by one built from kVertex and kFragment.
    EXPECT_TRUE(cache->loadProgram({SHADER_NAME_POSITION_COLOR, kVertex, kFragment, false}));
    EXPECT_EQ(cache->getGLProgram(SHADER_NAME_POSITION_COLOR), before);
}

TEST_F(GLProgramTest, CacheHandsOutOneProgramPerKey) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // getInstance returns the same cache on every call.
    EXPECT_EQ(GLProgramCache::getInstance(), cache);
    GLProgram* p = cache->getGLProgram(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(p, nullptr);
    // A second request for a key returns the same program; an unknown key gives null.
    EXPECT_EQ(cache->getGLProgram(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), p);
    EXPECT_EQ(cache->getGLProgram("ShaderNoSuchThing"), nullptr);

    // The uniform-colour program also takes "aVertex" at slot 0.
    GLProgram* uniformColor = cache->getGLProgram(SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(uniformColor, nullptr);
    // Searches every recorded GL call for an attribute binding at slot 0 on this program's name.
    EXPECT_TRUE(std::any_of(GLCallCounter::calls().begin(), GLCallCounter::calls().end(),
                            [&](const test::GLCall& call) {
                                return call.name == "glBindAttribLocation" &&
                                       call.args[0] == uniformColor->getProgram() && call.args[1] == 0;
                            }));

    // The skinning palette is listed under its bare name; the alpha-test
    // threshold is a TS_ uniform and not a user uniform.
    const Uniform* palette = cache->getGLProgram(SHADER_3D_SKINPOSITION_NORMAL_TEXTURE)->getUniform("u_matrixPalette");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->size, 180);
    GLProgram* alphaTest = cache->getGLProgram(SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    // The alpha-test value is absent from the user uniforms yet has a location, so it is reached
    // through lookupUniformLocation.
    EXPECT_EQ(alphaTest->getUniform(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), nullptr);
    EXPECT_NE(alphaTest->lookupUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), -1);

    // Lit programs are built with one light of each kind.
    EXPECT_EQ(cache->getGLProgram(SHADER_3D_POSITION_NORMAL)->getUniform("u_SpotLightSourceColor")->size, 1);
}

TEST_F(GLProgramTest, UniformSettersSkipUnchangedValues) {
    GLProgram* p = build(kVertex, kFragment);
    ASSERT_NE(p, nullptr);
    const GLint mvp = p->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX);
    Mat4 m;
    m.m[12] = 3.0f;
    GLCallCounter::reset();
    // Two uploads of the same 16 floats to the MVP location: the second is skipped.
    p->setUniformMatrix4fv(mvp, m.m, 1);
    p->setUniformMatrix4fv(mvp, m.m, 1);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 1);
    // Changing one element makes the next call upload, and GL then holds the new value.
    m.m[13] = 1.0f;
    p->setUniformMatrix4fv(mvp, m.m, 1);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 2);
    GLfloat uploaded[16] = {};
    glGetUniformfv(p->getProgram(), mvp, uploaded);
    EXPECT_EQ(uploaded[13], 1.0f);

    // Location -1 never reaches GL, whatever the value.
    GLCallCounter::reset();
    // Location -1 is skipped by each setter for any value, so no glUniform call of any kind is
    // counted.
    p->setUniform4f(-1, 1, 2, 3, 4);
    p->setUniform4f(-1, 5, 6, 7, 8);
    p->setUniform1i(-1, 3);
    EXPECT_EQ(GLCallCounter::uniformCount(), 0);

    // Each setter: once for a value, not again for the same, again for a new one.
    const GLint tint = p->getUniformLocation("u_tint");
    const GLint palette = p->getUniformLocation("u_palette");
    const GLint basis = p->getUniformLocation("u_basis");
    const GLfloat a[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const GLfloat b[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    GLCallCounter::reset();
    // For a, a, b: each setter uploads on its first call and skips the repeat with a. It uploads
    // for b only if the floats that setter reads differ.
    for (const GLfloat* v : {a, a, b}) {
        p->setUniform4f(tint, v[0], v[1], v[2], v[11]);
        p->setUniform4fv(palette, v, 3);
        p->setUniformMatrix3fv(basis, v, 1);
    }
    EXPECT_EQ(GLCallCounter::count("glUniform4f"), 2);
    EXPECT_EQ(GLCallCounter::count("glUniform4fv"), 2);
    // setUniform4f takes v[11], which is 12 in a and 13 in b, and setUniform4fv with count 3 reads
    // 12 floats including it, so both upload twice. A 3 x 3 matrix reads only v[0] to v[8], which
    // are the same in both, so it uploads once.
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix3fv"), 1) << "only the 12th float changed";

    // A longer block than the one stored is a change even when it starts the same.
    GLCallCounter::reset();
    // The stored palette block is now b's 12 floats; counts 1 and 2 cover its first 4 and 8
    // floats, which match, so nothing is sent.
    p->setUniform4fv(palette, b, 1);
    p->setUniform4fv(palette, b, 2);
    EXPECT_EQ(GLCallCounter::count("glUniform4fv"), 0) << "a shorter block that matches is unchanged";
    const GLfloat longer[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 20, 21, 22, 23};
    // Count 4 reads 16 floats: the first 12 match the store but the last 4 are new, so it uploads.
    // Repeating it is skipped, so the store now holds all 16.
    p->setUniform4fv(palette, longer, 4);
    EXPECT_EQ(GLCallCounter::count("glUniform4fv", palette), 1);
    p->setUniform4fv(palette, longer, 4);
    EXPECT_EQ(GLCallCounter::count("glUniform4fv", palette), 1);
}

TEST_F(GLProgramTest, BuiltinUniformsFollowTheModelView) {
    GLProgram* p = build(kVertex, kFragment);
    ASSERT_NE(p, nullptr);
    Mat4 modelView;
    Mat4::createTranslation(5.0f, 6.0f, 7.0f, &modelView);
    GLCallCounter::reset();
    // Both calls pass the same model-view, so the second uploads neither MV nor MVP.
    p->setBuiltinUniforms(modelView);
    p->setBuiltinUniforms(modelView);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv", p->getBuiltinUniformLocation(GLProgram::UNIFORM_MV_MATRIX)), 1);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv", p->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX)), 1);
    GLfloat uploaded[16] = {};
    glGetUniformfv(p->getProgram(), p->getBuiltinUniformLocation(GLProgram::UNIFORM_MV_MATRIX), uploaded);
    // Matrices are stored column-major, so the translation 5, 6, 7 sits in elements 12, 13 and 14.
    EXPECT_EQ(uploaded[12], 5.0f);
    EXPECT_EQ(uploaded[14], 7.0f);
}

TEST_F(GLProgramTest, NormalMatrixIsTheInverseTransposeWithoutTranslation) {
    GLProgram* p = GLProgramCache::getInstance()->getGLProgram(SHADER_3D_POSITION_NORMAL_TEXTURE);
    ASSERT_NE(p, nullptr);
    struct Case {
        Mat4 modelView;
        GLfloat expected[9];
    };
    Mat4 scaled;
    Mat4::createScale(2.0f, 4.0f, 0.5f, &scaled);
    scaled.m[12] = 100.0f;  // translation plays no part
    scaled.m[4] = 2.0f;     // a shear: x' = 2x + 2y
    Mat4 singular;
    Mat4::createScale(0.0f, 1.0f, 1.0f, &singular);
    // The upper 3 x 3 of scaled has columns (2,0,0), (2,4,0) and (0,0,0.5). Its inverse has rows
    // (0.5,-0.25,0), (0,0.25,0) and (0,0,2). Transposing and storing by columns gives the expected
    // nine values. singular has x scale 0 and so no inverse; its expected values equal its own
    // upper 3 x 3.
    for (const Case& c : {Case{scaled, {0.5f, -0.25f, 0, 0, 0.25f, 0, 0, 0, 2}},
                          Case{singular, {0, 0, 0, 0, 1, 0, 0, 0, 1}}}) {
        // The program comes from the cache and may not be current, and uniform uploads apply only
        // to the program in use.
        p->use();
        p->setBuiltinUniforms(c.modelView);
        GLfloat uploaded[9] = {};
        glGetUniformfv(p->getProgram(), p->getBuiltinUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX), uploaded);
        for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(uploaded[i], c.expected[i]) << "element " << i;
    }
}

}  // namespace
}  // namespace tessel
