// Particles whose life a handler ends in a walk stay listed until the walk
// ends and are then retired. A stop, a clear or a restart made in the middle
// of such a walk, by a handler or by a listener, must leave every pool
// sound: each particle in exactly one of its lists, the lists' counts true,
// nothing held or listed expired once the frame is over, and no life
// expired twice. Run for each pool kind, beside the walk no one disturbs.
// A second walk of the technique, or a copy of another technique's
// attributes onto it, asked for in the middle of its walk (by its own
// handler or listener, or by one inside a copy it carries) is refused with
// a log line, and the frames go on exactly as if nothing had been asked.
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "tessel/core/log.h"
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

enum class Action { None, Stop, Clear, Restart, Update, ForceUpdate, Updator, RestartAndUpdates, CopyAttributes };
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

// One carried copy of technique u at a time, living 2 s; the copy's lives
// end at an age as t's do in the scripts above, and its parts act on t.
std::string carriedScript() {
    return std::string("system s { technique t { emitted_technique_quota 1;"
                       " emitter Point { emission_rate 100; time_to_live 2; velocity 1; angle 0;"
                       " emits technique_particle u } }"
                       " technique u { visual_particle_quota 40;"
                       " emitter Point { emission_rate 100; time_to_live 2; velocity 1; angle 0 }") +
           kEndsAtAnAge + " } }";
}

// The copies of techniques t's particles carry, living or waiting.
std::vector<PSParticleSystem3D*> carriedCopies(PSParticleSystem3D* technique) {
    std::vector<PSParticleSystem3D*> copies;
    for (auto& entry : technique->getEmittedTechniquePool()) {
        for (const auto* list : {&entry.second.getActiveDataList(), &entry.second.getUnActiveDataList()}) {
            for (Particle3D* particle : *list) {
                if (auto* copy = static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->entity)) {
                    copies.push_back(copy);
                }
            }
        }
    }
    return copies;
}

// Does the row's action on the kth life of its kind ended in the acting
// frame, once.
class Actor {
public:
    Actor(PSParticleSystem3D* system, PSParticleSystem3D* technique, Action action, uint32_t kind,
          bool inCarriedCopy = false)
        : _system(system), _technique(technique), _action(action), _kind(kind), _inCarriedCopy(inCarriedCopy) {}
    void lifeEnded(const PSParticle3D* particle) {
        if (_done || _frame != kActAt || particle->particleType != _kind || ++_endedInFrame < kActOnLife) return;
        _done = true;
        _heldWhenActing = heldOfKind();
        switch (_action) {
            case Action::None: break;
            case Action::Stop: _system->stopParticleSystem(); break;
            case Action::Clear: _technique->forceStopParticleSystem(); break;
            case Action::Restart: _system->startParticleSystem(); break;
            case Action::Update: _technique->update(kStep); break;
            case Action::ForceUpdate: _technique->forceUpdate(kStep); break;
            case Action::Updator: _technique->updator(kStep); break;
            case Action::RestartAndUpdates:
                _system->startParticleSystem();
                for (int i = 0; i < 5; ++i) _technique->update(kStep);
                break;
            case Action::CopyAttributes: _source->copyAttributesTo(_technique); break;
        }
    }
    // What CopyAttributes copies onto the technique: a technique with no parts.
    void setSource(PSParticleSystem3D* source) { _source = source; }
    void setFrame(int frame) { _frame = frame; }
    bool done() const { return _done; }
    // How many of the pool kind were held when the action came.
    std::size_t heldWhenActing() const { return _heldWhenActing; }

private:
    std::size_t heldOfKind() const {
        if (_inCarriedCopy) {
            std::size_t held = 0;
            for (PSParticleSystem3D* copy : carriedCopies(_technique)) held += copy->getParticlePool().heldCount();
            return held;
        }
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
    bool _inCarriedCopy;
    PSParticleSystem3D* _source = nullptr;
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
    // The trigger is hooked to the copies t carries, not to t.
    bool inCarriedCopy = false;
};

// The log lines that refuse something asked for in a walk.
int& refusals() {
    static int count = 0;
    return count;
}

// The live particles of a technique and of the copies it carries, in hex floats.
void describeLive(PSParticleSystem3D* technique, std::ostringstream& out) {
    const auto describePool = [&out](const ParticlePool& pool) {
        out << "[";
        for (const Particle3D* base : pool.getActiveDataList()) {
            const auto* particle = static_cast<const PSParticle3D*>(base);
            out << std::hexfloat << particle->position.x << "," << particle->position.y << ","
                << particle->position.z << "," << particle->timeToLive << ";";
        }
        out << "]";
    };
    describePool(technique->getParticlePool());
    for (auto& entry : technique->getEmittedEmitterPool()) describePool(entry.second);
    for (auto& entry : technique->getEmittedTechniquePool()) {
        describePool(entry.second);
        for (const Particle3D* carrier : entry.second.getActiveDataList()) {
            describeLive(static_cast<PSParticleSystem3D*>(static_cast<const PSParticle3D*>(carrier)->entity), out);
        }
    }
}

class HeldLivesTest : public SteppedScriptTest {
protected:
    void TearDown() override {
        setLogForwarder(nullptr);
        SteppedScriptTest::TearDown();
    }

    // "" or the first fault found, with its frame. `live` gets what is alive
    // after the last frame.
    std::string run(const Row& row, std::string* live = nullptr) {
        PSParticleSystem3D* technique = nullptr;
        PSParticleSystem3D* system = loadSeeded(row.name, row.script, &technique);
        if (!system || !technique) return "the script did not load";
        // After the load: the director's console takes the log when it is made.
        setLogForwarder([](const char* line) {
            if (std::string(line).find("refused") != std::string::npos) ++refusals();
        });
        Actor actor(system, technique, row.action, row.kind, row.inCarriedCopy);
        actor.setSource(PSParticleSystem3D::create());
        ExpiryListener listener(row.trigger == Trigger::Listener ? &actor : nullptr);
        technique->addListener(&listener);
        ActingHandler* handler = ActingHandler::create(&actor);
        if (row.trigger == Trigger::Handler && !row.inCarriedCopy) {
            PSObserver* observer = technique->getObservers().at(0);
            observer->addEventHandler(handler);
        }
        std::set<PSParticleSystem3D*> hooked;
        std::map<const ParticlePool*, std::set<const Particle3D*>> everHad;
        system->startParticleSystem();
        std::string fault;
        for (int frame = 0; frame < kFrames && fault.empty(); ++frame) {
            actor.setFrame(frame);
            system->update(kStep);
            technique->update(kStep);
            fault += poolFault(technique->getParticlePool(), everHad[&technique->getParticlePool()]);
            for (auto* pools : {&technique->getEmittedEmitterPool(), &technique->getEmittedTechniquePool()}) {
                for (auto& entry : *pools) fault += poolFault(entry.second, everHad[&entry.second]);
            }
            if (row.inCarriedCopy) {
                // A copy is made when its first carrier is emitted; its parts are hooked up then.
                for (PSParticleSystem3D* copy : carriedCopies(technique)) {
                    if (hooked.insert(copy).second) {
                        copy->addListener(&listener);
                        if (row.trigger == Trigger::Handler) copy->getObservers().at(0)->addEventHandler(handler);
                    }
                    fault += poolFault(copy->getParticlePool(), everHad[&copy->getParticlePool()]);
                }
            }
            if (frame == kActAt &&
                (row.action == Action::Clear || row.action == Action::Restart ||
                 row.action == Action::RestartAndUpdates) &&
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
        if (live) {
            std::ostringstream out;
            describeLive(technique, out);
            *live = out.str();
        }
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

TEST_F(HeldLivesTest, AWalkOrACopyOntoTheTechniqueAskedForInItsWalkIsRefusedAndTheFramesGoOnAsIfNotAsked) {
    const struct {
        const char* name;
        std::string script;
        uint32_t kind;
        bool inCarriedCopy;
    } kinds[] = {
        {"visual", visualScript(), PSParticle3D::PT_VISUAL, false},
        {"emitter", emitterScript(), PSParticle3D::PT_EMITTER, false},
        {"technique", techniqueScript(), PSParticle3D::PT_TECHNIQUE, false},
        {"carried", carriedScript(), PSParticle3D::PT_VISUAL, true},
    };
    // Each action with the row it must match particle for particle, and the
    // refusals it must log.
    const struct {
        const char* name;
        Action action;
        Action asIf;
        int refused;
    } actions[] = {
        {"update", Action::Update, Action::None, 1},
        {"forceUpdate", Action::ForceUpdate, Action::None, 1},
        {"updator", Action::Updator, Action::None, 1},
        {"restart_and_updates", Action::RestartAndUpdates, Action::Restart, 5},
        {"copyAttributes", Action::CopyAttributes, Action::None, 1},
    };
    for (const auto& kind : kinds) {
        for (Trigger trigger : {Trigger::Handler, Trigger::Listener}) {
            const std::string prefix =
                std::string(kind.name) + "_" + (trigger == Trigger::Handler ? "handler" : "listener") + "_";
            std::map<Action, std::string> expectedLive;
            for (Action asIf : {Action::None, Action::Restart}) {
                const std::string name = prefix + (asIf == Action::None ? "none" : "restart");
                const Row row{name.c_str(), kind.script, kind.kind, trigger, asIf, kind.inCarriedCopy};
                EXPECT_EQ(run(row, &expectedLive[asIf]), "") << name;
            }
            for (const auto& action : actions) {
                const std::string name = prefix + action.name;
                const Row row{name.c_str(), kind.script, kind.kind, trigger, action.action, kind.inCarriedCopy};
                refusals() = 0;
                std::string live;
                EXPECT_EQ(run(row, &live), "") << name;
                EXPECT_EQ(refusals(), action.refused) << name;
                EXPECT_EQ(live, expectedLive[action.asIf]) << name << ": the frames differ from the undisturbed row's";
            }
        }
    }
}

}  // namespace
}  // namespace tessel::test
