// Lives that begin inside a technique's frame or on a carrier: particles
// placed by an observer with what is left of another particle's life, and
// the sparks of a kept-local emitter that a particle carries. Small scripts
// run frame by frame with a fixed step; each row watches every frame and
// judges the run at its end.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel::test {
namespace {

constexpr float kStep = 0.05f;

std::vector<PSParticle3D*> liveIn(const ParticlePool& pool) {
    std::vector<PSParticle3D*> found;
    for (Particle3D* particle : pool.getActiveDataList()) found.push_back(static_cast<PSParticle3D*>(particle));
    return found;
}

PSParticleSystem3D* techniqueNamed(PSParticleSystem3D* system, const std::string& name) {
    for (Node* child : system->getChildren()) {
        auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
        if (technique && technique->getName() == name) return technique;
    }
    return nullptr;
}

std::string emitterName(const PSParticle3D* particle) {
    return particle->parentEmitter ? particle->parentEmitter->getName() : std::string();
}

float age(const PSParticle3D* particle) { return particle->totalTimeToLive - particle->timeToLive; }

// One life of a pooled particle.
std::pair<const PSParticle3D*, uint32_t> lifeOf(const PSParticle3D* particle) {
    return {particle, particle->generation};
}

std::string text(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// What a row sees of a run: called after every frame with the system; the
// verdict at the end is "" or what went wrong, with the figures.
class Watch {
public:
    virtual ~Watch() = default;
    virtual void frame(PSParticleSystem3D* system, int index) = 0;
    virtual std::string verdict() const = 0;
};

// Every live particle of technique "t" is drawn: none may be there with its
// life spent, and the emitter that feeds the observer still emits once the
// first placements have happened.
class LivesWithinTheirTime : public Watch {
public:
    explicit LivesWithinTheirTime(int lateFrame) : _lateFrame(lateFrame) {}
    void frame(PSParticleSystem3D* system, int index) override {
        for (PSParticle3D* particle : liveIn(techniqueNamed(system, "t")->getParticlePool())) {
            if (particle->timeToLive < -1e-4f) {
                ++_spentFrames;
                _lowest = std::min(_lowest, particle->timeToLive);
            }
            if (emitterName(particle) == "main" && _mainLives.insert(lifeOf(particle)).second) {
                (index >= _lateFrame ? _lateMain : _earlyMain) += 1;
            }
            if (emitterName(particle) == "placer") _placedSeen = true;
        }
    }
    std::string verdict() const override {
        std::string complaint;
        if (_spentFrames > 0) {
            complaint += text(_spentFrames) + " particle-frames drawn with their life spent, down to " + text(_lowest) +
                         "; ";
        }
        if (_lateMain == 0) {
            complaint += "main emitted " + text(_earlyMain) + " particles, none from frame " + text(_lateFrame) + "; ";
        }
        return complaint;
    }

protected:
    int _lateFrame;
    int _spentFrames = 0;
    float _lowest = 0.0f;
    std::set<std::pair<const PSParticle3D*, uint32_t>> _mainLives;
    int _earlyMain = 0;
    int _lateMain = 0;
    bool _placedSeen = false;
};

// As above, and placements that have life to inherit still happen.
class PlacesWhileThereIsLife : public LivesWithinTheirTime {
public:
    using LivesWithinTheirTime::LivesWithinTheirTime;
    std::string verdict() const override {
        return LivesWithinTheirTime::verdict() + (_placedSeen ? "" : "nothing placed; ");
    }
};

// The sparks of the carried emitter K in technique "t": a spark moves with
// the carrier of its own life only, and no spark goes past where a
// carrier's path ends. Sparks are walked before carriers, so in a frame a
// spark takes the step its carrier made up to the frame before; it must
// stand still when, at the end of that frame, no carrier was alive or the
// live one was younger than the spark (a carrier of a later life).
class SparksStayWithTheirCarrier : public Watch {
public:
    explicit SparksStayWithTheirCarrier(float pathEnd) : _pathEnd(pathEnd) {}
    void frame(PSParticleSystem3D* system, int /*index*/) override {
        PSParticleSystem3D* technique = techniqueNamed(system, "t");
        float carrierAge = -1.0f;
        for (auto& entry : technique->getEmittedEmitterPool()) {
            for (PSParticle3D* carrier : liveIn(entry.second)) carrierAge = std::max(carrierAge, age(carrier));
        }
        std::map<std::pair<const PSParticle3D*, uint32_t>, float> seen;
        for (PSParticle3D* spark : liveIn(technique->getParticlePool())) {
            if (emitterName(spark) != "K") continue;
            ++_sparks;
            _furthest = std::max(_furthest, spark->position.x);
            const auto life = lifeOf(spark);
            seen[life] = spark->position.x;
            auto before = _lastX.find(life);
            const float ageBefore = age(spark) - kStep;
            const bool carrierGone = _carrierAgeBefore < 0.0f || ageBefore > _carrierAgeBefore + 0.5f * kStep;
            if (before != _lastX.end() && carrierGone) {
                _strayDistance = std::max(_strayDistance, std::fabs(spark->position.x - before->second));
            }
        }
        _lastX.swap(seen);
        _carrierAgeBefore = carrierAge;
    }
    std::string verdict() const override {
        std::string complaint;
        if (_sparks == 0) complaint += "no spark; ";
        if (_furthest > _pathEnd + 0.01f) complaint += "a spark at x = " + text(_furthest) + "; ";
        if (_strayDistance > 1e-3f) {
            complaint += "a spark without its carrier moved " + text(_strayDistance) + " in a frame; ";
        }
        return complaint;
    }

private:
    float _pathEnd;
    int _sparks = 0;
    float _furthest = -1e9f;
    float _strayDistance = 0.0f;
    float _carrierAgeBefore = -1.0f;  // -1: none alive
    std::map<std::pair<const PSParticle3D*, uint32_t>, float> _lastX;
};

struct LifeCase {
    const char* name;
    std::string script;
    int frames;
    int restartAt;  // -1: never
    std::function<std::unique_ptr<Watch>()> watch;
};

class EmittedLivesTest : public ScriptTest {
protected:
    void TearDown() override {
        resetLoadedMaterialFolders();
        Director::getInstance()->purgeDirector();
        ScriptTest::TearDown();
    }

    std::string runCase(const LifeCase& row) {
        getRandomEngine().seed(7);
        srand(7);
        std::string script = row.script;
        std::replace(script.begin(), script.end(), ';', '\n');
        const std::string path = dir.write("scripts/" + std::string(row.name) + ".pu", script);
        PSParticleSystem3D* system = PSParticleSystem3D::create(path);
        if (!system) return "the script did not load";
        std::unique_ptr<Watch> watch = row.watch();
        system->startParticleSystem();
        for (int i = 0; i < row.frames; ++i) {
            if (i == row.restartAt) system->startParticleSystem();
            system->update(kStep);
            for (Node* child : system->getChildren()) {
                if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) technique->update(kStep);
            }
            watch->frame(system, i);
        }
        return watch->verdict();
    }
};

// An expiring particle hands what is left of its life (none) to the
// particles placed where it expires.
const std::string kPlacedOnExpiry =
    "system s { technique t { visual_particle_quota 3;"
    " emitter Point main { emission_rate 10; time_to_live 0.2; velocity 1; angle 0 }"
    " emitter Point placer { enabled false; time_to_live 1; velocity 0; angle 0 }"
    " observer OnExpire { handler DoPlacementParticle { force_emitter placer; inherit_time_to_live true } } } }";
// Particles older than 0.1 s place copies that share what is left of their
// life, up to the frame in which it runs out.
const std::string kPlacedWhenOld =
    "system s { technique t { visual_particle_quota 20;"
    " emitter Point main { emission_rate 10; time_to_live 0.2; velocity 1; angle 0 }"
    " emitter Point placer { enabled false; time_to_live 1; velocity 0; angle 0 }"
    " observer OnTime { on_time greater_than 0.1;"
    " handler DoPlacementParticle { force_emitter placer; inherit_time_to_live true } } } }";
// A particle life shorter than the frame, given by the placing emitter.
const std::string kPlacedShorterThanAFrame =
    "system s { technique t { visual_particle_quota 3;"
    " emitter Point main { emission_rate 10; time_to_live 0.2; velocity 1; angle 0 }"
    " emitter Point placer { enabled false; time_to_live 0.01; velocity 0; angle 0 }"
    " observer OnExpire { handler DoPlacementParticle { force_emitter placer } } } }";
// One carrier moving 3 along x in 0.6 s; its kept-local sparks barely move
// on their own and live on long after it.
const std::string kOneCarrier =
    "system s { technique t { visual_particle_quota 200; emitted_emitter_quota 1;"
    " emitter Point { emission_rate 1; force_emission true; time_to_live 0.6; velocity 3; angle 0;"
    " direction 1 0 0; emits emitter_particle K }"
    " emitter Point K { keep_local true; emission_rate 20; time_to_live 3; velocity 0.0001; angle 0;"
    " direction 1 0 0 } } }";
// A carrier a second on the same path, with one pooled copy of K: every
// carrier takes the copy whose earlier sparks still live.
const std::string kCarrierEverySecond =
    "system s { technique t { visual_particle_quota 200; emitted_emitter_quota 1;"
    " emitter Point { emission_rate 1; time_to_live 0.6; velocity 3; angle 0;"
    " direction 1 0 0; emits emitter_particle K }"
    " emitter Point K { keep_local true; emission_rate 20; time_to_live 3; velocity 0.0001; angle 0;"
    " direction 1 0 0 } } }";

template <typename W, typename... Args>
std::function<std::unique_ptr<Watch>()> watching(Args... args) {
    return [=] { return std::unique_ptr<Watch>(new W(args...)); };
}

TEST_F(EmittedLivesTest, PlacedParticlesLiveNoLongerThanTheLifeTheyInherit) {
    const LifeCase cases[] = {
        {"placed_on_expiry", kPlacedOnExpiry, 200, -1, watching<LivesWithinTheirTime>(20)},
        {"placed_on_expiry_after_restart", kPlacedOnExpiry, 200, 60, watching<LivesWithinTheirTime>(80)},
        {"placed_when_old", kPlacedWhenOld, 200, -1, watching<PlacesWhileThereIsLife>(20)},
        {"placed_shorter_than_a_frame", kPlacedShorterThanAFrame, 200, -1, watching<LivesWithinTheirTime>(20)},
    };
    for (const LifeCase& row : cases) EXPECT_EQ(runCase(row), "") << row.name;
}

TEST_F(EmittedLivesTest, KeptLocalSparksFollowOnlyTheCarrierOfTheirLife) {
    const LifeCase cases[] = {
        {"sparks_after_their_carrier", kOneCarrier, 60, -1, watching<SparksStayWithTheirCarrier>(1.8f)},
        {"sparks_of_an_earlier_life", kCarrierEverySecond, 100, -1, watching<SparksStayWithTheirCarrier>(1.8f)},
        {"sparks_after_restart", kCarrierEverySecond, 100, 30, watching<SparksStayWithTheirCarrier>(1.8f)},
    };
    for (const LifeCase& row : cases) EXPECT_EQ(runCase(row), "") << row.name;
}

}  // namespace
}  // namespace tessel::test
