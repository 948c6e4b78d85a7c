// Particles whose life a handler ends in a walk stay listed until the walk
// ends and are then retired. A stop, a clear or a restart made in the middle
// of such a walk, by a handler or by a listener, must leave every pool
// sound: each particle in exactly one of its lists, the lists' counts true,
// nothing held or listed expired once the frame is over, and no life
// expired twice. Run for each pool kind, beside the walk no one disturbs.
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler.h"
#include "tessel/particle3d/runtime/observers/ps_observer.h"

namespace tessel::test {
namespace {

constexpr float kStep = 0.05f;
constexpr int kFrames = 40;
constexpr int kActAt = 10;
// The action comes with the third life of the kind ended in that walk: two
// of that pool are held by then.
constexpr int kActOnLife = 3;

enum class Action { None, Stop, Clear, Restart };
enum class Trigger { Handler, Listener };

// Each script ends every life of technique t at an age of 0.2 s, about five
// of the pool under test a walk, long before the life would run out.
const char* const kEndsAtAnAge = " observer OnTime { on_time greater_than 0.2; handler DoExpire { } }";

std::string visualScript() {
    return std::string("system s { technique t { visual_particle_quota 40;"
                       " emitter Point { emission_rate 100; time_to_live 2; velocity 1; angle 0 }") +
           kEndsAtAnAge + " } }";
}

// Carried emitters, each emitting sparks into the visual pool.
std::string emitterScript() {
    return std::string("system s { technique t { visual_particle_quota 200; emitted_emitter_quota 40;"
                       " emitter Point { emission_rate 100; time_to_live 2; velocity 1; angle 0;"
                       " emits emitter_particle K }"
                       " emitter Point K { emission_rate 20; time_to_live 1; velocity 1; angle 0 }") +
           kEndsAtAnAge + " } }";
}

// Carried copies of technique u, each with particles of its own.
std::string techniqueScript() {
    return std::string("system s { technique t { emitted_technique_quota 40;"
                       " emitter Point { emission_rate 100; time_to_live 2; velocity 1; angle 0;"
                       " emits technique_particle u }") +
           kEndsAtAnAge +
           " } technique u { visual_particle_quota 10;"
           " emitter Point { emission_rate 20; time_to_live 1; velocity 1; angle 0 } } }";
}

// Does the row's action on the kth life of its kind ended in the acting
// frame, once.
class Actor {
public:
    Actor(PSParticleSystem3D* system, PSParticleSystem3D* technique, Action action, uint32_t kind)
        : _system(system), _technique(technique), _action(action), _kind(kind) {}
    void lifeEnded(const PSParticle3D* particle) {
        if (_done || _frame != kActAt || particle->particleType != _kind || ++_endedInFrame < kActOnLife) return;
        _done = true;
        _heldWhenActing = heldOfKind();
        switch (_action) {
            case Action::None: break;
            case Action::Stop: _system->stopParticleSystem(); break;
            case Action::Clear: _technique->forceStopParticleSystem(); break;
            case Action::Restart: _system->startParticleSystem(); break;
        }
    }
    void setFrame(int frame) { _frame = frame; }
    bool done() const { return _done; }
    // How many of the pool kind were held when the action came.
    std::size_t heldWhenActing() const { return _heldWhenActing; }

private:
    std::size_t heldOfKind() const {
        if (_kind == PSParticle3D::PT_VISUAL) return _technique->getParticlePool().heldCount();
        std::size_t held = 0;
        auto& pools = _kind == PSParticle3D::PT_EMITTER ? _technique->getEmittedEmitterPool()
                                                        : _technique->getEmittedTechniquePool();
        for (auto& entry : pools) held += entry.second.heldCount();
        return held;
    }

    PSParticleSystem3D* _system;
    PSParticleSystem3D* _technique;
    Action _action;
    uint32_t _kind;
    int _frame = 0;
    int _endedInFrame = 0;
    bool _done = false;
    std::size_t _heldWhenActing = 0;
};

// Runs after the observer's expiry, on the particle it has just ended (not
// on the copies of earlier expiries the observer is shown first).
class ActingHandler : public PSEventHandler {
public:
    static ActingHandler* create(Actor* actor) {
        auto* handler = new ActingHandler();
        handler->_actor = actor;
        handler->autorelease();
        return handler;
    }
    void handle(PSParticleSystem3D*, PSParticle3D* particle, float) override {
        if (!(particle->eventFlags & PSParticle3D::PEF_EXPIRED)) _actor->lifeEnded(particle);
    }

private:
    Actor* _actor = nullptr;
};

// Hears every expiry of technique t; acts too when the row says so.
class ExpiryListener : public PSListener {
public:
    explicit ExpiryListener(Actor* actor) : _actor(actor) {}
    void particleEmitted(PSParticleSystem3D*, PSParticle3D*) override {}
    void particleExpired(PSParticleSystem3D*, PSParticle3D* particle) override {
        if (!_lives.insert({particle, particle->generation}).second) ++endedTwice;
        if (_actor) _actor->lifeEnded(particle);
    }
    void techniqueGone(PSParticleSystem3D*) override {}
    int endedTwice = 0;

private:
    Actor* _actor;
    std::set<std::pair<const PSParticle3D*, uint32_t>> _lives;
};

// "" or what is wrong with the pool after a frame: every particle it ever
// had is in exactly one of its lists, each list's count is its length, and
// nothing is held or listed expired.
std::string poolFault(const ParticlePool& pool, std::set<const Particle3D*>& everHad) {
    const auto& live = pool.getActiveDataList();
    const auto& free = pool.getUnActiveDataList();
    std::string fault;
    if (static_cast<std::size_t>(std::distance(live.begin(), live.end())) != pool.activeCount() ||
        static_cast<std::size_t>(std::distance(free.begin(), free.end())) != pool.freeCount()) {
        fault += "a list's count is not its length; ";
    }
    if (pool.heldCount() != 0) fault += "particles still held; ";
    std::set<const Particle3D*> listed;
    for (const auto* list : {&live, &free}) {
        for (const Particle3D* particle : *list) {
            if (!listed.insert(particle).second) fault += "a particle listed twice; ";
        }
    }
    for (const Particle3D* particle : live) {
        if (static_cast<const PSParticle3D*>(particle)->eventFlags & PSParticle3D::PEF_EXPIRED) {
            fault += "an expired particle left listed; ";
            break;
        }
    }
    for (const Particle3D* particle : everHad) {
        if (!listed.count(particle)) fault += "a particle lost from both lists; ";
    }
    everHad.insert(listed.begin(), listed.end());
    return fault;
}

struct Row {
    const char* name;
    std::string script;
    uint32_t kind;
    Trigger trigger;
    Action action;
};

class HeldLivesTest : public SteppedScriptTest {
protected:
    // "" or the first fault found, with its frame.
    std::string run(const Row& row) {
        PSParticleSystem3D* technique = nullptr;
        PSParticleSystem3D* system = loadSeeded(row.name, row.script, &technique);
        if (!system || !technique) return "the script did not load";
        Actor actor(system, technique, row.action, row.kind);
        ExpiryListener listener(row.trigger == Trigger::Listener ? &actor : nullptr);
        technique->addListener(&listener);
        if (row.trigger == Trigger::Handler) {
            PSObserver* observer = technique->getObservers().at(0);
            observer->addEventHandler(ActingHandler::create(&actor));
        }
        std::set<const Particle3D*> everHad[3];
        system->startParticleSystem();
        std::string fault;
        for (int frame = 0; frame < kFrames && fault.empty(); ++frame) {
            actor.setFrame(frame);
            system->update(kStep);
            technique->update(kStep);
            fault += poolFault(technique->getParticlePool(), everHad[0]);
            for (auto& entry : technique->getEmittedEmitterPool()) fault += poolFault(entry.second, everHad[1]);
            for (auto& entry : technique->getEmittedTechniquePool()) fault += poolFault(entry.second, everHad[2]);
            if (frame == kActAt && (row.action == Action::Clear || row.action == Action::Restart) &&
                technique->getAliveParticleCount() != 0) {
                fault += "particles alive after the walk that emptied the pools; ";
            }
            if (!fault.empty()) fault = "frame " + std::to_string(frame) + ": " + fault;
        }
        if (fault.empty() && !actor.done()) fault = "the action never came";
        if (fault.empty() && actor.heldWhenActing() != kActOnLife - 1) {
            fault = std::to_string(actor.heldWhenActing()) + " held when the action came";
        }
        if (fault.empty() && row.action == Action::Stop && technique->getAliveParticleCount() != 0) {
            fault = "the stopped technique still has particles alive";
        }
        if (fault.empty() && row.action != Action::Stop && technique->getAliveParticleCount() == 0) {
            fault = "the technique emits no more";
        }
        if (listener.endedTwice) fault += std::to_string(listener.endedTwice) + " lives ended twice";
        technique->removeListener(&listener);
        return fault;
    }
};

TEST_F(HeldLivesTest, AStopClearOrRestartInAWalkThatEndedLivesLeavesEveryPoolSound) {
    const struct {
        const char* name;
        std::string script;
        uint32_t kind;
    } kinds[] = {
        {"visual", visualScript(), PSParticle3D::PT_VISUAL},
        {"emitter", emitterScript(), PSParticle3D::PT_EMITTER},
        {"technique", techniqueScript(), PSParticle3D::PT_TECHNIQUE},
    };
    const struct {
        const char* name;
        Action action;
    } actions[] = {{"none", Action::None}, {"stop", Action::Stop}, {"clear", Action::Clear}, {"restart", Action::Restart}};
    for (const auto& kind : kinds) {
        for (Trigger trigger : {Trigger::Handler, Trigger::Listener}) {
            for (const auto& action : actions) {
                const std::string name = std::string(kind.name) + "_" +
                                         (trigger == Trigger::Handler ? "handler" : "listener") + "_" + action.name;
                const Row row{name.c_str(), kind.script, kind.kind, trigger, action.action};
                EXPECT_EQ(run(row), "") << name;
            }
        }
    }
}

}  // namespace
}  // namespace tessel::test
