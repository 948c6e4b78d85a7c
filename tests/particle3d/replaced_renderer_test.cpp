// A renderer that builds chains ties itself to its technique when prepared:
// it listens to it and hangs records on its particles. Replaced on a running
// technique, it must let go of all of that, whichever of the two goes first
// and whatever renderer takes its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "particle_renderer_test_support.h"
#include "ps_test_support.h"
#include "tessel/particle3d/runtime/renderers/beam_renderer.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"

namespace tessel::test {
namespace {

enum class Kind { Beam, RibbonTrail };

PSRender* makeRender(Kind kind) {
    if (kind == Kind::Beam) return PSBeamRender::create();
    return PSRibbonTrailRender::create();
}

// The records a chain renderer hands to particles.
std::vector<const void*> recordsOf(PSRender* render) {
    std::vector<const void*> records;
    if (auto* beam = dynamic_cast<PSBeamRender*>(render)) {
        records.assign(beam->getAllVisualData().begin(), beam->getAllVisualData().end());
    } else if (auto* trail = dynamic_cast<PSRibbonTrailRender*>(render)) {
        records.assign(trail->getAllVisualData().begin(), trail->getAllVisualData().end());
    }
    return records;
}

bool holds(const std::vector<const void*>& records, const void* record) {
    return std::find(records.begin(), records.end(), record) != records.end();
}

// Every particle object of the technique, live and free.
std::vector<PSParticle3D*> particlesOf(PSParticleSystem3D* technique) {
    std::vector<PSParticle3D*> particles;
    ParticlePool& pool = technique->getParticlePool();
    for (Particle3D* p : pool.getActiveDataList()) particles.push_back(static_cast<PSParticle3D*>(p));
    for (Particle3D* p : pool.getUnActiveDataList()) particles.push_back(static_cast<PSParticle3D*>(p));
    return particles;
}

struct ReplaceCase {
    const char* name;
    Kind replaced;
    Kind replacement;
    // The user lets the replaced renderer go before the technique instead
    // of after it.
    bool releasedFirst;
};

using ReplacedRendererTest = ParticleRendererTest;

TEST_F(ReplacedRendererTest, AReplacedChainRendererLetsGoOfItsTechnique) {
    const ReplaceCase cases[] = {
        {"beam by beam, released after its technique", Kind::Beam, Kind::Beam, false},
        {"trail by trail, released after its technique", Kind::RibbonTrail, Kind::RibbonTrail, false},
        {"trail by beam, released after its technique", Kind::RibbonTrail, Kind::Beam, false},
        {"beam by trail, released after its technique", Kind::Beam, Kind::RibbonTrail, false},
        {"beam by beam, released first", Kind::Beam, Kind::Beam, true},
        {"trail by trail, released first", Kind::RibbonTrail, Kind::RibbonTrail, true},
    };
    for (const ReplaceCase& row : cases) {
        PSRender* old = makeRender(row.replaced);
        PSParticleSystem3D* system = technique(old, 4);
        scene->addChild(system);
        system->setPosition3D(Vec3(32, 12, 0));
        // Particles come and go every few frames: the renderers hear of both.
        system->addEmitter(straightEmitter(20.0f, 0.15f, 30.0f));
        system->startParticleSystem();
        for (int frame = 0; frame < 10; ++frame) stepFrame();
        const std::vector<const void*> oldRecords = recordsOf(old);
        ASSERT_FALSE(oldRecords.empty()) << row.name << ": not prepared";

        old->retain();  // the user keeps it
        PSRender* replacement = makeRender(row.replacement);
        system->setRender(replacement);
        EXPECT_EQ(old->getParticleSystem(), nullptr) << row.name;
        EXPECT_TRUE(dynamic_cast<PSListener*>(old)->getRegisteredTechniques().empty()) << row.name;
        // Set on a running technique, the replacement may hand out records at
        // once (perhaps where the old ones stood): any record a particle has
        // is the replacement's.
        const std::vector<const void*> handedOut = recordsOf(replacement);
        for (PSParticle3D* particle : particlesOf(system)) {
            if (!particle->visualData) continue;
            EXPECT_TRUE(holds(handedOut, particle->visualData)) << row.name << ": a particle keeps a record";
        }
        if (row.releasedFirst) old->release();

        // The replacement, prepared again at the next start, hands out its
        // own records, to the particles living then and those emitted later.
        system->startParticleSystem();
        for (int frame = 0; frame < 30; ++frame) stepFrame();
        const std::vector<const void*> newRecords = recordsOf(replacement);
        ASSERT_FALSE(newRecords.empty()) << row.name << ": replacement not prepared";
        int live = 0;
        for (Particle3D* p : system->getParticlePool().getActiveDataList()) {
            ++live;
            EXPECT_TRUE(holds(newRecords, static_cast<PSParticle3D*>(p)->visualData))
                << row.name << ": a live particle without a record of the replacement";
        }
        EXPECT_GT(live, 0) << row.name;

        system->removeFromParent();  // the technique goes
        if (!row.releasedFirst) old->release();
    }
}

}  // namespace
}  // namespace tessel::test
