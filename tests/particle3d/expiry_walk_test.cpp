// Expiries inside a technique's walk: a placement made when the last live
// particle expires, and observers listed after one that places. Small
// scripts run frame by frame at fixed steps; each row records what it saw
// (frames, lives) and compares it with the sound figures.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel::test {
namespace {

// What a run shows, frame by frame.
struct Seen {
    int spentFrames = 0;       // frames that ended with a live particle whose time to live is spent
    int longestDrawn = 0;      // the most frames one life was drawn in
    int mainLives = 0;         // lives emitted by "main"
    int lastMainFrame = -1;    // the last frame that ended with a new life of "main"
    int lateEnabledFrame = -1; // the first frame that ended with emitter "late" enabled
    int stoppedFrame = -1;     // the first frame that ended with the system stopped
    // Over every technique of the system:
    int negativeDrawn = 0;     // particle-frames drawn with a negative time to live
    int placedDrawn = 0;       // particle-frames drawn of lives emitted by "P"
    int placedLives = 0;       // lives emitted by "P" that were drawn
};

struct WalkCase {
    const char* name;
    std::string script;
    float step;
    int frames;
    Seen expected;
};

class ExpiryWalkTest : public SteppedScriptTest {
protected:

    Seen run(const WalkCase& row) {
        Seen seen;
        PSParticleSystem3D* technique = nullptr;
        PSParticleSystem3D* system = loadSeeded(row.name, row.script, &technique);
        if (!system || !technique) return seen;
        std::set<std::pair<const PSParticle3D*, uint32_t>> mainLives;
        std::set<std::pair<const PSParticle3D*, uint32_t>> placedLives;
        std::map<std::pair<const PSParticle3D*, uint32_t>, int> framesDrawn;
        system->startParticleSystem();
        for (int frame = 0; frame < row.frames; ++frame) {
            system->update(row.step);
            technique->update(row.step);
            bool spent = false;
            for (Particle3D* base : technique->getParticlePool().getActiveDataList()) {
                auto* particle = static_cast<PSParticle3D*>(base);
                if (particle->timeToLive <= 0.0f) spent = true;
                const int drawn = ++framesDrawn[{particle, particle->generation}];
                seen.longestDrawn = std::max(seen.longestDrawn, drawn);
                const bool fromMain = particle->parentEmitter && particle->parentEmitter->getName() == "main";
                if (fromMain && mainLives.insert({particle, particle->generation}).second) {
                    ++seen.mainLives;
                    seen.lastMainFrame = frame;
                }
            }
            if (spent) ++seen.spentFrames;
            for (Node* child : system->getChildren()) {
                auto* each = dynamic_cast<PSParticleSystem3D*>(child);
                if (!each) continue;
                if (each != technique) each->update(row.step);
                for (Particle3D* base : each->getParticlePool().getActiveDataList()) {
                    auto* particle = static_cast<PSParticle3D*>(base);
                    if (particle->timeToLive < 0.0f) ++seen.negativeDrawn;
                    if (!particle->parentEmitter || particle->parentEmitter->getName() != "P") continue;
                    ++seen.placedDrawn;
                    if (placedLives.insert({particle, particle->generation}).second) ++seen.placedLives;
                }
            }
            PSEmitter* late = technique->getEmitter("late");
            if (seen.lateEnabledFrame < 0 && late && late->isEnabled()) seen.lateEnabledFrame = frame;
            if (seen.stoppedFrame < 0 && system->getState() == ParticleSystem3D::State::STOP) {
                seen.stoppedFrame = frame;
            }
        }
        return seen;
    }

    void expectRows(const WalkCase* rows, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const WalkCase& row = rows[i];
            const Seen seen = run(row);
            EXPECT_EQ(seen.spentFrames, row.expected.spentFrames) << row.name;
            EXPECT_EQ(seen.longestDrawn, row.expected.longestDrawn) << row.name;
            EXPECT_EQ(seen.mainLives, row.expected.mainLives) << row.name;
            EXPECT_EQ(seen.lastMainFrame, row.expected.lastMainFrame) << row.name;
            EXPECT_EQ(seen.lateEnabledFrame, row.expected.lateEnabledFrame) << row.name;
            EXPECT_EQ(seen.stoppedFrame, row.expected.stoppedFrame) << row.name;
        }
    }
};

// One particle at a time, 0.2 s each; when it expires, a particle is placed
// where it was with what is left of its life (none). The only pooled object
// is the one that has just expired.
const std::string kLastPlaced =
    "system s { technique t { visual_particle_quota 1;"
    " emitter Point main { emission_rate 10; time_to_live 0.2; velocity 1; angle 0 }"
    " emitter Point P { enabled false; time_to_live 1; velocity 0; angle 0 }"
    " observer OnExpire { handler DoPlacementParticle { force_emitter P; inherit_time_to_live true } } } }";

// The same, with a second live particle walked after the expiring one, so
// the placement is not behind the last particle.
const std::string kPlacedBeforeTheLast =
    "system s { technique t { visual_particle_quota 2;"
    " emitter Point main { emission_rate 10; time_to_live 0.2; velocity 1; angle 0 }"
    " emitter Point P { enabled false; time_to_live 1; velocity 0; angle 0 }"
    " observer OnExpire { handler DoPlacementParticle { force_emitter P; inherit_time_to_live true } } } }";

TEST_F(ExpiryWalkTest, APlacementBehindTheLastParticleIsWalkedInItsFrame) {
    // Sound: main goes on emitting (14 lives, one each 0.3 s: requests that
    // fall while its one particle lives are lost), and nothing with a spent
    // life is drawn. A walk that stopped at the end of the list left the
    // placed particle unwalked: placed again at every frame with the same
    // spent life, it held the only pooled object, and main emitted once
    // (its last life began in frame 5 at 1/60, 2 at 1/30). A life
    // inherited from an expiring particle is no longer placed at all; the
    // figures are those of the sound walk.
    const WalkCase rows[] = {
        {"last_placed_60", kLastPlaced, 1.0f / 60, 240, {0, 12, 14, 239, -1, -1}},
        {"last_placed_30", kLastPlaced, 1.0f / 30, 120, {0, 6, 14, 119, -1, -1}},
        {"placed_before_the_last_60", kPlacedBeforeTheLast, 1.0f / 60, 240, {0, 12, 27, 239, -1, -1}},
        {"placed_before_the_last_30", kPlacedBeforeTheLast, 1.0f / 30, 120, {0, 6, 27, 119, -1, -1}},
    };
    expectRows(rows, std::size(rows));
}

// A short-lived particle expires in the walk of the frame it was emitted in,
// still flagged as emitted; the placing observer takes its object straight
// back. The counting observer comes after the placing one (`after`) or
// before it (`before`): both must count the same particles.
std::string countedAfterAPlacement(bool countFirst, const std::string& countObserver) {
    const std::string place =
        " observer OnExpire { handler DoPlacementParticle { force_emitter P; inherit_time_to_live true } }";
    return "system s { technique t { visual_particle_quota 1;"
           " emitter Point main { emission_rate 30; time_to_live 0.01; velocity 1; angle 0 }"
           " emitter Point P { enabled false; time_to_live 1; velocity 0; angle 0 }"
           " emitter Point late { enabled false; emission_rate 1; time_to_live 1 }" +
           (countFirst ? countObserver + place : place + countObserver) + " } }";
}

const std::string kCountSwitchesOn =
    " observer OnCount { count_threshold greater_than 3;"
    " handler DoEnableComponent { enable_component emitter_component late true } }";
const std::string kCountStops = " observer OnCount { count_threshold equals 40; handler DoStopSystem { } }";

TEST_F(ExpiryWalkTest, ObserversAfterAPlacingOneSeeEveryExpiry) {
    // Counted after the placing observer, the expiries taken back were lost:
    // late never switched on and the system never stopped. At 1/60 the
    // placed particle left unwalked was counted at every frame by an
    // observer listed first (late on in frame 4, stopped in frame 40).
    // The placements inherit what the expiring particle has left, which ends
    // in the walk that would place them: nothing is placed, and main's
    // particles alone are counted, one each 1/30 s (the fourth switches late
    // on, the fortieth stops the system).
    const WalkCase rows[] = {
        {"switch_on_after_60", countedAfterAPlacement(false, kCountSwitchesOn), 1.0f / 60, 240, {0, 60, 0, -1, 7, -1}},
        {"switch_on_before_60", countedAfterAPlacement(true, kCountSwitchesOn), 1.0f / 60, 240, {0, 60, 0, -1, 7, -1}},
        {"switch_on_after_30", countedAfterAPlacement(false, kCountSwitchesOn), 1.0f / 30, 120, {0, 0, 0, -1, 3, -1}},
        {"switch_on_before_30", countedAfterAPlacement(true, kCountSwitchesOn), 1.0f / 30, 120, {0, 0, 0, -1, 3, -1}},
        {"stop_after_60", countedAfterAPlacement(false, kCountStops), 1.0f / 60, 240, {0, 0, 0, -1, -1, 79}},
        {"stop_before_60", countedAfterAPlacement(true, kCountStops), 1.0f / 60, 240, {0, 0, 0, -1, -1, 79}},
        {"stop_after_30", countedAfterAPlacement(false, kCountStops), 1.0f / 30, 120, {0, 0, 0, -1, -1, 39}},
        {"stop_before_30", countedAfterAPlacement(true, kCountStops), 1.0f / 30, 120, {0, 0, 0, -1, -1, 39}},
    };
    expectRows(rows, std::size(rows));
}

// Handlers that act on an expiry or spend a life, each row run frame by
// frame at 1/60 and 1/30. Only the figures named in a row are compared.
struct HandlerCase {
    const char* name;
    std::string script;
    float step;
    int frames;
    int negativeDrawn;     // particle-frames drawn with a negative time to live
    int placedDrawn;       // particle-frames of lives of "P"; -1: not compared
    int placedLives;       // lives of "P"; -1: not compared
    int lateEnabledFrame;  // the frame that ended with "late" enabled; -2: not compared
};

// One particle at a time, 0.1 s each; its expiry places a long life of P
// into the one pooled object, then an expiry handler runs on the expiry:
// in the same observer, or in an observer of its own.
std::string placedThenExpired(bool sameObserver) {
    const std::string placement = " handler DoPlacementParticle { force_emitter P }";
    const std::string expiry = " handler DoExpire { }";
    return "system s { technique t { visual_particle_quota 1;"
           " emitter Point main { emission_rate 10; time_to_live 0.1; velocity 1; angle 0 }"
           " emitter Point P { enabled false; time_to_live 10; velocity 0; angle 0 }" +
           (sameObserver ? " observer OnExpire {" + placement + expiry + " }"
                         : " observer OnExpire {" + placement + " } observer OnExpire {" + expiry + " }") +
           " } }";
}

// main's particles end in the walk they are emitted in; each expiry, theirs
// or a placed one's, places a particle of 0.01 s, which ends in that walk. The tenth emitted
// particle switches "late" on.
std::string countedWithShortPlacements(bool countFirst) {
    const std::string place =
        " observer OnExpire { handler DoPlacementParticle { force_emitter P } }";
    const std::string count =
        " observer OnCount { count_threshold equals 10;"
        " handler DoEnableComponent { enable_component emitter_component late true } }";
    return "system s { technique t { visual_particle_quota 10;"
           " emitter Point main { emission_rate 40; time_to_live 0.01; velocity 1; angle 0 }"
           " emitter Point P { enabled false; time_to_live 0.01; velocity 0; angle 0 }"
           " emitter Point late { enabled false; emission_rate 1; time_to_live 1 }" +
           (countFirst ? count + place : place + count) + " } }";
}

// Ten particles a second, each expired by a handler when `condition` holds;
// every expiry the observers see places a particle of P in a second
// technique, so P's lives count the expiries seen.
std::string expiredByAHandler(const std::string& observer, const std::string& condition) {
    return "system s { technique t { visual_particle_quota 50;"
           " emitter Point main { emission_rate 10; time_to_live 1; velocity 1; angle 0; direction 1 0 0 }"
           " observer " + observer + " { " + condition + "; handler DoExpire { } }"
           " observer OnExpire { handler DoPlacementParticle { force_emitter P } } }"
           " technique c { visual_particle_quota 50;"
           " emitter Point P { enabled false; time_to_live 0.5; velocity 0; angle 0 } } }";
}

class HandlerExpiryTest : public ExpiryWalkTest {
protected:
    void expectHandlerRows(const HandlerCase* rows, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const HandlerCase& row = rows[i];
            const Seen seen = run({row.name, row.script, row.step, row.frames, {}});
            EXPECT_EQ(seen.negativeDrawn, row.negativeDrawn) << row.name;
            if (row.placedDrawn >= 0) EXPECT_EQ(seen.placedDrawn, row.placedDrawn) << row.name;
            if (row.placedLives >= 0) EXPECT_EQ(seen.placedLives, row.placedLives) << row.name;
            if (row.lateEnabledFrame >= -1) EXPECT_EQ(seen.lateEnabledFrame, row.lateEnabledFrame) << row.name;
        }
    }
};

TEST_F(HandlerExpiryTest, HandlersAfterAPlacementInTheSameObserverActOnTheExpiry) {
    // The expiry in the same observer as the placement killed the placed
    // life, which was never drawn (0 particle-frames). It must act as it
    // does from an observer of its own: on the particle that expired.
    const HandlerCase rows[] = {
        {"same_observer_60", placedThenExpired(true), 1.0f / 60, 240, 0, 229, 1, -2},
        {"own_observer_60", placedThenExpired(false), 1.0f / 60, 240, 0, 229, 1, -2},
        {"same_observer_30", placedThenExpired(true), 1.0f / 30, 240, 0, 236, 1, -2},
        {"own_observer_30", placedThenExpired(false), 1.0f / 30, 240, 0, 236, 1, -2},
    };
    expectHandlerRows(rows, std::size(rows));
}

TEST_F(HandlerExpiryTest, PlacedParticlesThatEndInTheirWalkAreCountedAndSeenExpiring) {
    // Placed particles that ended in the walk that placed them were never
    // shown to the observers: only main's were counted, and late came on in
    // frame 14 (7 at 1/30). Each is shown once, at the next walk.
    const HandlerCase rows[] = {
        {"count_after_60", countedWithShortPlacements(false), 1.0f / 60, 60, 0, -1, -1, 5},
        {"count_before_60", countedWithShortPlacements(true), 1.0f / 60, 60, 0, -1, -1, 5},
        {"count_after_30", countedWithShortPlacements(false), 1.0f / 30, 30, 0, -1, -1, 3},
        {"count_before_30", countedWithShortPlacements(true), 1.0f / 30, 30, 0, -1, -1, 3},
    };
    expectHandlerRows(rows, std::size(rows));
}

TEST_F(HandlerExpiryTest, AParticleAHandlerExpiresIsNotDrawnAgain) {
    // An expiry set the time to live to 0 and the walk then took the step
    // off it: the particle was drawn once more with a negative life (37
    // particle-frames at 1/60, 78 at 1/30 for the age; one per particle
    // for the velocity, which holds at once). Its expiry is still seen once,
    // in the next walk, as before: P's lives are as many (the last particle's
    // falls after the run).
    const HandlerCase rows[] = {
        {"age_60", expiredByAHandler("OnTime", "on_time greater_than 0.2"), 1.0f / 60, 240, 0, -1, 37, -2},
        {"age_30", expiredByAHandler("OnTime", "on_time greater_than 0.2"), 1.0f / 30, 240, 0, -1, 77, -2},
        {"position_60", expiredByAHandler("OnPosition", "position_x greater_than 0.2"), 1.0f / 60, 240, 0, -1, 37,
         -2},
        {"position_30", expiredByAHandler("OnPosition", "position_x greater_than 0.2"), 1.0f / 30, 240, 0, -1, 77,
         -2},
        {"velocity_60", expiredByAHandler("OnVelocity", "velocity_threshold greater_than 0.5"), 1.0f / 60, 240, 0,
         -1, 39, -2},
        {"velocity_30", expiredByAHandler("OnVelocity", "velocity_threshold greater_than 0.5"), 1.0f / 30, 240, 0,
         -1, 79, -2},
    };
    expectHandlerRows(rows, std::size(rows));
}

}  // namespace
}  // namespace tessel::test
