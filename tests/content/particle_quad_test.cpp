/*
 * Checks ParticleSystemQuad's drawing side: the index pattern, corner positions and colours
 * written into quads, texture coordinates, capacity changes, and rendered frames read back with
 * glReadPixels. SetUp seeds the shared random engine so random spreads repeat, and TearDown
 * empties the texture cache before the base teardown. still() builds a system whose particles keep
 * one colour and size, runScene hands a new scene to the director, and frame and screenshot read
 * back the framebuffer. On-screen tests step once with a zero delta so the systems enter the scene
 * before their first update.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/sprite_test_support.h"
#include "support/png_writer.h"
#include "tessel/content/particle_system_quad.h"
#include "tessel/core/string_utils.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;

class ParticleQuadTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A fixed seed makes every random spread the same on each run.
        getRandomEngine().seed(11);
    }
    void TearDown() override {
        TextureCache::getInstance()->removeAllTextures();
        SpriteTest::TearDown();
    }

    // A system of still, unspread particles of one colour and size.
    static ParticleSystemQuad* still(int total, float size, const ColorRGBAFloat& color) {
        ParticleSystemQuad* s = ParticleSystemQuad::createWithTotalParticles(total);
        s->setTexture(test::makeSolidTexture("white", 4, 4, Rgba{255, 255, 255, 255}));
        s->setDuration(ParticleSystem::DURATION_INFINITY);
        // A life of 100 seconds outlasts any test, so no particle dies while frames are checked.
        s->setLife(100);
        // A rate this high fills the whole capacity in the first update.
        s->setEmissionRate(1e6f);
        s->setStartColor(color);
        s->setEndColor(color);
        s->setStartSize(size);
        // Keeps the end size equal to the start size, so particles do not grow or shrink.
        s->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        // Grouped particles move with the emitter's position.
        s->setPositionType(ParticleSystem::PositionType::GROUPED);
        return s;
    }

    Scene* runScene() {
        Scene* scene = Scene::create();
        director()->runWithScene(scene);
        return scene;
    }

    // Saves the frame as a PNG when TESSEL_SCREENSHOT_DIR names a directory.
    void screenshot(const std::string& name) const {
        const char* out = std::getenv("TESSEL_SCREENSHOT_DIR");
        if (!out) return;
        const std::vector<uint8_t> pixels = frame();
        std::vector<uint8_t> topDown(pixels.size());
        for (int y = 0; y < kHeight; ++y) {
            // glReadPixels returns the bottom row first; row y is copied from row kHeight - 1 - y
            // so the PNG reads top to bottom.
            std::copy_n(&pixels[(kHeight - 1 - y) * kWidth * 4], kWidth * 4, &topDown[y * kWidth * 4]);
        }
        testing::writePng(std::string(out) + "/" + name, kWidth, kHeight, 4, topDown);
    }

    std::vector<uint8_t> frame() const {
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        // Reads the whole framebuffer as RGBA bytes, bottom row first, which is the layout frame()
        // returns.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

TEST_F(ParticleQuadTest, IndicesQuadsAndColoursOfOneParticle) {
    ParticleSystemQuad* three = ParticleSystemQuad::createWithTotalParticles(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getIndices(),
              (std::vector<GLushort>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9}));
    EXPECT_EQ(three->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 3>");
    EXPECT_NE(three->getVertexBuffer(), 0u);
    EXPECT_EQ(three->getGLProgramState(), GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

    ParticleSystem::ParticleData p;
    p.size = 10;
    p.color = ColorRGBAFloat(1, 0.5f, 0, 0.5f);
    // A size of 10 centred on (100, 50) puts the corners 5 either side: (95, 45) to (105, 55).
    three->updateQuadWithParticle(&p, Vec2(100, 50));
    const SpriteQuad& q = three->getQuads()[0];
    EXPECT_EQ(q.bl.position, Vec3(95, 45, 0));
    EXPECT_EQ(q.tr.position, Vec3(105, 55, 0));
    EXPECT_EQ(q.tl.position, Vec3(95, 55, 0));
    EXPECT_EQ(q.br.position, Vec3(105, 45, 0));
    // Channels are scaled by 255 and truncated, so 0.5 becomes 127, not 128.
    EXPECT_EQ(q.tl.color, ColorRGBA(255, 127, 0, 127));
    three->setOpacityModifyRGB(true);
    three->updateQuadWithParticle(&p, Vec2(100, 50));
    // With opacity modifying RGB, colour is multiplied by alpha first: green 0.5 × 0.5 × 255 =
    // 63.75, stored as 63.
    EXPECT_EQ(q.br.color, ColorRGBA(127, 63, 0, 127));

    // A quarter turn clockwise about the particle's position.
    p.rotation = 90;
    // At rotation 90 about the origin, the bottom-left corner (-5, -5) moves to (-5, 5) and the
    // bottom-right (5, -5) to (-5, -5).
    three->updateQuadWithParticle(&p, Vec2(0, 0));
    EXPECT_NEAR(q.bl.position.x, -5, 1e-4);
    EXPECT_NEAR(q.bl.position.y, 5, 1e-4);
    EXPECT_NEAR(q.br.position.x, -5, 1e-4);
    EXPECT_NEAR(q.br.position.y, -5, 1e-4);

    // Colours that drifted out of range stay within a byte.
    p.color = ColorRGBAFloat(1.5f, -0.2f, 0, 2);
    three->setOpacityModifyRGB(false);
    three->updateQuadWithParticle(&p, Vec2(0, 0));
    // Red 1.5 clamps to 255, green -0.2 to 0 and alpha 2 to 255.
    EXPECT_EQ(q.tl.color, ColorRGBA(255, 0, 0, 255));
}

TEST_F(ParticleQuadTest, TextureCoordinatesAndCapacityChanges) {
    Texture2D* texture = test::makeSolidTexture("64", 64, 64, Rgba{255, 255, 255, 255});
    ParticleSystemQuad* s = ParticleSystemQuad::createWithTotalParticles(50);
    // A 32 by 32 rect of a 64 by 64 texture maps to coordinates 0 to 0.5.
    s->setTextureWithRect(texture, Rect(0, 0, 32, 32));
    for (const SpriteQuad& q : s->getQuads()) {
        EXPECT_EQ(q.tl.texCoord.u, 0);
        EXPECT_EQ(q.tl.texCoord.v, 0);
        EXPECT_EQ(q.br.texCoord.u, 0.5f);
        EXPECT_EQ(q.br.texCoord.v, 0.5f);
    }
    s->setLife(2);
    s->setEmissionRate(1000);
    s->update(0.01f);
    EXPECT_GT(s->getParticleCount(), 0);

    // Growing the capacity rebuilds 100 quads and 600 indices, maps the whole texture again,
    // restarts the elapsed time and rescales the rate to total / life, 100 / 2 = 50.
    s->setTotalParticles(100);
    EXPECT_EQ(s->getTotalParticles(), 100);
    EXPECT_EQ(s->getQuads().size(), 100u);
    EXPECT_EQ(s->getIndices().size(), 600u);
    EXPECT_EQ(s->getQuads()[99].br.texCoord.u, 1.0f);  // the whole texture again
    EXPECT_EQ(s->getEmissionRate(), 50);
    EXPECT_EQ(s->getElapsed(), 0);

    // Shrinking keeps the 100 quads allocated; only the count and rate change, 20 / 2 = 10.
    s->setTotalParticles(20);
    EXPECT_EQ(s->getTotalParticles(), 20);
    EXPECT_EQ(s->getQuads().size(), 100u);
    EXPECT_EQ(s->getEmissionRate(), 10);
    s->setEmissionRate(1000);
    s->update(0.1f);
    EXPECT_EQ(s->getParticleCount(), 20);  // the new capacity caps emission

    // Counts the system cannot hold change nothing.
    s->setTotalParticles(-5);
    // Both the negative count and one above kMaxTotalParticles are ignored.
    s->setTotalParticles(ParticleSystem::kMaxTotalParticles + 1);
    EXPECT_EQ(s->getTotalParticles(), 20);
}

TEST_F(ParticleQuadTest, ASmallSystemOnScreenFollowsTheClock) {
    Scene* scene = runScene();
    // A still red particle at the centre, and a green one flying right at
    // 60 points per second from the left edge.
    ParticleSystemQuad* red = still(1, 8, ColorRGBAFloat(1, 0, 0, 1));
    // An 8-point particle at (32, 24) covers 28 to 36, so (32, 30) lies outside it.
    red->setPosition(32, 24);
    scene->addChild(red);
    ParticleSystemQuad* green = still(1, 6, ColorRGBAFloat(0, 1, 0, 1));
    green->setPosition(4, 10);
    green->setSpeed(60);
    scene->addChild(green);

    stepFrame(0.0f);  // enters the scene; the first update comes next frame
    stepFrame(1.0 / 60);
    EXPECT_EQ(readPixel(32, 24), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(32, 30), (Rgba{0, 0, 0, 0}));
    // Only the green channel is required at the green particle's start.
    EXPECT_EQ(readPixel(5, 10)[1], 255);

    for (int i = 0; i < 30; ++i) stepFrame(1.0 / 60);
    // About half a second later the green particle is 30 points further on.
    EXPECT_EQ(readPixel(5, 10), (Rgba{0, 0, 0, 0}));
    // The green particle has moved about 30 points, so (35, 10) falls inside its 6-point square.
    EXPECT_EQ(readPixel(35, 10), (Rgba{0, 255, 0, 255}));

    screenshot("particles.png");

    // No live particle, no draw.
    for (ParticleSystemQuad* system : {red, green}) {
        // Resetting then stopping kills the live particles at the next update without emitting new
        // ones, so the next frame draws no batch.
        system->resetSystem();  // the live particles die at the next update
        system->stopSystem();
    }
    stepFrame(1.0 / 60);
    EXPECT_EQ(red->getParticleIndex(), 0);
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 0);
}

TEST_F(ParticleQuadTest, SeededRunsDrawTheSameFrames) {
    Scene* scene = runScene();
    // One zero step lets the scene enter before each run adds its system.
    stepFrame(0.0f);
    auto run = [&] {
        // Reseeding at the start of each run gives both runs the same random sequence; each run
        // adds a fresh system and removes it before returning.
        getRandomEngine().seed(99);
        ParticleSystemQuad* s = still(200, 3, ColorRGBAFloat(1, 0.8f, 0.2f, 1));
        s->setPosition(32, 24);
        s->setStartColorVar(ColorRGBAFloat(0, 0.2f, 0.2f, 0));
        s->setSpeed(20);
        s->setSpeedVar(15);
        s->setAngleVar(180);
        s->setLife(1.5f);
        s->setLifeVar(0.5f);
        s->setEmissionRate(120);
        s->setGravity(Vec2(0, -15));
        scene->addChild(s);
        for (int i = 0; i < 40; ++i) stepFrame(1.0 / 60);
        const std::vector<uint8_t> pixels = frame();
        screenshot("particles_spray.png");
        s->removeFromParent();
        return pixels;
    };
    const std::vector<uint8_t> first = run();
    size_t lit = 0;
    // Counts pixels with a non-zero red channel; every particle has red 1, so each lit pixel
    // counts.
    for (size_t i = 0; i < first.size(); i += 4) lit += first[i] > 0;
    EXPECT_GT(lit, 50u);
    // The second run must give the same frame byte for byte.
    EXPECT_EQ(first, run());
}

TEST_F(ParticleQuadTest, MoreParticlesThanOneDrawHoldsAreDrawnInParts) {
    Scene* scene = runScene();
    // 3000 more particles than one draw can hold, so drawing needs at least two batches.
    const int count = Renderer::MAX_QUADS + 3000;
    ParticleSystemQuad* s = still(count, 2, ColorRGBAFloat(0, 0, 1, 1));
    s->setPosition(32, 24);
    s->setPosVar(Vec2(30, 22));
    s->setEmissionRate(1e8f);  // all of them in the first update
    scene->addChild(s);
    stepFrame(0.0f);
    stepFrame(1.0 / 60);
    EXPECT_EQ(s->getParticleIndex(), count);
    EXPECT_GE(director()->getRenderer()->getDrawnBatches(), 2);
    // Six indices per particle over all batches: every particle is drawn once.
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), static_cast<long>(count) * 6);
    EXPECT_EQ(readPixel(32, 24)[2], 255);
}

}  // namespace
}  // namespace tessel
