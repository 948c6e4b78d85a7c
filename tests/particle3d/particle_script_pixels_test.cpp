/*
 * Runs whole particle systems through the headless frame loop and checks pixels at set times,
 * counting one frame per sixtieth of a second. One test follows a colour affector across a
 * billboard's life. The other loads a two-technique script from scratch scripts, materials and
 * textures folders, and checks the textured technique and the plain one as the plain one's
 * particle expires. Each pixel check allows its own tolerance per colour channel.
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
#include "tessel/particle3d/runtime/renderers/billboard_renderer.h"
#include "tessel/particle3d/runtime/affectors/ps_colour_affector.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel::test {
namespace {

using Pixel = std::array<uint8_t, 4>;

// Whole systems drawn by the director's default 3D camera over time: at
// z = 0 a unit is a pixel.
class ParticleLifePixelsTest : public ParticleRendererTest {
protected:
    // Material folders are reset on both sides of each test, so folders loaded by the script test
    // do not carry into another test.
    void SetUp() override {
        ParticleRendererTest::SetUp();
        resetLoadedMaterialFolders();
    }
    void TearDown() override {
        resetLoadedMaterialFolders();
        ParticleRendererTest::TearDown();
    }
    void expectColour(int x, int y, const Pixel& expected, int tolerance, const char* what) {
        const Pixel p = readPixel(x, y);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p[c], expected[c], tolerance) << what << " at (" << x << ", " << y << ") channel " << c;
        }
    }
    // Rounds seconds × 60 to whole frames: 0.5 gives 30 frames, 1.0 gives 60 and 0.75 gives 45.
    void stepSeconds(double seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60 + 0.5); ++frame) stepFrame();
    }
    static constexpr Pixel kBlack{0, 0, 0, 255};
    static constexpr Pixel kRed{255, 0, 0, 255};
    static constexpr Pixel kGreen{0, 255, 0, 255};
    static constexpr Pixel kYellow{255, 255, 0, 255};
};

// The particle lives 2 s, and the map blends from red at the start of life to blue at the end.
// After 0.5 s it is a quarter through, so red is about 0.75 × 255 ≈ 191 and blue about 64.
TEST_F(ParticleLifePixelsTest, AColourMapBlendsBillboardsFromRedToBlueOverTheirLife) {
    PSParticleSystem3D* system = technique(PSParticle3DQuadRender::create(), 1);
    system->setDefaultWidth(16.0f);
    system->setDefaultHeight(16.0f);
    system->setPosition3D(Vec3(32, 24, 0));
    system->addEmitter(straightEmitter(1.0f, 2.0f, 0.0f, true));  // one particle living 2 s, standing still
    PSColorAffector* colours = PSColorAffector::create();
    colours->addColor(0.0f, Vec4(1, 0, 0, 1));
    colours->addColor(1.0f, Vec4(0, 0, 1, 1));
    system->addAffector(colours);
    scene->addChild(system);
    system->startParticleSystem();

    // A quarter of its life: three quarters red, a quarter blue.
    stepSeconds(0.5);
    testing::saveFramePng("colour_map_early.png", kWidth, kHeight);
    // Kept so the two frames can be compared directly; the check holds even where both readings
    // fall within the 12 tolerance.
    const Pixel early = readPixel(32, 24);
    expectColour(32, 24, Pixel{191, 0, 64, 255}, 12, "a quarter into its life");
    // Twelve units above a 16-high billboard, beyond its half-height of 8.
    expectColour(32, 36, kBlack, 8, "above the billboard");

    // Three quarters: the other way round.
    stepSeconds(1.0);
    testing::saveFramePng("colour_map_late.png", kWidth, kHeight);
    const Pixel late = readPixel(32, 24);
    expectColour(32, 24, Pixel{64, 0, 191, 255}, 12, "three quarters into its life");
    EXPECT_GT(early[0], late[0]);
    EXPECT_LT(early[2], late[2]);

    // Brings the total to 2.25 s, past the 2 s life.
    stepSeconds(0.75);
    expectColour(32, 24, kBlack, 8, "expired");
}

// One script with two techniques, one of them textured through its
// material, loaded with the folders a game ships: scripts, materials and
// textures side by side.
TEST_F(ParticleLifePixelsTest, AScriptWithTwoTechniquesAndATexturedMaterial) {
    testing::ScratchDir dir;
    const char* data = std::getenv("TESSEL_TEST_DATA");
    ASSERT_NE(data, nullptr);
    std::filesystem::create_directories(dir.path("textures"));
    std::filesystem::copy_file(std::string(data) + "/particle3d/textures/cells.png", dir.path("textures/cells.png"));
    // The material names only the file cells.png, which has to be found in the textures folder
    // beside it.
    dir.write("materials/cells.material",
              "material cells\n{\n technique\n {\n  pass\n  {\n   depth_write off\n"
              "   texture_unit\n   {\n    texture cells.png\n   }\n  }\n }\n}\n");
    const std::string script = dir.write("scripts/pair.pu",
                                         "system pair\n{\n"
                                         " technique textured\n {\n"
                                         "  visual_particle_quota 1\n"
                                         "  material cells\n"
                                         "  position 16 24 0\n"
                                         "  renderer Billboard\n  {\n  }\n"
                                         "  emitter Point\n  {\n"
                                         "   emission_rate 1\n   force_emission true\n   time_to_live 100\n"
                                         "   velocity 0\n   all_particle_dimensions 16\n  }\n"
                                         " }\n"
                                         " technique plain\n {\n"
                                         "  visual_particle_quota 1\n"
                                         "  position 48 24 0\n"
                                         "  renderer Billboard\n  {\n  }\n"
                                         "  emitter Point\n  {\n"
                                         "   emission_rate 1\n   force_emission true\n   time_to_live 1\n"
                                         "   velocity 0\n   all_particle_dimensions 8\n   colour 0 1 0 1\n  }\n"
                                         " }\n"
                                         "}\n");
    // Built from the script's path; a null result means the script or its material failed to load.
    PSParticleSystem3D* system = PSParticleSystem3D::create(script);
    ASSERT_NE(system, nullptr);
    scene->addChild(system);
    system->startParticleSystem();

    // At a quarter second, the textured 16 × 16 billboard at (16, 24) spans x 8 to 24 and y 16 to
    // 32, so (12, 28) is in its top-left cell and (20, 20) in its bottom-right. The plain 8-wide
    // green one covers (48, 24), and (32, 24) lies between the two.
    stepSeconds(0.25);
    testing::saveFramePng("script_two_techniques.png", kWidth, kHeight);
    // The texture's four cells on the first technique's billboard.
    expectColour(12, 28, kRed, 8, "textured: top left cell");
    expectColour(20, 20, kYellow, 8, "textured: bottom right cell");
    expectColour(48, 24, kGreen, 8, "plain technique");
    expectColour(32, 24, kBlack, 8, "between the techniques");

    // The plain technique's particle has lived its second; the textured one stays.
    stepSeconds(1.0);
    testing::saveFramePng("script_two_techniques_later.png", kWidth, kHeight);
    expectColour(12, 28, kRed, 8, "textured: top left cell, later");
    expectColour(20, 20, kYellow, 8, "textured: bottom right cell, later");
    expectColour(48, 24, kBlack, 8, "plain technique, expired");
}

}  // namespace
}  // namespace tessel::test
