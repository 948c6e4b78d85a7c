// A renderer set on a technique that is already running draws its particles
// from the next frame on, whatever its kind: those that hang records on the
// particles (trails, beams) hand them to the particles alive at once rather
// than at the technique's next start, which a system that keeps running
// never has. A cloned renderer belongs to no technique until it is set on
// one, so its source's technique may go first.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "particle_renderer_test_support.h"
#include "ps_test_support.h"
#include "support/frame_capture.h"
#include "tessel/particle3d/runtime/renderers/beam_renderer.h"
#include "tessel/particle3d/runtime/renderers/billboard_renderer.h"
#include "tessel/particle3d/runtime/renderers/box_renderer.h"
#include "tessel/particle3d/runtime/renderers/model_renderer.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"
#include "tessel/particle3d/runtime/renderers/sphere_renderer.h"

namespace tessel::test {
namespace {

enum class Kind { None, Billboard, Box, Sphere, Model, RibbonTrail, Beam };

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::None: return "none";
        case Kind::Billboard: return "billboard";
        case Kind::Box: return "box";
        case Kind::Sphere: return "sphere";
        case Kind::Model: return "model";
        case Kind::RibbonTrail: return "ribbon_trail";
        case Kind::Beam: return "beam";
    }
    return "?";
}

// A renderer of the kind drawing white, or null for none.
PSRender* makeRender(Kind kind) {
    switch (kind) {
        case Kind::None: return nullptr;
        case Kind::Billboard: return PSParticle3DQuadRender::create();
        case Kind::Box: return PSParticle3DBoxRender::create();
        case Kind::Sphere: return PSSphereRender::create();
        case Kind::Model:
            return PSParticle3DModelRender::create(std::string(std::getenv("TESSEL_TEST_DATA")) + "/3d/box.c3b");
        case Kind::RibbonTrail: {
            PSRibbonTrailRender* trail = PSRibbonTrailRender::create();
            trail->setRandomInitialColor(false);
            trail->setColorChange(Vec4(0, 0, 0, 0));
            trail->setTrailWidth(2.0f);
            trail->setTrailLength(12.0f);
            return trail;
        }
        case Kind::Beam: {
            PSBeamRender* beam = PSBeamRender::create();
            beam->setUseVertexColours(true);
            beam->setDeviation(2.0f);
            return beam;
        }
    }
    return nullptr;
}

// The records a chain renderer hands to particles; none for other kinds.
std::vector<const void*> recordsOf(PSRender* render) {
    std::vector<const void*> records;
    if (auto* beam = dynamic_cast<PSBeamRender*>(render)) {
        records.assign(beam->getAllVisualData().begin(), beam->getAllVisualData().end());
    } else if (auto* trail = dynamic_cast<PSRibbonTrailRender*>(render)) {
        records.assign(trail->getAllVisualData().begin(), trail->getAllVisualData().end());
    }
    return records;
}

bool keepsRecords(Kind kind) { return kind == Kind::RibbonTrail || kind == Kind::Beam; }

constexpr float kSpeed = 10.0f;

// The frames a renderer new to its particles may leave dark: a trail starts
// where its particle is, follows it a frame late and lights no pixel until
// it is about a pixel long (as when it starts with its technique); every
// other kind draws at once.
int darkFramesAllowed(Kind kind, double step) {
    if (kind != Kind::RibbonTrail) return 0;
    return 2 + static_cast<int>(std::ceil(1.0 / (kSpeed * step)));
}

// Which of the frames lit a pixel, and what that says.
struct Frames {
    std::vector<bool> lit;
    int drawn() const { return static_cast<int>(std::count(lit.begin(), lit.end(), true)); }
    // Dark frames after the first drawn one: a renderer that draws goes on drawing.
    int darkAfterDrawing() const {
        const auto first = std::find(lit.begin(), lit.end(), true);
        return static_cast<int>(std::count(first, lit.end(), false));
    }
};

// The live particles of the technique that hold none of the renderer's records.
int withoutRecord(PSParticleSystem3D* technique, PSRender* render) {
    const std::vector<const void*> records = recordsOf(render);
    int missing = 0;
    for (Particle3D* p : technique->getParticlePool().getActiveDataList()) {
        const void* record = static_cast<PSParticle3D*>(p)->visualData;
        if (std::find(records.begin(), records.end(), record) == records.end()) ++missing;
    }
    return missing;
}

// Six particles at once from the technique's position, fanning out upwards
// slowly and living on: all six stay in view for the whole run.
PSParticleSystem3D* sixParticles(const Vec3& at) {
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    system->setParticleQuota(6);
    system->setDefaultWidth(4.0f);
    system->setDefaultHeight(4.0f);
    system->setDefaultDepth(4.0f);
    system->setPosition3D(at);
    PSPointEmitter* emitter = straightEmitter(6.0f, 100.0f, kSpeed, true);
    emitter->setAngleAttribute(fixedValue(30.0f));
    system->addEmitter(emitter);
    return system;
}

struct Step {
    const char* name;
    double seconds;
};
constexpr Step kSteps[] = {{"1/60", 1.0 / 60}, {"1/30", 1.0 / 30}};
constexpr int kFrames = 60;
constexpr int kWarmUpFrames = 30;

class RunningRendererTest : public ParticleRendererTest {
protected:
    // The pixels lighter than the black background with x in [x0, x1).
    static int litPixels(int x0, int x1) {
        std::vector<uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * kWidth + x)];
                if (p[0] + p[1] + p[2] > 90) ++lit;
            }
        }
        return lit;
    }
};

struct SetCase {
    Kind before;  // the renderer the technique started with
    Kind set;     // the one set while it runs
};

TEST_F(RunningRendererTest, ARendererSetOnARunningTechniqueDrawsFromTheNextFrame) {
    const SetCase cases[] = {
        {Kind::None, Kind::Billboard},        {Kind::None, Kind::Box},
        {Kind::None, Kind::Sphere},           {Kind::None, Kind::Model},
        {Kind::None, Kind::RibbonTrail},      {Kind::None, Kind::Beam},
        {Kind::Billboard, Kind::RibbonTrail}, {Kind::RibbonTrail, Kind::Beam},
        {Kind::Beam, Kind::RibbonTrail},
    };
    for (const Step& step : kSteps) {
        for (const SetCase& row : cases) {
            const std::string what =
                std::string(nameOf(row.set)) + " after " + nameOf(row.before) + " at " + step.name;
            PSParticleSystem3D* system = sixParticles(Vec3(32, 12, 0));
            system->setRender(makeRender(row.before));
            scene->addChild(system);
            system->startParticleSystem();
            for (int frame = 0; frame < kWarmUpFrames; ++frame) stepFrame(step.seconds);
            ASSERT_TRUE(system->isPrepared()) << what;
            ASSERT_EQ(system->getParticlePool().activeCount(), 6u) << what;

            PSRender* render = makeRender(row.set);
            system->setRender(render);
            Frames frames;
            for (int frame = 0; frame < kFrames; ++frame) {
                stepFrame(step.seconds);
                if (frame == 0 || frame == kFrames - 1) {
                    testing::saveFramePng(std::string("running_set_") + nameOf(row.set) + "_after_" +
                                              nameOf(row.before) + (step.seconds < 0.02 ? "_60" : "_30") +
                                              (frame == 0 ? "_first" : "_last") + ".png",
                                          kWidth, kHeight);
                }
                frames.lit.push_back(litPixels(0, kWidth) > 0);
            }
            EXPECT_GE(frames.drawn(), kFrames - darkFramesAllowed(row.set, step.seconds)) << what << ": frames drawn";
            EXPECT_EQ(frames.darkAfterDrawing(), 0) << what;
            EXPECT_EQ(system->getParticlePool().activeCount(), 6u) << what;
            if (keepsRecords(row.set)) {
                EXPECT_EQ(withoutRecord(system, render), 0) << what << ": live particles without a record";
                const auto* listener = dynamic_cast<PSListener*>(render);
                EXPECT_EQ(listener->getRegisteredTechniques(), std::vector<PSParticleSystem3D*>{system}) << what;
            }
            system->removeFromParent();
            stepFrame(step.seconds);
            ASSERT_EQ(litPixels(0, kWidth), 0) << what << ": left over";
        }
    }
}

struct CloneCase {
    Kind kind;
    // The source's technique is destroyed before the clone is used.
    bool sourceGone;
};

TEST_F(RunningRendererTest, AClonedRendererBelongsToNoTechniqueUntilItIsSet) {
    const CloneCase cases[] = {
        {Kind::RibbonTrail, true}, {Kind::Beam, true}, {Kind::Billboard, true},
        {Kind::RibbonTrail, false}, {Kind::Beam, false}, {Kind::Billboard, false},
    };
    for (const Step& step : kSteps) {
        for (const CloneCase& row : cases) {
            const std::string what = std::string(nameOf(row.kind)) +
                                     (row.sourceGone ? ", source gone" : ", source running") + " at " + step.name;
            // The source draws on the left, the clone's technique on the right.
            PSRender* source = makeRender(row.kind);
            PSParticleSystem3D* a = sixParticles(Vec3(16, 12, 0));
            a->setRender(source);
            scene->addChild(a);
            a->startParticleSystem();
            PSParticleSystem3D* b = sixParticles(Vec3(48, 12, 0));
            scene->addChild(b);
            b->startParticleSystem();
            for (int frame = 0; frame < kWarmUpFrames; ++frame) stepFrame(step.seconds);
            ASSERT_GT(litPixels(0, 32), 0) << what << ": the source draws nothing";
            ASSERT_EQ(litPixels(32, kWidth), 0) << what;

            PSRender* copy = source->clone();
            ASSERT_NE(copy, nullptr) << what;
            copy->retain();
            EXPECT_EQ(copy->getParticleSystem(), nullptr) << what << ": the clone has a technique";
            if (row.sourceGone) {
                a->removeFromParent();
                stepFrame(step.seconds);  // a is destroyed
                // Prepared by itself, a clone of no technique builds nothing
                // (tied to the source's technique, it would reach freed memory).
                if (!copy->getParticleSystem()) {
                    copy->prepare();
                    EXPECT_TRUE(recordsOf(copy).empty()) << what;
                    copy->unPrepare();
                }
            }
            b->setRender(copy);
            EXPECT_EQ(copy->getParticleSystem(), b) << what;
            Frames frames;
            int sourceDrawn = 0;
            for (int frame = 0; frame < kFrames; ++frame) {
                stepFrame(step.seconds);
                frames.lit.push_back(litPixels(32, kWidth) > 0);
                if (litPixels(0, 32) > 0) ++sourceDrawn;
            }
            testing::saveFramePng(std::string("running_clone_") + nameOf(row.kind) +
                                      (row.sourceGone ? "_source_gone" : "_source_running") +
                                      (step.seconds < 0.02 ? "_60" : "_30") + ".png",
                                  kWidth, kHeight);
            EXPECT_GE(frames.drawn(), kFrames - darkFramesAllowed(row.kind, step.seconds))
                << what << ": frames the clone drew";
            EXPECT_EQ(frames.darkAfterDrawing(), 0) << what;
            EXPECT_EQ(sourceDrawn, row.sourceGone ? 0 : kFrames) << what << ": frames the source drew";
            if (keepsRecords(row.kind)) {
                EXPECT_EQ(withoutRecord(b, copy), 0) << what << ": live particles without a record";
                EXPECT_EQ(dynamic_cast<PSListener*>(copy)->getRegisteredTechniques(),
                          std::vector<PSParticleSystem3D*>{b})
                    << what;
                if (!row.sourceGone) {
                    EXPECT_EQ(withoutRecord(a, source), 0) << what << ": the source lost records";
                    EXPECT_EQ(dynamic_cast<PSListener*>(source)->getRegisteredTechniques(),
                              std::vector<PSParticleSystem3D*>{a})
                        << what;
                }
            }
            // The clone outlives its technique too.
            b->removeFromParent();
            if (!row.sourceGone) a->removeFromParent();
            stepFrame(step.seconds);
            EXPECT_EQ(copy->getParticleSystem(), nullptr) << what;
            copy->prepare();
            copy->release();
        }
    }
}

}  // namespace
}  // namespace tessel::test
