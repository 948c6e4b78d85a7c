/*
 * Draws particles through each renderer kind into the headless frame and reads back chosen pixels.
 * Tests either push live particles straight into a technique's pool or let an emitter run. Each
 * step draws a frame, saves a PNG of it and compares red, green and blue against the expected
 * colour, allowing 8 per channel. Since a unit at z = 0 is a pixel, the sample points follow from
 * particle positions and sizes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "particle_renderer_test_support.h"
#include "ps_test_support.h"
#include "support/frame_capture.h"
#include "support/scratch_dir.h"
#include "tessel/particle3d/runtime/renderers/beam_renderer.h"
#include "tessel/particle3d/runtime/renderers/billboard_renderer.h"
#include "tessel/particle3d/runtime/renderers/box_renderer.h"
#include "tessel/particle3d/translators/renderer_translator.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"
#include "tessel/particle3d/runtime/renderers/sphere_renderer.h"

namespace tessel::test {
namespace {

using Pixel = std::array<uint8_t, 4>;

// Particles drawn by the director's default 3D camera: at z = 0 a unit is a pixel.
class ParticlePixelsTest : public ParticleRendererTest {
protected:
    // Adds the technique to the scene so that stepFrame draws it; a quota of 8 is enough for the
    // few particles placed by hand.
    PSParticleSystem3D* placed(Particle3DRender* render, uint32_t quota = 8) {
        PSParticleSystem3D* system = technique(render, quota);
        scene->addChild(system);
        return system;
    }
    // Alpha is not compared; each colour channel may differ by up to 8.
    void expectColour(int x, int y, const Pixel& expected, const char* what) {
        const Pixel p = readPixel(x, y);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p[c], expected[c], 8) << what << " at (" << x << ", " << y << ") channel " << c;
        }
    }
    static constexpr Pixel kBlack{0, 0, 0, 255};
    static constexpr Pixel kRed{255, 0, 0, 255};
    static constexpr Pixel kGreen{0, 255, 0, 255};
    static constexpr Pixel kBlue{0, 0, 255, 255};
    static constexpr Pixel kYellow{255, 255, 0, 255};
    static constexpr Pixel kWhite{255, 255, 255, 255};
};

// A centred 10 × 10 quad at (12, 24) spans x 7 to 17 and y 19 to 29, so (12, 30) is just above it.
// The top-left origin at (30, 30) puts the quad at x 30 to 40 and y 20 to 30. The 8 × 16
// perpendicular quad at (52, 12) spans x 48 to 56 and y 4 to 20.
TEST_F(ParticlePixelsTest, BillboardTypesAndOriginsThenNothingOnceTheParticlesAreGone) {
    PSParticle3DQuadRender* centred = PSParticle3DQuadRender::create();
    PSParticleSystem3D* a = placed(centred);
    addParticle(a, Vec3(12, 24, 0), 10, 10, Vec4(1, 0, 0, 1));
    PSParticle3DQuadRender* topLeft = PSParticle3DQuadRender::create();
    topLeft->setOrigin(PSBO_TOP_LEFT);
    PSParticleSystem3D* b = placed(topLeft);
    addParticle(b, Vec3(30, 30, 0), 10, 10, Vec4(0, 1, 0, 1));
    PSParticle3DQuadRender* flat = PSParticle3DQuadRender::create();
    flat->setType(PSBT_PERPENDICULAR_COMMON);  // across common direction (0, 0, 1): facing the camera
    PSParticleSystem3D* c = placed(flat);
    addParticle(c, Vec3(52, 12, 0), 8, 16, Vec4(0, 0, 1, 1));
    stepFrame();
    testing::saveFramePng("billboards.png", kWidth, kHeight);
    expectColour(12, 24, kRed, "centred");
    expectColour(12, 30, kBlack, "above centred");
    expectColour(35, 25, kGreen, "top-left origin: right and below");
    expectColour(27, 33, kBlack, "top-left origin: not left or above");
    expectColour(52, 18, kBlue, "perpendicular");
    expectColour(58, 12, kBlack, "beside perpendicular");

    // Retiring every pooled particle leaves nothing to draw, so the next frame must be black where
    // the quads were.
    for (PSParticleSystem3D* system : {a, b, c}) system->getParticlePool().retireAll();
    stepFrame();
    expectColour(12, 24, kBlack, "gone");
    expectColour(35, 25, kBlack, "gone");
}

// The texture is copied into a scratch textures folder and named only by file in the material. The
// renderer then finds it through the material cache.
TEST_F(ParticlePixelsTest, TextureCellsThroughAMaterialAndItsTexturesFolder) {
    testing::ScratchDir dir;
    const char* data = std::getenv("TESSEL_TEST_DATA");
    ASSERT_NE(data, nullptr);
    std::filesystem::create_directories(dir.path("textures"));
    std::filesystem::copy_file(std::string(data) + "/particle3d/textures/cells.png", dir.path("textures/cells.png"));
    PSMaterial* material = PSMaterial::create();
    material->name = "cells";
    material->textureFile = "cells.png";
    material->depthWrite = false;
    PSMaterialCache::getInstance()->addMaterial(material);

    PSParticleSystem3D* system = placed(nullptr);
    system->setMaterialName("cells");
    bool first = false;
    PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(
        dir.write("scripts/cells.pu",
                  "system s\n{\ntechnique t\n{\nrenderer Billboard\n{\ntexture_coords_rows 2\n"
                  "texture_coords_columns 2\n}\n}\n}\n"),
        first);
    ASSERT_NE(nodes, nullptr);
    auto* techniqueNode = static_cast<PSObjectAbstractNode*>(
        static_cast<PSObjectAbstractNode*>(nodes->front().get())->children.front().get());
    // The translator writes into the technique node's context, so pointing it at this system makes
    // the Billboard settings apply here.
    techniqueNode->context = system;
    // Only the renderer node, the technique's last child, is translated; this gives the render a 2
    // × 2 cell grid.
    PSRendererTranslator().translate(PSScriptCompiler::getInstance(), techniqueNode->children.back().get());
    auto* render = dynamic_cast<PSParticle3DQuadRender*>(system->getRender());
    ASSERT_NE(render, nullptr);
    ASSERT_NE(render->getTexture(), nullptr);

    const Vec3 places[4] = {{10, 30, 0}, {26, 30, 0}, {42, 30, 0}, {58, 30, 0}};
    // Particle n shows texture cell n, so the four cells should read red, green, blue and yellow
    // in that order.
    for (uint16_t cell = 0; cell < 4; ++cell) addParticle(system, places[cell], 12, 12)->textureCoordsCurrent = cell;
    // The whole texture on one billboard: cells in their places.
    auto* whole = PSParticle3DQuadRender::create(dir.path("textures/cells.png"));
    // A 16 × 16 billboard at (32, 10) spans x 24 to 40 and y 2 to 18. Its top-left quarter is near
    // (28, 14) and its bottom-right near (36, 6).
    addParticle(placed(whole), Vec3(32, 10, 0), 16, 16);
    stepFrame();
    testing::saveFramePng("billboard_cells.png", kWidth, kHeight);
    expectColour(10, 30, kRed, "cell 0");
    expectColour(26, 30, kGreen, "cell 1");
    expectColour(42, 30, kBlue, "cell 2");
    expectColour(58, 30, kYellow, "cell 3");
    expectColour(28, 14, kRed, "whole: top left");
    expectColour(36, 6, kYellow, "whole: bottom right");
}

// The 12-wide box reaches 6 each way, so (21, 29) lies inside and (16, 32) lies 8 above. The
// sphere takes radius 8 from width 16, so (46, 30) is inside. At (52, 30), 6 across and 6 up, the
// distance is about 8.5, outside.
TEST_F(ParticlePixelsTest, BoxAndSphere) {
    PSParticleSystem3D* boxes = placed(PSParticle3DBoxRender::create());
    addParticle(boxes, Vec3(16, 24, 0), 12, 12, Vec4(0, 1, 0, 1));
    PSParticleSystem3D* spheres = placed(PSSphereRender::create());
    addParticle(spheres, Vec3(46, 24, 0), 16, 2, Vec4(0, 0, 1, 1));
    stepFrame();
    testing::saveFramePng("box_sphere.png", kWidth, kHeight);
    expectColour(16, 24, kGreen, "box");
    expectColour(21, 29, kGreen, "box corner");
    expectColour(16, 32, kBlack, "above box");
    expectColour(46, 24, kBlue, "sphere centre");
    expectColour(46, 30, kBlue, "sphere: radius width / 2, not height");
    expectColour(46 + 6, 24 + 6, kBlack, "outside the sphere's disc");
}

// The particle starts at (32, 6) and moves up at 30 units per second. After 60 frames, one second,
// it is near y 36, and the 24-unit trail reaches back to about y 12.
TEST_F(ParticlePixelsTest, ATrailFollowsAMovingParticle) {
    PSRibbonTrailRender* render = PSRibbonTrailRender::create();
    render->setRandomInitialColor(false);
    render->setColorChange(Vec4(0, 0, 0, 0));
    render->setTrailWidth(4.0f);
    render->setTrailLength(24.0f);
    PSParticleSystem3D* system = placed(render, 1);
    system->setPosition3D(Vec3(32, 6, 0));
    system->addEmitter(straightEmitter(1.0f, 10.0f, 30.0f, true));
    system->startParticleSystem();
    for (int frame = 0; frame < 60; ++frame) stepFrame();
    testing::saveFramePng("ribbon_trail.png", kWidth, kHeight);
    // The particle is near y 36; its trail reaches 24 units back.
    expectColour(32, 30, kWhite, "trail behind the particle");
    expectColour(32, 16, kWhite, "trail near its end");
    expectColour(32, 8, kBlack, "start, more than a trail length back");
    // Six units from the trail's centre line, beyond half of its width of 4.
    expectColour(38, 24, kBlack, "beside the trail");
}

// The first start runs 20 frames, then a restart. Sixty more frames at 30 units per second move
// the particle from x 8 to about 38, so the beam must run from x 8 and not from where the first
// run left it.
TEST_F(ParticlePixelsTest, ABeamStartsAtItsTechniqueAfterARestart) {
    PSBeamRender* render = PSBeamRender::create();
    render->setDeviation(0.0f);
    render->setUseVertexColours(true);
    PSParticleSystem3D* system = placed(render, 1);
    system->setDefaultWidth(4.0f);
    system->setPosition3D(Vec3(8, 24, 0));
    PSPointEmitter* emitter = straightEmitter(1.0f, 10.0f, 30.0f, true);
    emitter->setParticleDirection(Vec3(1, 0, 0));
    system->addEmitter(emitter);
    system->startParticleSystem();
    for (int frame = 0; frame < 20; ++frame) stepFrame();
    system->startParticleSystem();
    for (int frame = 0; frame < 60; ++frame) stepFrame();
    testing::saveFramePng("beam.png", kWidth, kHeight);
    // The particle is near x 38.
    expectColour(10, 24, kWhite, "beam at its technique");
    expectColour(30, 24, kWhite, "beam towards the particle");
    // Four units behind the technique's x, which the beam must not reach.
    expectColour(4, 24, kBlack, "behind the technique");
    expectColour(20, 32, kBlack, "beside the beam");
}

}  // namespace
}  // namespace tessel::test
