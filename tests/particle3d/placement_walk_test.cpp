// Placements in a technique's walk, in effects written as a user of the
// scripts writes them: a placement followed by an expiry in one observer,
// and placements that inherit the life of the particle that places them.
// Each walk must end with no more placed than the pool holds, the effect
// must end where its script says, and no placed life may go undrawn.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel::test {
namespace {

// Counts what one emitter emits during each update and stops placements
// (the technique is switched off) once a walk has placed far more than any
// pool holds: a walk that never ends then ends, and the row fails.
class PlacementCounter : public PSListener {
public:
    PlacementCounter(PSParticleSystem3D* technique, std::string emitter, uint32_t cap)
        : _technique(technique), _emitter(std::move(emitter)), _cap(cap) {}

    void particleEmitted(PSParticleSystem3D* /*technique*/, PSParticle3D* particle) override {
        if (!particle->parentEmitter || particle->parentEmitter->getName() != _emitter) return;
        lives.insert({particle, particle->generation});
        if (++inThisWalk > _cap && _technique->isEnabled()) {
            runaway = true;
            _technique->setEnabled(false);
        }
    }
    void particleExpired(PSParticleSystem3D*, PSParticle3D*) override {}

    uint32_t inThisWalk = 0;
    bool runaway = false;
    std::set<std::pair<const PSParticle3D*, uint32_t>> lives;

private:
    PSParticleSystem3D* _technique;
    std::string _emitter;
    uint32_t _cap;
};

struct Row {
    const char* name;
    std::string script;  // ';' for a line break
    std::string placing; // the emitter the placements come from
    float step;
    int frames;
};

struct Seen {
    uint32_t quota = 0;             // the technique's visual particle quota
    uint32_t mostPlacedInAWalk = 0;
    bool runaway = false;
    int stoppedFrame = -1;        // the first frame that ended with the system stopped
    long particleFrames = 0;      // visual particles drawn, summed over the frames
    std::size_t placedLives = 0;
    std::size_t undrawnPlaced = 0;  // placed lives never drawn
    float highestMain = -1e9f;      // the highest a particle of "main" was drawn
    float oldestMain = 0.0f;        // the oldest a particle of "main" was drawn
};

class PlacementWalkTest : public SteppedScriptTest {
protected:

    Seen run(const Row& row) {
        Seen seen;
        PSParticleSystem3D* technique = nullptr;
        PSParticleSystem3D* system = loadSeeded(row.name, row.script, &technique);
        if (!system || !technique) return seen;
        seen.quota = technique->getParticleQuota();
        PlacementCounter counter(technique, row.placing, 10 * seen.quota);
        technique->addListener(&counter);
        std::set<std::pair<const PSParticle3D*, uint32_t>> drawn;
        system->startParticleSystem();
        for (int frame = 0; frame < row.frames && !counter.runaway; ++frame) {
            counter.inThisWalk = 0;
            system->update(row.step);
            technique->update(row.step);
            seen.mostPlacedInAWalk = std::max(seen.mostPlacedInAWalk, counter.inThisWalk);
            for (Particle3D* base : technique->getParticlePool().getActiveDataList()) {
                auto* particle = static_cast<PSParticle3D*>(base);
                ++seen.particleFrames;
                drawn.insert({particle, particle->generation});
                if (particle->parentEmitter && particle->parentEmitter->getName() == "main") {
                    seen.highestMain = std::max(seen.highestMain, particle->position.y);
                    seen.oldestMain = std::max(seen.oldestMain, particle->totalTimeToLive - particle->timeToLive);
                }
            }
            if (seen.stoppedFrame < 0 && system->getState() == ParticleSystem3D::State::STOP) {
                seen.stoppedFrame = frame;
            }
        }
        seen.runaway = counter.runaway;
        seen.placedLives = counter.lives.size();
        for (const auto& life : counter.lives) {
            if (!drawn.count(life)) ++seen.undrawnPlaced;
        }
        technique->removeListener(&counter);
        return seen;
    }
};

// "When a rocket passes y = 10 it bursts into a spark and is gone." The
// spark is placed where the rocket was, so the observer fires on it too.
const std::string kBurst =
    "system burst { technique t { visual_particle_quota 20;"
    " emitter Point main { emission_rate 2; time_to_live 3; velocity 20; direction 0 1 0 }"
    " emitter Point spark { enabled false; time_to_live 0.5; velocity 5; angle 360 }"
    " observer OnPosition { position_y greater_than 10;"
    " handler DoPlacementParticle { force_emitter spark }"
    " handler DoExpire { } } } }";

// After 0.1 s a particle splits off one that inherits its life, and is gone.
const std::string kAgedSplit =
    "system aged { technique t { visual_particle_quota 2;"
    " emitter Point main { emission_rate 2; time_to_live 3; velocity 20; direction 0 1 0 }"
    " emitter Point split { enabled false; time_to_live 0.5; velocity 5; angle 360 }"
    " observer OnTime { on_time greater_than 0.1;"
    " handler DoPlacementParticle { force_emitter split; inherit_time_to_live true }"
    " handler DoExpire { } } } }";

TEST_F(PlacementWalkTest, APlacementThenAnExpiryInOneObserverEndsEachWalk) {
    // Freed at once, the expired particle's slot took the next placement,
    // which the walk reached, fired on, placed from and expired, without end.
    const Row rows[] = {
        {"burst_60", kBurst, "spark", 1.0f / 60, 600},
        {"burst_30", kBurst, "spark", 1.0f / 30, 600},
        {"aged_split_60", kAgedSplit, "split", 1.0f / 60, 600},
        {"aged_split_30", kAgedSplit, "split", 1.0f / 30, 600},
    };
    for (const Row& row : rows) {
        const Seen seen = run(row);
        EXPECT_FALSE(seen.runaway) << row.name;
        EXPECT_LE(seen.mostPlacedInAWalk, seen.quota) << row.name;
        EXPECT_GT(seen.placedLives, 0u) << row.name;
        // A rocket is gone once the condition holds: never drawn past it
        // (it moves before the observers look).
        if (row.placing == "spark") {
            EXPECT_LE(seen.highestMain, 10.0f) << row.name;
            EXPECT_GT(seen.highestMain, 10.0f - 20.0f * row.step) << row.name;
        } else {
            EXPECT_LE(seen.oldestMain, 0.1f + row.step + 1e-4f) << row.name;
            EXPECT_GT(seen.oldestMain, 0.1f) << row.name;
        }
    }
}

// Scripts whose placements inherit the life of the particle that places
// them, also when it is expiring.
std::string corpusScript(const std::string& name) {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/fuzz/corpus/particle_script/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string kSplitInTwo =
    "system split { technique T { visual_particle_quota 100; renderer Billboard { }"
    " emitter Point main { emission_rate 4; duration 1; time_to_live 1.5; velocity 10; angle 30 }"
    " emitter Point split { enabled false; time_to_live 1; velocity 10; angle 90 }"
    " observer OnTime { on_time greater_than 0.5;"
    " handler DoPlacementParticle { force_emitter split; number_of_particles 2; inherit_time_to_live true } }"
    " observer OnClear { handler DoStopSystem { } } } }";

TEST_F(PlacementWalkTest, APlacementThatInheritsASpentLifeStartsNoChain) {
    // A life inherited from an expiring particle ended in the walk that
    // placed it, undrawn; its expiry placed the next at the next walk, for
    // as long as the technique ran: the corpus script never emptied, so its
    // clear observer never stopped it, and the split script's undrawn links
    // held pool slots (5,993 particle-frames at 1/60, 2,948 at 1/30).
    struct ChainRow {
        Row row;
        int stoppedFrame;          // the frame its clear observer stops it in
        long leastParticleFrames;  // what the engine drew before such chains held slots
    };
    const ChainRow rows[] = {
        {{"observers_60", corpusScript("observers.pu"), "e", 1.0f / 60, 600}, 89, 0},
        {{"observers_30", corpusScript("observers.pu"), "e", 1.0f / 30, 600}, 45, 0},
        {{"split_60", kSplitInTwo, "split", 1.0f / 60, 600}, 134, 8787},
        {{"split_30", kSplitInTwo, "split", 1.0f / 30, 600}, 67, 4264},
    };
    for (const ChainRow& each : rows) {
        const Seen seen = run(each.row);
        EXPECT_FALSE(seen.runaway) << each.row.name;
        EXPECT_EQ(seen.undrawnPlaced, 0u) << each.row.name;
        EXPECT_EQ(seen.stoppedFrame, each.stoppedFrame) << each.row.name;
        EXPECT_GE(seen.particleFrames, each.leastParticleFrames) << each.row.name;
        EXPECT_LE(seen.mostPlacedInAWalk, seen.quota) << each.row.name;
    }
}

}  // namespace
}  // namespace tessel::test
