/*
 * Runs a headless director and reads back through GL the built-in uniforms that setBuiltinUniforms
 * gives a program. These are time values taken from the frame count and animation interval, the
 * projection, the model-view and their product, and random numbers sent on each call. A program
 * that reads every built-in is built and linked, and its built-in locations are looked up before
 * use. The fixture keeps each such program and releases it at teardown. A last test draws with
 * ImmediateDraw and checks pixels and the renderer's batch and vertex counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/gl_fixture.h"
#include "support/headless_director.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec2.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/immediate_draw.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"

namespace tessel {
namespace {

using test::GLCallCounter;

// The engine's own uniforms as the director's frame sets them.
class BuiltinUniformsTest : public test::HeadlessDirectorTest {
protected:
    // A program that reads every matrix, time and random uniform.
    GLProgram* everythingProgram() {
        auto* p = new GLProgram();
        // Kept so TearDown releases it; lookUpBuiltinUniforms follows link because GL only gives
        // uniform locations for a linked program.
        _programs.push_back(p);
        EXPECT_TRUE(p->initWithSources(R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec4 v_color;
void main() {
    v_color = TS_Time + TS_SinTime + TS_CosTime + TS_Random01 + vec4(TS_NormalMatrix * a_normal, 0.0);
    gl_Position = TS_MVPMatrix * TS_MVMatrix * TS_PMatrix * a_position;
}
)",
                                        "varying lowp vec4 v_color; void main() { gl_FragColor = v_color; }"));
        EXPECT_TRUE(p->link());
        p->lookUpBuiltinUniforms();
        return p;
    }

    // count must match the uniform's size, 4 for a vec4 and 16 for a mat4, because glGetUniformfv
    // writes the whole uniform into the vector.
    std::vector<GLfloat> uniform(GLProgram* p, GLProgram::BuiltinUniform slot, int count) {
        std::vector<GLfloat> values(count);
        glGetUniformfv(p->getProgram(), p->getBuiltinUniformLocation(slot), values.data());
        return values;
    }

    void TearDown() override {
        for (GLProgram* p : _programs) p->release();
        test::HeadlessDirectorTest::TearDown();
        test::restoreDirectorDefaults();
    }

    std::vector<GLProgram*> _programs;
};

TEST_F(BuiltinUniformsTest, TimeIsTheFrameCountTimesTheAnimationInterval) {
    director()->setAnimationInterval(1.0 / 60);
    for (int i = 0; i < 60; ++i) stepFrame();
    ASSERT_EQ(director()->getTotalFrames(), 60u);
    GLProgram* p = everythingProgram();
    p->setBuiltinUniforms(Mat4());
    // 60 frames at 1/60 give t = 1, so TS_Time is (t/10, t, 2t, 4t), TS_SinTime is (t/8, t/4, t/2,
    // sin t), and TS_CosTime is the same with cos t in the last slot.
    EXPECT_EQ(uniform(p, GLProgram::UNIFORM_TIME, 4), (std::vector<GLfloat>{0.1f, 1, 2, 4}));
    EXPECT_EQ(uniform(p, GLProgram::UNIFORM_SIN_TIME, 4),
              (std::vector<GLfloat>{0.125f, 0.25f, 0.5f, std::sin(1.0f)}));
    EXPECT_EQ(uniform(p, GLProgram::UNIFORM_COS_TIME, 4),
              (std::vector<GLfloat>{0.125f, 0.25f, 0.5f, std::cos(1.0f)}));
    for (GLfloat r : uniform(p, GLProgram::UNIFORM_RANDOM01, 4)) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
}

TEST_F(BuiltinUniformsTest, MatricesComeFromTheDirectorsProjectionAndTheModelView) {
    GLProgram* p = everythingProgram();
    Mat4 modelView;
    Mat4::createTranslation(10.0f, 20.0f, 0.0f, &modelView);
    const Mat4& projection = director()->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    ASSERT_NE(projection, Mat4()) << "a view sets a real projection";

    GLCallCounter::reset();
    p->setBuiltinUniforms(modelView);
    const std::vector<GLfloat> expectedP(projection.m, projection.m + 16);
    // The product is taken with the projection on the left, matching what MVP is expected to hold.
    const Mat4 mvp = projection * modelView;
    EXPECT_EQ(uniform(p, GLProgram::UNIFORM_P_MATRIX, 16), expectedP);
    EXPECT_EQ(uniform(p, GLProgram::UNIFORM_MV_MATRIX, 16), std::vector<GLfloat>(modelView.m, modelView.m + 16));
    EXPECT_EQ(uniform(p, GLProgram::UNIFORM_MVP_MATRIX, 16), std::vector<GLfloat>(mvp.m, mvp.m + 16));

    // Unchanged matrices cost no GL call the second time; the random numbers
    // change every time.
    GLCallCounter::reset();
    p->setBuiltinUniforms(modelView);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 0);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix3fv"), 0);
    EXPECT_EQ(GLCallCounter::count("glUniform4f", p->getBuiltinUniformLocation(GLProgram::UNIFORM_RANDOM01)), 1);

    // Without an argument the director's current model-view is used.
    director()->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, modelView);
    director()->multiplyMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, modelView);
    p->setBuiltinUniforms();
    // loadMatrix puts a translation by (10, 20) on top and multiplyMatrix multiplies it by itself,
    // giving (20, 40), so element 12, the x translation, reads 20.
    EXPECT_EQ(uniform(p, GLProgram::UNIFORM_MV_MATRIX, 16)[12], 20.0f);
}

TEST_F(BuiltinUniformsTest, ImmediateDrawDrawsWhiteLinesAndCountsTheBatch) {
    director()->setProjection(Director::Projection::_2D);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Renderer* renderer = director()->getRenderer();
    renderer->clearDrawStats();
    // A horizontal line across the surface, at half-pixel height.
    const Vec2 points[] = {Vec2(0.0f, 10.5f), Vec2(static_cast<float>(kWidth), 10.5f)};
    ImmediateDraw::drawPoly(points, 2, false);
    // The line at height 10.5 lights pixel row 10 across the surface; row 20 keeps the clear
    // colour.
    EXPECT_EQ(readPixel(kWidth / 2, 10), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(readPixel(kWidth / 2, 20), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 2);

    // A closed square: the loop's last edge closes it.
    const Vec2 square[] = {Vec2(4.5f, 4.5f), Vec2(30.5f, 4.5f), Vec2(30.5f, 30.5f), Vec2(4.5f, 30.5f)};
    ImmediateDraw::drawPoly(square, 4, true);
    // Pixel (4, 20) lies on the edge from (4.5, 30.5) back to (4.5, 4.5), which is drawn only when
    // the loop is closed.
    EXPECT_EQ(readPixel(4, 20)[0], 255) << "the closing edge";
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    // Counts add up from clearDrawStats onward: 2 + 4 vertices over two batches.
    EXPECT_EQ(renderer->getDrawnVertices(), 6);

    // After free the program is taken again on the next draw.
    ImmediateDraw::free();
    ImmediateDraw::drawPoly(points, 2, true);
    // A third counted batch shows that drawing still works after free.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
}

}  // namespace
}  // namespace tessel
