/*
 * Renders particles through the model renderer and checks the sprites it creates and the pixels
 * drawn. The three tests use a box model, a model flat on one axis and a file that does not exist.
 * Each particle's width and height scale its model, which the pixel probes check at the particle's
 * edges.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "particle_renderer_test_support.h"
#include "support/frame_capture.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/particle3d/runtime/renderers/model_renderer.h"

namespace tessel::test {
namespace {

class ModelRendererTest : public ParticleRendererTest {
protected:
    std::string model(const char* name) const { return std::string(std::getenv("TESSEL_TEST_DATA")) + "/3d/" + name; }
};

TEST_F(ModelRendererTest, OneModelPerParticleScaledToItsSize) {
    PSParticle3DModelRender* render = PSParticle3DModelRender::create(model("box.c3b"));
    EXPECT_TRUE(render->handlesSystemRotation());
    PSParticleSystem3D* system = technique(render, 3);
    scene->addChild(system);
    addParticle(system, Vec3(20, 24, 0), 16, 16, Vec4(1, 1, 1, 1));
    addParticle(system, Vec3(48, 24, 0), 8, 24, Vec4(1, 1, 1, 0.5f));
    stepFrame();
    testing::saveFramePng("model_boxes.png", kWidth, kHeight);
    // The sprite count is 3, the number passed to technique, although only two particles were
    // added.
    ASSERT_EQ(render->getSprites().size(), 3u);
    EXPECT_GT(render->getModelSize().x, 0.0f);
    // An alpha of 0.5 times 255 gives 127.5, which becomes 127.
    EXPECT_EQ(render->getSprites()[1]->getOpacity(), 127);
    const auto lit = [&](int x, int y) {
        const auto p = readPixel(x, y);
        // A pixel counts as drawn when its red, green and blue together exceed 60.
        return p[0] + p[1] + p[2] > 60;
    };
    // The first box is 16 by 16 around (20, 24), so it covers y 16 to 32, and y 36 lies outside
    // it.
    EXPECT_TRUE(lit(20, 24));
    EXPECT_FALSE(lit(20, 36));
    // The second particle is 24 high around y 24, so it spans 12 to 36. It is 8 wide around x 48,
    // so it spans 44 to 52, and x 55 lies outside.
    EXPECT_TRUE(lit(48, 33));   // 24 high
    EXPECT_FALSE(lit(55, 24));  // 8 wide
}

TEST_F(ModelRendererTest, AModelFlatOnAnAxisKeepsScaleOneThere) {
    PSParticle3DModelRender* render = PSParticle3DModelRender::create(model("strip.c3t"));
    PSParticleSystem3D* system = technique(render, 1);
    scene->addChild(system);
    addParticle(system, Vec3(20, 24, 0), 16, 24, Vec4(1, 1, 1, 1));
    stepFrame();
    ASSERT_EQ(render->getSprites().size(), 1u);
    // The model has zero depth, yet the probe at (20, 30) must still be drawn. The strip is scaled
    // to 24 high around y 24, so it spans 12 to 36.
    EXPECT_EQ(render->getModelSize().z, 0.0f);
    const auto p = readPixel(20, 30);
    EXPECT_GT(p[0] + p[1] + p[2], 60);
}

TEST_F(ModelRendererTest, AModelThatDoesNotLoadMakesTheRendererInvisible) {
    PSParticle3DModelRender* render = PSParticle3DModelRender::create(model("missing.c3b"));
    PSParticleSystem3D* system = technique(render, 2);
    scene->addChild(system);
    addParticle(system, Vec3(20, 24, 0));
    stepFrame();
    // A model that fails to load gives no sprites, and the renderer hides itself instead of
    // drawing.
    EXPECT_TRUE(render->getSprites().empty());
    EXPECT_FALSE(render->isVisible());
}

}  // namespace
}  // namespace tessel::test
