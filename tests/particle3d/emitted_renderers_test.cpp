// A technique that another technique emits lives as copies in the emitting
// technique's pools, out of the scene, and is drawn by it. Each renderer
// kind runs frame by frame at a fixed step, once as a technique of its own
// and once as an emitted one, and must draw the same in both; a model that
// cannot be loaded is reported once, however many lives its copies start.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "particle_renderer_test_support.h"
#include "support/allocations/allocation_counter.h"
#include "support/frame_capture.h"
#include "support/scratch_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/log.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/particle3d/runtime/renderers/beam_renderer.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"

namespace tessel::test {
namespace {

constexpr double kStep = 1.0 / 60;

// Every pixel drawn lighter than the black background, by row from the bottom.
using LitMask = std::vector<bool>;

std::string modelPath(const char* name) { return std::string(std::getenv("TESSEL_TEST_DATA")) + "/3d/" + name; }

// A particle's direction and speed.
struct Motion {
    std::string direction;
    std::string velocity;
};

const Motion kStill{"0 1 0", "0"};

// The body of a technique with the renderer, emitting at its position one
// particle of size 8 that moves as given.
std::string techniqueBody(const std::string& renderer, const Motion& motion) {
    return "visual_particle_quota 4\nrenderer " + renderer +
           "\nemitter Point\n{\n emission_rate 1\n force_emission true\n time_to_live 100\n angle 0\n"
           " all_particle_dimensions 8\n direction " +
           motion.direction + "\n velocity " + motion.velocity + "\n}\n";
}

// Technique t at (32, 12) on its own.
std::string ownScript(const std::string& renderer, const Motion& motion) {
    return "system s\n{\ntechnique t\n{\nposition 32 12 0\n" + techniqueBody(renderer, motion) + "}\n}\n";
}

// Technique a at (32, 12) emits one standing copy of t.
std::string emittedScript(const std::string& renderer, const Motion& motion) {
    return "system s\n{\ntechnique a\n{\nposition 32 12 0\nemitted_technique_quota 2\n"
           "emitter Point\n{\n emission_rate 1\n force_emission true\n time_to_live 100\n angle 0\n velocity 0\n"
           " emits technique_particle t\n}\n}\n"
           "technique t\n{\n" +
           techniqueBody(renderer, motion) + "}\n}\n";
}

struct KindCase {
    const char* name;
    std::string renderer;
    Motion motion;
    // A pixel the kind draws after a second and one it leaves dark.
    std::array<int, 2> lit;
    std::array<int, 2> dark;
};

class EmittedRenderersTest : public ParticleRendererTest {
protected:
    void SetUp() override {
        ParticleRendererTest::SetUp();
        resetLoadedMaterialFolders();
    }
    void TearDown() override {
        setLogForwarder(nullptr);
        resetLoadedMaterialFolders();
        ParticleRendererTest::TearDown();
    }

    static LitMask litPixels() {
        std::vector<uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        LitMask lit(static_cast<std::size_t>(kWidth) * kHeight);
        for (std::size_t i = 0; i < lit.size(); ++i) lit[i] = rgba[4 * i] + rgba[4 * i + 1] + rgba[4 * i + 2] > 60;
        return lit;
    }
    static bool isLit(const LitMask& mask, const std::array<int, 2>& at) {
        return mask[static_cast<std::size_t>(at[1]) * kWidth + at[0]];
    }

    PSParticleSystem3D* start(const std::string& name, const std::string& text) {
        PSParticleSystem3D* system = PSParticleSystem3D::create(dir.write("scripts/" + name + ".pu", text));
        if (!system) return nullptr;
        scene->addChild(system);
        system->startParticleSystem();
        return system;
    }

    // Runs 60 frames and returns how many drew anything, leaving the last
    // frame's mask in `last`.
    int framesDrawn(LitMask& last) {
        int drawn = 0;
        for (int frame = 0; frame < 60; ++frame) {
            stepFrame(kStep);
            last = litPixels();
            for (bool pixel : last) {
                if (pixel) {
                    ++drawn;
                    break;
                }
            }
        }
        return drawn;
    }

    testing::ScratchDir dir;
};

// Every kind draws from the frame its particle appears in, in the same
// pixels, whether its technique runs on its own or is emitted.
TEST_F(EmittedRenderersTest, EveryKindDrawsAsAnEmittedTechniqueAsOnItsOwn) {
    const KindCase cases[] = {
        {"billboard", "Billboard\n{\n}", kStill, {32, 12}, {32, 24}},
        {"box", "Box\n{\n}", kStill, {32, 12}, {32, 24}},
        {"sphere", "Sphere\n{\n}", kStill, {32, 12}, {32, 24}},
        {"entity", "Entity\n{\n mesh_name " + modelPath("box.mesh") + "\n}", kStill, {32, 12}, {32, 24}},
        // A beam from the technique to a particle moving 30 a second to the right.
        {"beam", "Beam\n{\n beam_deviation 0\n use_vertex_colours true\n}", {"1 0 0", "30"}, {50, 12}, {50, 24}},
        // A trail behind a particle moving 30 a second upwards: 24 long, 4 wide.
        {"ribbon_trail",
         "RibbonTrail\n{\n random_initial_colour false\n colour_change 0 0 0 0\n ribbontrail_width 4\n"
         " ribbontrail_length 24\n}",
         {"0 1 0", "30"},
         {32, 30},
         {32, 6}},
    };
    for (const KindCase& row : cases) {
        for (const bool emitted : {false, true}) {
            const std::string what = std::string(row.name) + (emitted ? ", emitted" : ", on its own");
            const std::string text =
                emitted ? emittedScript(row.renderer, row.motion) : ownScript(row.renderer, row.motion);
            PSParticleSystem3D* system = start(row.name + std::string(emitted ? "_emitted" : "_own"), text);
            ASSERT_NE(system, nullptr) << what;
            LitMask last;
            // The particle appears in the first frames (a trail once it has moved).
            EXPECT_GE(framesDrawn(last), 55) << what;
            testing::saveFramePng(std::string("emitted_renderers_") + row.name + (emitted ? "_emitted" : "_own") +
                                      ".png",
                                  kWidth, kHeight);
            EXPECT_TRUE(isLit(last, row.lit)) << what;
            EXPECT_FALSE(isLit(last, row.dark)) << what;
            system->removeFromParent();
        }
    }
}

// The renderers that build chains, each with its own script name (the
// loader reads a path once: a row reusing one would run the row before).
struct ChainKind {
    const char* name;
    const char* renderer;
};
const ChainKind kChainKinds[] = {{"ribbon_trail", "RibbonTrail\n{\n}"}, {"beam", "Beam\n{\n}"}};

// Ribbon trails and beams of emitted copies keep what they built for a
// copy's next life: once every copy has lived and every pool is full,
// frames allocate nothing.
TEST_F(EmittedRenderersTest, ChainsOfEmittedCopiesAreBuiltOnce) {
    for (const ChainKind& kind : kChainKinds) {
        const char* renderer = kind.renderer;
        const std::string text =
            "system s\n{\ntechnique a\n{\nemitted_technique_quota 2\n"
            "emitter Point\n{\n emission_rate 20\n time_to_live 0.2\n angle 0\n velocity 10\n"
            " emits technique_particle t\n}\n}\n"
            "technique t\n{\nvisual_particle_quota 4\nrenderer " +
            std::string(renderer) +
            "\nemitter Point\n{\n emission_rate 100\n time_to_live 0.1\n velocity 30\n}\n}\n}\n";
        PSParticleSystem3D* system = start(std::string("chains_") + kind.name, text);
        ASSERT_NE(system, nullptr) << renderer;
        for (int frame = 0; frame < 60; ++frame) stepFrame(kStep);
        auto* carrier = dynamic_cast<PSParticleSystem3D*>(system->getChildByName("a"));
        ASSERT_NE(carrier, nullptr);
        // Every pool is full, so none grows while the frames are counted.
        ASSERT_EQ(carrier->getEmittedTechniquePool().at("t").totalCount(), 2u) << renderer;
        for (Particle3D* particle : carrier->getEmittedTechniquePool().at("t").getActiveDataList()) {
            auto* copy = static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->entity);
            PSRender* render = copy->getPSRender();
            auto* trail = dynamic_cast<PSRibbonTrailRender*>(render);
            auto* beam = dynamic_cast<PSBeamRender*>(render);
            EXPECT_TRUE((trail && trail->getTrail()) || (beam && beam->getChain())) << renderer << ": nothing built";
        }

        AllocationCounter counter;
        for (int frame = 0; frame < 30; ++frame) {
            system->update(static_cast<float>(kStep));
            carrier->update(static_cast<float>(kStep));
        }
        EXPECT_EQ(counter.count(), 0) << renderer;
        system->removeFromParent();
    }
}

// A copy's renderer can outlive the copy: the autorelease pool holds one
// made in the frame its system goes, and lets the copy go first. Deleting
// the chain it keeps for the copy's next life then must not reach back to
// the copy that is gone.
TEST_F(EmittedRenderersTest, ARendererThatOutlivesItsCopyNoLongerReachesIt) {
    for (const ChainKind& kind : kChainKinds) {
        const char* renderer = kind.renderer;
        PSParticleSystem3D* system =
            start(std::string("outlived_") + kind.name, emittedScript(renderer, {"1 0 0", "30"}));
        ASSERT_NE(system, nullptr) << renderer;
        for (int frame = 0; frame < 5; ++frame) stepFrame(kStep);
        auto* carrier = dynamic_cast<PSParticleSystem3D*>(system->getChildByName("a"));
        ASSERT_NE(carrier, nullptr);
        // Held here as the pool would hold them.
        std::vector<PSRender*> renders;
        for (Particle3D* particle : carrier->getEmittedTechniquePool().at("t").getActiveDataList()) {
            auto* copy = static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->entity);
            PSRender* render = copy->getPSRender();
            auto* trail = dynamic_cast<PSRibbonTrailRender*>(render);
            auto* beam = dynamic_cast<PSBeamRender*>(render);
            ASSERT_TRUE((trail && trail->getTrail()) || (beam && beam->getChain())) << renderer << ": nothing built";
            render->retain();
            renders.push_back(render);
        }
        ASSERT_FALSE(renders.empty()) << renderer;

        system->removeFromParent();  // the system and its copies go
        for (PSRender* render : renders) {
            const bool detached = render->getParticleSystem() == nullptr;
            EXPECT_TRUE(detached) << renderer;
            // Deleting one still pointing at its copy would reach a technique that is gone.
            if (detached) render->release();
        }
    }
}

std::vector<std::string>* g_lines = nullptr;

// A model that cannot be loaded is reported once: not again at each start
// of its technique, nor at each life of an emitted technique's copies.
TEST_F(EmittedRenderersTest, AModelThatCannotBeLoadedIsReportedOnce) {
    const std::string missing = "Entity\n{\n mesh_name " + dir.path("missing.mesh") + "\n}";
    struct LoadCase {
        const char* name;
        std::string script;
        int restartEvery;  // frames; 0: never
    };
    const LoadCase cases[] = {
        {"own_technique_restarted", ownScript(missing, kStill), 20},
        // Copies whose carriers live 0.2 s: each copy starts a new life every few frames.
        {"emitted_copies_living_again",
         "system s\n{\ntechnique a\n{\nemitted_technique_quota 3\n"
         "emitter Point\n{\n emission_rate 10\n time_to_live 0.2\n angle 0\n velocity 0\n"
         " emits technique_particle t\n}\n}\n"
         "technique t\n{\n" +
             techniqueBody(missing, kStill) + "}\n}\n",
         0},
    };
    for (const LoadCase& row : cases) {
        std::vector<std::string> lines;
        g_lines = &lines;
        setLogForwarder([](const char* line) {
            if (std::string(line).find("cannot load") != std::string::npos) g_lines->push_back(line);
        });
        PSParticleSystem3D* system = start(row.name, row.script);
        ASSERT_NE(system, nullptr) << row.name;
        for (int frame = 0; frame < 120; ++frame) {
            if (row.restartEvery > 0 && frame > 0 && frame % row.restartEvery == 0) system->startParticleSystem();
            stepFrame(kStep);
        }
        setLogForwarder(nullptr);
        EXPECT_EQ(lines.size(), 1u) << row.name;
        system->removeFromParent();
    }
}

}  // namespace
}  // namespace tessel::test
