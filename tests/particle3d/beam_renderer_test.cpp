/*
 * Tests the ribbon-trail and beam renderers on the shared particle fixture, whose
 * technique(render, quota) returns a particle system driven by that render. A render's prepare
 * builds its trail or billboard chain and fills its pool of per-particle visual-data records. The
 * trail tests read trail length and colours from the trail, and the beam tests read chain elements
 * and vertices. BeamTest prepares the beam before calling emit, so that particleEmitted can attach
 * a record, and particleExpired hands the record back. The last test restarts running systems and
 * checks that no particle keeps a record the render no longer holds.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "particle_renderer_test_support.h"
#include "ps_test_support.h"
#include "tessel/particle3d/runtime/renderers/beam_renderer.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"

namespace tessel::test {
namespace {

using ChainRendererTest = ParticleRendererTest;

// The trail length is the set length, or else the system's default height, times the y of the
// renderer scale: 30 × 2 = 60 and 100 × 2 = 200.
TEST_F(ChainRendererTest, TrailsTakeRandomOpaqueColoursAndTheDefaultHeightAsLength) {
    struct Case {
        bool lengthGiven;
        float expected;
    };
    for (const Case& c : {Case{false, 60.0f}, Case{true, 200.0f}}) {
        PSRibbonTrailRender* render = PSRibbonTrailRender::create();
        if (c.lengthGiven) render->setTrailLength(100.0f);
        PSParticleSystem3D* system = technique(render, 4);
        scene->addChild(system);
        // The height is set before prepare, and the expected 60 shows that prepare reads it.
        system->setDefaultHeight(30.0f);
        render->setRendererScale(Vec3(1, 2, 1));
        render->prepare();
        PSRibbonTrail* trail = render->getTrail();
        ASSERT_NE(trail, nullptr);
        EXPECT_FLOAT_EQ(trail->getTrailLength(), c.expected);
        // There is one record for each particle of the quota of 4.
        EXPECT_EQ(render->getVisualDataPool().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const Vec4 colour = trail->getInitialColour(i);
            // Each trail's starting colour is opaque, with red, green and blue in [0, 1).
            EXPECT_EQ(colour.w, 1.0f);
            for (float component : {colour.x, colour.y, colour.z}) {
                EXPECT_GE(component, 0.0f);
                EXPECT_LT(component, 1.0f);
            }
        }
        // Colours are drawn at random, so two trails differ.
        EXPECT_NE(trail->getInitialColour(0), trail->getInitialColour(1));
        // A later scale keeps the same rule.
        render->setRendererScale(Vec3(1, 3, 1));
        // Scale y going from 2 to 3 gives 90 or 300.
        EXPECT_FLOAT_EQ(trail->getTrailLength(), 1.5f * c.expected);
    }
}

// Prepare makes no trail when the system was never added to the scene.
TEST_F(ChainRendererTest, ATrailNeedsTheTechniqueInATree) {
    PSRibbonTrailRender* render = PSRibbonTrailRender::create();
    technique(render, 2);
    render->prepare();
    EXPECT_EQ(render->getTrail(), nullptr);
}

// Holds a beam on a quota-2 system at (5, 0, 0) in the scene. emit adds a particle and then calls
// particleEmitted for it, which attaches a record once the beam is prepared.
class BeamTest : public ParticleRendererTest {
protected:
    void SetUp() override {
        ParticleRendererTest::SetUp();
        beam = PSBeamRender::create();
        system = technique(beam, 2);
        system->setPosition3D(Vec3(5, 0, 0));
        scene->addChild(system);
    }
    PSParticle3D* emit(const Vec3& position) {
        PSParticle3D* particle = addParticle(system, position);
        beam->particleEmitted(system, particle);
        return particle;
    }
    PSBeamRender* beam = nullptr;
    PSParticleSystem3D* system = nullptr;
};

TEST_F(BeamTest, JumpingPointsReachTheirTargetsOthersApproachByDt) {
    for (bool jump : {true, false}) {
        SCOPED_TRACE(jump);
        // Each pass sets jump between unPrepare and prepare, so the records are made again after
        // the setting.
        beam->unPrepare();
        beam->setJump(jump);
        beam->prepare();
        PSParticle3D* particle = emit(Vec3(5, 10, 0));
        ASSERT_NE(particle->visualData, nullptr);
        auto* record = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);
        beam->updateRender(particle, 0.25f, true);
        // After a dt of 0.25, the record's countdown to its next update lies below zero.
        EXPECT_FLOAT_EQ(record->timeToNextUpdate, -0.15f);
        for (std::size_t k = 0; k < 2; ++k) {
            const Vec3 target = record->targetPoints[k];
            // Targets lie off the line to the particle at (0, 10, 0) by the
            // deviation, at a third and two thirds of it.
            EXPECT_NEAR(target.y, 10.0f * (k + 1) / 3.0f, 1e-3f);
            EXPECT_NEAR(Vec3(target.x, 0, target.z).length(), 300.0f, 1e-2f);
            // Jumping points take their targets at once; otherwise each point moves from zero a dt
            // of 0.25 of the way, reaching target × 0.25.
            const Vec3 expected = jump ? target : target * 0.25f;
            EXPECT_NEAR(record->halfwayPoints[k].x, expected.x, 1e-3f);
            EXPECT_NEAR(record->halfwayPoints[k].z, expected.z, 1e-3f);
        }
        // Expiring the particle and retiring the whole pool leaves nothing alive for the next
        // pass.
        beam->particleExpired(system, particle);
        system->getParticlePool().retireAll();
    }
}

// The beam's first element sits at the technique's position, not at the origin.
TEST_F(BeamTest, BeamsStartAtTheTechniqueWhereverItStands) {
    beam->prepare();
    PSParticle3D* particle = emit(Vec3(5, 10, 0));
    particle->color = Vec4(0, 1, 0, 1);
    drawOnce(system);
    PSBillboardChain* chain = beam->getChain();
    // The record names which chain of the billboard chain this beam uses.
    const std::size_t c = static_cast<PSParticle3DBeamVisualData*>(particle->visualData)->chainIndex;
    EXPECT_EQ(chain->getChainElement(c, 0).position, Vec3(5, 0, 0));
    // Elements rise toward the particle at y 10: element 9, the last of ten, is above element 8
    // but below 10.
    EXPECT_GT(chain->getChainElement(c, 9).position.y, chain->getChainElement(c, 8).position.y);
    EXPECT_LT(chain->getChainElement(c, 9).position.y, 10.0f);  // t stops short of the particle
    EXPECT_EQ(chain->getChainElement(c, 3).color, Vec4(0, 1, 0, 1));
    // Width comes from the system's default width, and colour from the particle.
    EXPECT_FLOAT_EQ(chain->getChainElement(c, 3).width, system->getDefaultWidth());
    // Every element has texCoord 0: without vertex colours the chain draws
    // with texture coordinates (u 0 and 1 across) and white vertices.
    const auto& v = chain->getVertices();
    // Two vertices per element and ten elements per chain put chain c's first vertex at 2 × c ×
    // 10.
    const std::size_t first = 2 * c * 10;
    EXPECT_EQ(v[first].uv, Vec2(0, 0));
    EXPECT_EQ(v[first + 1].uv, Vec2(1, 0));
    EXPECT_EQ(v[first].color, Vec4(1, 1, 1, 1));
}

// Segments are capped at 100, so 101 reads back as 100.
TEST_F(BeamTest, VertexColoursDropTextureCoordinatesAndExpiredBeamsKeepWidthZero) {
    beam->setUseVertexColours(true);
    beam->setNumberOfSegments(101);
    EXPECT_EQ(beam->getNumberOfSegments(), 100u);
    beam->prepare();
    PSBillboardChain* chain = beam->getChain();
    EXPECT_TRUE(chain->getUseVertexColours());
    // Turning vertex colours on turns texture coordinates off in the chain.
    EXPECT_FALSE(chain->getUseTextureCoords());
    PSParticle3D* particle = emit(Vec3(0, 10, 0));
    auto* record = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);
    beam->updateRender(particle, 0.05f, true);
    beam->particleExpired(system, particle);
    // Expiry clears the particle's pointer and pushes its record to the back of the pool.
    EXPECT_EQ(particle->visualData, nullptr);
    EXPECT_EQ(beam->getVisualDataPool().back(), record);
    // The expired beam's chain elements are flattened to width zero.
    for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(chain->getChainElement(record->chainIndex, k).width, 0.0f);
}

// Restarting drops the records while the pools keep their particles: the
// next run must not reach a record of the last one.
TEST_F(ChainRendererTest, RestartsLeaveNoParticleWithARecordThatIsGone) {
    for (bool trails : {true, false}) {
        SCOPED_TRACE(trails);
        PSRibbonTrailRender* trail = trails ? PSRibbonTrailRender::create() : nullptr;
        PSBeamRender* beam = trails ? nullptr : PSBeamRender::create();
        // The cast gives both branches the common type PSRender*.
        PSParticleSystem3D* system = technique(trails ? static_cast<PSRender*>(trail) : beam, 8);
        system->addEmitter(straightEmitter(40.0f, 0.3f));
        scene->addChild(system);
        system->startParticleSystem();
        // The system restarts three times, each after 12 frames of 0.05, and then runs 4 more
        // frames.
        for (int restart = 0; restart < 3; ++restart) {
            for (int frame = 0; frame < 12; ++frame) stepFrame(0.05);
            system->startParticleSystem();
        }
        for (int frame = 0; frame < 4; ++frame) stepFrame(0.05);
        // Live particles ensure that the check below covers real records.
        EXPECT_GT(system->getAliveParticleCount(), 0u);
        std::vector<void*> records;
        if (trail) records.assign(trail->getAllVisualData().begin(), trail->getAllVisualData().end());
        if (beam) records.assign(beam->getAllVisualData().begin(), beam->getAllVisualData().end());
        const ParticlePool& pool = system->getParticlePool();
        // Both active and inactive particles are checked, since either may still hold a visualData
        // pointer.
        for (const auto* list : {&pool.getActiveDataList(), &pool.getUnActiveDataList()}) {
            for (Particle3D* p : *list) {
                void* data = static_cast<PSParticle3D*>(p)->visualData;
                if (data) {
                    // Any non-null pointer must be one of the render's current records.
                    EXPECT_NE(std::find(records.begin(), records.end(), data), records.end());
                }
            }
        }
        // Removing the system lets the next pass start with only its own system in the scene.
        system->removeFromParent();
    }
}

}  // namespace
}  // namespace tessel::test
