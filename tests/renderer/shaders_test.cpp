/*
 * Checks the built-in shader programs by drawing with each on the GLTest fixture's surface and
 * reading the pixel at its centre. A program is fetched from the program cache, given identity
 * matrices, and drawn as one quad over the whole surface whose position comes from an array while
 * every other attribute is a constant. Inputs are 1x1 float textures with nearest filtering, so
 * the sampled value is exactly the texel given. Each test makes the textures it needs, and
 * TearDown deletes all of them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/gl_fixture.h"
#include "tessel/core/log.h"
#include "tessel/math/mat4.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {
namespace {

class BuiltinShadersTest : public test::GLTest {
protected:
    // A missing program is recorded as a failure naming the key, but the pointer is still
    // returned.
    GLProgram* program(const char* key) {
        GLProgram* p = GLProgramCache::getInstance()->getGLProgram(key);
        EXPECT_NE(p, nullptr) << key;
        return p;
    }

    // A 1x1 texture of four floats, so that texel values are exact.
    GLuint floatTexture(float r, float g, float b, float a, GLuint unit = 0) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        GLStateCache::bindTexture2DOnUnit(unit, texture);
        const float texel[4] = {r, g, b, a};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
        // With the default mipmapped minification filter, a texture of one level would be
        // incomplete and sample as black; nearest filtering on both avoids that.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Kept so TearDown can delete it; each later call binds its new texture on the unit,
        // replacing the earlier one there.
        _textures.push_back(texture);
        return texture;
    }

    // Draws a quad over the whole surface with the program: the position
    // comes from an array, every other attribute is the constant given.
    void drawFullScreen(GLProgram* p, const std::vector<std::pair<const char*, Vec4>>& constants = {}) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        p->use();
        const Mat4 identity;
        // Identity for all three built-in matrices means that, whichever of them a program uses,
        // the corners reach clip space unchanged.
        p->setUniformMatrix4fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), identity.m, 1);
        p->setUniformMatrix4fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), identity.m, 1);
        p->setUniformMatrix4fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_MV_MATRIX), identity.m, 1);
        // Only the position array is enabled, so every other attribute reads the constant set
        // below, giving one colour, weight or normal for all four vertices.
        GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
        for (auto& [name, value] : constants) {
            VertexAttribute* attribute = p->getVertexAttrib(name);
            ASSERT_NE(attribute, nullptr) << name;
            // The constant belongs to the attribute index and stays in effect for later draws
            // until it is set again.
            glVertexAttrib4f(attribute->index, value.x, value.y, value.z, value.w);
        }
        // Strip order (-1,-1), (1,-1), (-1,1), (1,1) with z 0 and w 1: two triangles that cover
        // all of clip space.
        static const float kCorners[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        VertexAttribute* position = p->getVertexAttrib(ATTRIBUTE_NAME_POSITION);
        ASSERT_NE(position, nullptr);
        ASSERT_EQ(position->index, VERTEX_ATTRIB_POSITION);
        // A vec3 position gets the three-component corners and anything else the four-component
        // ones; stride 0 means tightly packed.
        const GLint components = position->type == GL_FLOAT_VEC3 ? 3 : 4;
        static const float kCorners3[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        glVertexAttribPointer(VERTEX_ATTRIB_POSITION, components, GL_FLOAT, GL_FALSE, 0,
                              components == 3 ? kCorners3 : kCorners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // The centre lies inside the quad and away from its edges, so one pixel stands for the whole
    // draw.
    test::Pixel centre() { return readPixel(kWidth / 2, kHeight / 2); }

    void TearDown() override {
        for (GLuint texture : _textures) GLStateCache::deleteTexture(texture);
        test::GLTest::TearDown();
    }

    std::vector<GLuint> _textures;
};

TEST_F(BuiltinShadersTest, EveryBuiltinProgramCompilesAndLinks) {
    std::vector<std::string> logs;
    // A captureless lambda is needed for the forwarder, so the static pointer is how it reaches
    // the local vector.
    static std::vector<std::string>* sink = &logs;
    setLogForwarder([](const char* line) { sink->push_back(line); });
    // The forwarder is set only around this call, so any log line written while the cache is built
    // becomes a failure below.
    GLProgramCache* cache = GLProgramCache::getInstance();
    setLogForwarder(nullptr);
    for (const std::string& line : logs) ADD_FAILURE() << line;

    std::set<GLuint> names;
    for (const BuiltinProgramSource& source : builtinProgramSources()) {
        GLProgram* p = cache->getGLProgram(source.key);
        ASSERT_NE(p, nullptr) << source.key;
        GLint linked = GL_FALSE;
        glGetProgramiv(p->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << source.key;
        names.insert(p->getProgram());
        EXPECT_NE(p->getVertexAttrib(ATTRIBUTE_NAME_POSITION), nullptr) << source.key;
    }
    // The set holds distinct GL names, so equal sizes mean no two keys share a program.
    EXPECT_EQ(names.size(), builtinProgramSources().size());
}

TEST_F(BuiltinShadersTest, PositionColorTakesTheVertexColour) {
    drawFullScreen(program(SHADER_NAME_POSITION_COLOR), {{ATTRIBUTE_NAME_COLOR, Vec4(1, 0, 1, 1)}});
    EXPECT_EQ(centre(), (test::Pixel{255, 0, 255, 255}));
}

TEST_F(BuiltinShadersTest, AlphaTestDiscardsTexelsAtOrBelowTheThreshold) {
    GLProgram* p = program(SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    p->use();
    p->setUniform1f(p->lookupUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), 0.5f);
    const Vec4 white(1, 1, 1, 1);
    struct Case {
        float alpha;
        bool drawn;
    };
    // With the threshold at 0.5, alpha 0.5 is discarded and 0.51 drawn, so only alpha strictly
    // above the threshold survives; red reads 255 where the white fragment survived and 0 from the
    // clear.
    for (Case c : {Case{0.5f, false}, Case{0.51f, true}, Case{0.2f, false}}) {
        floatTexture(1, 1, 1, c.alpha);
        drawFullScreen(p, {{ATTRIBUTE_NAME_COLOR, white}});
        EXPECT_EQ(centre()[0], c.drawn ? 255 : 0) << "texel alpha " << c.alpha;
    }
}

TEST_F(BuiltinShadersTest, DistanceFieldTextRampsAroundTheOutline) {
    GLProgram* p = program(SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL);
    p->use();
    p->setUniform4f(p->getUniformLocation("u_textColor"), 1, 1, 1, 0.8f);
    struct Case {
        float distance;
        int alpha;
    };
    // The text alpha 0.8 gives 0.8 * 255 = 204 fully inside, half of that (102) at distance 0.5,
    // and 0 at 0.46 or below; EXPECT_NEAR allows one step of rounding.
    for (Case c : {Case{0.3f, 0}, Case{0.46f, 0}, Case{0.5f, 102}, Case{0.54f, 204}, Case{0.9f, 204}}) {
        floatTexture(0, 0, 0, c.distance);
        drawFullScreen(p, {{ATTRIBUTE_NAME_COLOR, Vec4(1, 1, 1, 1)}});
        EXPECT_NEAR(centre()[3], c.alpha, 1) << "distance " << c.distance;
    }
}

TEST_F(BuiltinShadersTest, OutlinedTextDiscardsTexelsWithoutOutline) {
    GLProgram* p = program(SHADER_NAME_LABEL_OUTLINE);
    p->use();
    p->setUniform4f(p->getUniformLocation("u_textColor"), 0, 0, 1, 1);
    p->setUniform4f(p->getUniformLocation("u_effectColor"), 1, 0, 0, 1);
    floatTexture(0, 0, 0, 1);  // glyph, no outline: dropped although alpha is 1
    drawFullScreen(p, {{ATTRIBUTE_NAME_COLOR, Vec4(1, 1, 1, 1)}});
    EXPECT_EQ(centre(), (test::Pixel{0, 0, 0, 0}));
    floatTexture(1, 0, 0, 0);  // outline only: the effect colour
    drawFullScreen(p, {{ATTRIBUTE_NAME_COLOR, Vec4(1, 1, 1, 1)}});
    EXPECT_EQ(centre(), (test::Pixel{255, 0, 0, 255}));
}

TEST_F(BuiltinShadersTest, LengthTextureColourKeepsTheUnitDiscAndPremultiplies) {
    GLProgram* p = program(SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    ASSERT_NE(p->getVertexAttrib("a_texcoord"), nullptr);
    const Vec4 halfGreen(0, 1, 0, 0.5f);
    drawFullScreen(p, {{"a_texcoord", Vec4(1, 0, 0, 0)}, {ATTRIBUTE_NAME_COLOR, halfGreen}});
    // Alpha 0.5 premultiplies green to 0.5 * 255 = 127.5, stored as 128; a texcoord of length
    // exactly 1 is kept, while 1.001 is discarded.
    EXPECT_EQ(centre(), (test::Pixel{0, 128, 0, 128})) << "length exactly 1 is inside";
    drawFullScreen(p, {{"a_texcoord", Vec4(1.001f, 0, 0, 0)}, {ATTRIBUTE_NAME_COLOR, halfGreen}});
    EXPECT_EQ(centre(), (test::Pixel{0, 0, 0, 0}));
}

TEST_F(BuiltinShadersTest, GrayScaleUsesLuminanceWeights) {
    floatTexture(1, 0, 0, 1);
    drawFullScreen(program(SHADER_NAME_UI_GRAY_SCALE));
    EXPECT_EQ(centre(), (test::Pixel{54, 54, 54, 255}));  // 0.2126 * 255
}

TEST_F(BuiltinShadersTest, A8TextureGivesCoverageToTheVertexColour) {
    floatTexture(0, 0, 0, 0.5f);
    drawFullScreen(program(SHADER_NAME_POSITION_TEXTURE_A8_COLOR),
                   {{ATTRIBUTE_NAME_COLOR, Vec4(0, 0, 1, 1)}});
    // Coverage 0.5 becomes alpha 128 while blue stays 255, so the colour channels are not scaled
    // by the coverage.
    EXPECT_EQ(centre(), (test::Pixel{0, 0, 255, 128}));
}

TEST_F(BuiltinShadersTest, SkinningStopsAtTheFirstZeroWeight) {
    GLProgram* p = program(SHADER_3D_SKINPOSITION_TEXTURE);
    const Uniform* palette = p->getUniform("u_matrixPalette");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->size, 180);
    // Joint 0 is the identity; joint 1 moves x by 10, far off the surface.
    std::vector<float> rows(180 * 4, 0.0f);
    // Each joint is three vec4 rows of a 3x4 matrix with the translation in the fourth column, so
    // joint 1's first row ending in 10 shifts x by 10.
    const float joints[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,    //
                            1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0};  //
    std::copy(std::begin(joints), std::end(joints), rows.begin());
    p->use();
    p->setUniform4fv(palette->location, rows.data(), 180);
    p->setUniform4f(p->getUniformLocation("u_color"), 1, 1, 1, 1);
    floatTexture(1, 1, 0, 1);

    // The third weight would add joint 1, but the second weight is 0.
    drawFullScreen(p, {{ATTRIBUTE_NAME_BLEND_WEIGHT, Vec4(1, 0, 1, 1)},
                       {ATTRIBUTE_NAME_BLEND_INDEX, Vec4(0, 1, 1, 1)},
                       {ATTRIBUTE_NAME_TEX_COORD, Vec4(0, 0, 0, 0)}});
    // Yellow texel times white u_color: the full colour is seen only if joint 1 was left out.
    EXPECT_EQ(centre(), (test::Pixel{255, 255, 0, 255}));

    // With a second weight the other joints count.
    drawFullScreen(p, {{ATTRIBUTE_NAME_BLEND_WEIGHT, Vec4(1, 0.5f, 0, 0)},
                       {ATTRIBUTE_NAME_BLEND_INDEX, Vec4(0, 1, 0, 0)},
                       {ATTRIBUTE_NAME_TEX_COORD, Vec4(0, 0, 0, 0)}});
    // Half of joint 1's 10-unit shift is added, which moves every corner past the right edge, so
    // the centre keeps the clear colour.
    EXPECT_EQ(centre(), (test::Pixel{0, 0, 0, 0}));
}

TEST_F(BuiltinShadersTest, LitMeshWithoutLightValuesShowsBlack) {
    GLProgram* p = program(SHADER_3D_POSITION_NORMAL);
    for (const char* name : {"u_DirLightSourceColor", "u_PointLightSourcePosition", "u_SpotLightSourceColor",
                             "u_AmbientLightSourceColor"}) {
        EXPECT_NE(p->getUniform(name), nullptr) << name;
    }
    p->use();
    p->setUniform4f(p->getUniformLocation("u_color"), 1, 1, 1, 1);
    const float normal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    p->setUniformMatrix3fv(p->getBuiltinUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX), normal, 1);
    drawFullScreen(p, {{ATTRIBUTE_NAME_NORMAL, Vec4(0, 0, 1, 0)}});
    // Normal straight along z with no light colours set leaves the colour black, with alpha 1 from
    // u_color.
    EXPECT_EQ(centre(), (test::Pixel{0, 0, 0, 255}));

    // An ambient light alone colours it.
    p->setUniform3f(p->getUniform("u_AmbientLightSourceColor")->location, 0.5f, 0.25f, 1.0f);
    drawFullScreen(p, {{ATTRIBUTE_NAME_NORMAL, Vec4(0, 0, 1, 0)}});
    // Ambient (0.5, 0.25, 1) times white: 127.5 stored as 128, 63.75 as 64, and 255.
    EXPECT_EQ(centre(), (test::Pixel{128, 64, 255, 255}));
}

}  // namespace
}  // namespace tessel
