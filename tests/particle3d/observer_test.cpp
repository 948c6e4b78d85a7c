/*
 * Tests the runtime's observer kinds. Each observer is made by name through the observer manager
 * and given a counting handler whose recorded particles show when it fired. Most tests put the
 * observer in a started technique fed by a straight emitter, then check which updates record
 * particles. The condition tests call observe directly on one particle. The last tests cover the
 * enabled state restored by a start, attribute copies that rebuild their handlers, and technique
 * clones.
 */
#include "ps_test_support.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_manager.h"
#include "tessel/particle3d/runtime/observers/ps_observer_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_observer_manager.h"

namespace tessel {
namespace test {
namespace {

using ObserverTest = ParticleTest;

// Returns null when the manager makes nothing or a different kind; otherwise attaches a fresh
// counting handler, handed back through handler when one is asked for.
template <class Kind>
Kind* observerOf(const char* type, CountingHandler** handler = nullptr) {
    auto* observer = dynamic_cast<Kind*>(PSObserverManager::getInstance()->createObserver(type));
    // Returns before any handler is made, so *handler is left untouched for a failed cast.
    if (!observer) return nullptr;
    observer->setObserverType(type);
    CountingHandler* counting = CountingHandler::create();
    observer->addEventHandler(counting);
    if (handler) *handler = counting;
    return observer;
}

// A technique emitting `rate` particles per second that live `ttl` seconds,
// watched by the observer.
PSParticleSystem3D* watched(PSObserver* observer, float rate, float ttl, bool force = false) {
    // The technique is already started when returned, so callers need only call update; a rate of
    // 0 gives a technique that never emits.
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->addEmitter(straightEmitter(rate, ttl, 10, force));
    technique->addObserver(observer);
    technique->startParticleSystem();
    return technique;
}

// At one particle per second, each update of 1 s emits one particle, so update i emits particle i.
// With threshold 5, less-than fires on 1 to 4, equals only on 5 and greater-than on 6 to 8.
TEST_F(ObserverTest, OnCountComparesTheEmittedCountWithItsThreshold) {
    struct Case {
        int32_t op;
        std::vector<int> firing;  // which of the first eight emitted particles fire (1-based)
    };
    const Case cases[] = {{PSObserver::CO_LESS_THAN, {1, 2, 3, 4}},
                          {PSObserver::CO_EQUALS, {5}},
                          {PSObserver::CO_GREATER_THAN, {6, 7, 8}}};
    for (const Case& c : cases) {
        // Round 1 runs 3 s and restarts first; the same firing list must come out, so the restart
        // resets the count.
        for (int round = 0; round < 2; ++round) {  // a restart counts from 1 again
            CountingHandler* handler = nullptr;
            auto* observer = observerOf<PSOnCountObserver>("OnCount", &handler);
            observer->setThreshold(5);
            observer->setCompare(c.op);
            PSParticleSystem3D* technique = watched(observer, 1, 100);
            if (round == 1) {
                technique->update(3.0f);
                technique->startParticleSystem();
                // Drops what fired during the 3 s before the restart, so only post-restart frames
                // are judged.
                handler->particles.clear();
            }
            std::vector<int> firing;
            for (int i = 1; i <= 8; ++i) {
                technique->update(1.0f);
                // Records the frame once whether one particle or several fired in it.
                if (!handler->particles.empty()) firing.push_back(i);
                handler->particles.clear();
            }
            EXPECT_EQ(firing, c.firing) << c.op << " round " << round;
        }
    }
}

// Four particles per second with 0.25 s updates gives one particle per frame. With a 0.5 s
// interval the observer fires on every other frame, 0.5 s apart, and each firing records that
// frame's one particle.
TEST_F(ObserverTest, IntervalsCarryTheirRemainder) {
    CountingHandler* handler = nullptr;
    auto* observer = observerOf<PSOnEmissionObserver>("OnEmission", &handler);
    observer->setObserveInterval(0.5f);
    PSParticleSystem3D* technique = watched(observer, 4, 100);
    std::vector<std::size_t> perFrame;
    for (int i = 0; i < 6; ++i) {
        technique->update(0.25f);
        perFrame.push_back(handler->particles.size());
        handler->particles.clear();
    }
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{1, 0, 1, 0, 1, 0}));
}

// At 10 per second, each 0.5 s update emits five particles. Observing until the event, the
// observer records one particle over two updates and then stops; a restart lets it fire once more.
TEST_F(ObserverTest, ObserveUntilEventAndTheTypeFilter) {
    CountingHandler* handler = nullptr;
    auto* once = observerOf<PSOnEmissionObserver>("OnEmission", &handler);
    once->setObserveUntilEvent(true);
    PSParticleSystem3D* technique = watched(once, 10, 100);
    technique->update(0.5f);
    technique->update(0.5f);
    EXPECT_EQ(handler->particles.size(), 1u);
    technique->startParticleSystem();
    technique->update(0.5f);
    EXPECT_EQ(handler->particles.size(), 2u);

    CountingHandler* filtered = nullptr;
    auto* emitters = observerOf<PSOnEmissionObserver>("OnEmission", &filtered);
    // This technique's emitter makes only visual particles, so an observer restricted to emitter
    // particles records nothing.
    emitters->setParticleTypeToObserve(PSParticle3D::PT_EMITTER);
    PSParticleSystem3D* visual = watched(emitters, 10, 100);
    visual->update(0.5f);
    EXPECT_TRUE(filtered->particles.empty());
}

// Rate 0 means no particle ever exists, so the one recorded entry comes from the time since start.
// At 2 s, before the third update, the threshold 2 does not yet fire it; at 3 s, before the
// fourth, it does.
TEST_F(ObserverTest, OnTimeSinceStartFiresWithoutParticles) {
    CountingHandler* handler = nullptr;
    auto* observer = observerOf<PSOnTimeObserver>("OnTime", &handler);
    observer->setSinceStartSystem(true);
    observer->setThreshold(2);
    PSParticleSystem3D* technique = watched(observer, 0, 100);
    std::vector<std::size_t> perFrame;
    for (int i = 0; i < 4; ++i) {
        technique->update(1.0f);
        perFrame.push_back(handler->particles.size());
        handler->particles.clear();
    }
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{0, 0, 0, 1}));  // 3 s have passed before the fourth

    // A particle's age is 0 in its emission frame, then positive.
    CountingHandler* aged = nullptr;
    // Default OnTime settings, with forced emission of one particle in the first update.
    PSParticleSystem3D* ages = watched(observerOf<PSOnTimeObserver>("OnTime", &aged), 1, 100, true);
    ages->update(0.5f);
    EXPECT_TRUE(aged->particles.empty());
    ages->update(0.5f);
    EXPECT_EQ(aged->particles.size(), 1u);
}

// originalVelocity is 1, so the direction's length is the speed compared with the threshold 10.
TEST_F(ObserverTest, ConditionsOnOneParticle) {
    PSParticle3D particle;
    particle.originalVelocity = 1;
    struct VelocityCase {
        float speed;
        int32_t op;
        bool fires;
    };
    // CO_EQUALS accepts 9.95 and 10.05 but not 10.2, so equality allows a tolerance below 0.2.
    for (const VelocityCase& c : {VelocityCase{10.05f, PSObserver::CO_EQUALS, true},
                                  VelocityCase{10.2f, PSObserver::CO_EQUALS, false},
                                  VelocityCase{9.95f, PSObserver::CO_EQUALS, true},
                                  VelocityCase{9.0f, PSObserver::CO_LESS_THAN, true},
                                  VelocityCase{11.0f, PSObserver::CO_GREATER_THAN, true},
                                  VelocityCase{11.0f, PSObserver::CO_LESS_THAN, false}}) {
        auto* velocity = observerOf<PSOnVelocityObserver>("OnVelocity");
        velocity->setThreshold(10);
        velocity->setCompare(c.op);
        particle.direction = Vec3(c.speed, 0, 0);
        EXPECT_EQ(velocity->observe(&particle, 0.1f), c.fires) << c.speed << " " << c.op;
    }

    auto* position = observerOf<PSOnPositionObserver>("OnPosition");
    position->setPositionXThreshold(2);
    position->setComparePositionX(PSObserver::CO_EQUALS);
    // Rescaling by 3 on x turns the x threshold 2 into 6: 6 matches and 6.0001 does not, so
    // position equality allows less than 1e-4.
    position->notifyRescaled(Vec3(3, 1, 1));
    particle.position = Vec3(6, 0, 0);
    EXPECT_TRUE(position->observe(&particle, 0));
    particle.position = Vec3(6.0001f, 0, 0);
    EXPECT_FALSE(position->observe(&particle, 0));
    // x is now 0, not the 6 the x condition wants, yet the observer fires, so one holding axis is
    // enough.
    position->setPositionYThreshold(-1);  // y less than -1 (the default operator)
    particle.position = Vec3(0, -2, 0);
    EXPECT_TRUE(position->observe(&particle, 0));

    auto* flags = observerOf<PSOnEventFlagObserver>("OnEventFlag");
    particle.eventFlags = PSParticle3D::PEF_COLLIDED;
    // No flag has been set to watch yet, so a collided particle does not fire it.
    EXPECT_FALSE(flags->observe(&particle, 0));
    flags->setEventFlag(PSParticle3D::PEF_COLLIDED | PSParticle3D::PEF_EXPIRED);
    // The mask shares the collided bit with the particle, and that suffices.
    EXPECT_TRUE(flags->observe(&particle, 0));
    EXPECT_TRUE(observerOf<PSOnCollisionObserver>("OnCollision")->observe(&particle, 0));
    EXPECT_FALSE(observerOf<PSOnExpireObserver>("OnExpire")->observe(&particle, 0));
    // A null particle gives false instead of firing.
    EXPECT_FALSE(observerOf<PSOnCollisionObserver>("OnCollision")->observe(nullptr, 0));
}

// One forced particle living 0.5 s, with four 0.4 s updates: it expires in the second update and
// the technique empties. Clear fires once with a null particle.
TEST_F(ObserverTest, OnClearAndOnQuotaWatchTheWholeTechnique) {
    CountingHandler* cleared = nullptr;
    PSParticleSystem3D* technique = watched(observerOf<PSOnClearObserver>("OnClear", &cleared), 1, 0.5f, true);
    for (int i = 0; i < 4; ++i) technique->update(0.4f);
    ASSERT_EQ(cleared->particles.size(), 1u);
    EXPECT_EQ(cleared->particles[0], nullptr);
    CountingHandler* never = nullptr;
    // A technique that never had a particle never fires OnClear, though it stays empty.
    PSParticleSystem3D* empty = watched(observerOf<PSOnClearObserver>("OnClear", &never), 0, 1);
    for (int i = 0; i < 4; ++i) empty->update(0.4f);
    EXPECT_TRUE(never->particles.empty());

    CountingHandler* full = nullptr;
    auto* quota = observerOf<PSOnQuotaObserver>("OnQuota", &full);
    quota->setParticleTypeToObserve(PSParticle3D::PT_VISUAL);
    // Four per second in 0.5 s updates adds two visual particles per frame against a quota of 3.
    PSParticleSystem3D* filling = watched(quota, 4, 100);
    filling->setParticleQuota(3);
    filling->update(0.5f);  // 2 alive
    filling->update(0.5f);  // 3 alive: reached at the end of this frame
    EXPECT_TRUE(full->particles.empty());
    filling->update(0.5f);
    // Fires in the frame after the quota is reached, once for each of the 3 live particles.
    EXPECT_EQ(full->particles.size(), 3u);
}

// The first setEnabled call fixes what notifyStart restores: false here, although true was set
// last. An observer never set is restored to enabled.
TEST_F(ObserverTest, TheFirstEnabledStateIsWhatEveryStartRestores) {
    auto* observer = observerOf<PSOnEmissionObserver>("OnEmission");
    observer->setEnabled(false);
    observer->setEnabled(true);
    observer->notifyStart();
    EXPECT_FALSE(observer->isEnabled());
    auto* fresh = observerOf<PSOnEmissionObserver>("OnEmission");
    fresh->notifyStart();
    EXPECT_TRUE(fresh->isEnabled());
}

TEST_F(ObserverTest, CopiesRecreateTheirHandlersAndCanBeCopiedAgain) {
    // Names are matched exactly: wrong case, an empty name and a trailing space all fail, for
    // observers and for handlers.
    for (const char* name : {"oncount", "", "OnCount "}) {
        EXPECT_EQ(PSObserverManager::getInstance()->createObserver(name), nullptr) << name;
        EXPECT_EQ(PSEventHandlerManager::getInstance()->createEventHandler(name), nullptr) << name;
    }
    EXPECT_NE(PSObserverManager::getInstance()->getTranslator("OnCount"), nullptr);
    EXPECT_EQ(PSObserverManager::getInstance()->getTranslator("oncount"), nullptr);
    auto* source = dynamic_cast<PSOnCountObserver*>(PSObserverManager::getInstance()->createObserver("OnCount"));
    source->setObserverType("OnCount");
    source->setName("counter");
    source->setThreshold(9);
    source->setObserveInterval(0.2f);
    auto* scale = PSDoScaleEventHandler::create();
    scale->setEventHandlerType("DoScale");
    scale->setName("s");
    source->addEventHandler(scale);

    PSObserver* previous = source;
    // Copies from the previous copy, so the second generation shows that a copy can itself be
    // copied.
    for (int generation = 0; generation < 2; ++generation) {
        auto* copy = dynamic_cast<PSOnCountObserver*>(PSObserverManager::getInstance()->createObserver("OnCount"));
        previous->copyAttributesTo(copy);
        EXPECT_EQ(copy->getName(), "counter");
        EXPECT_EQ(copy->getObserverType(), "OnCount");
        // The threshold reads back unsigned, hence 9u.
        EXPECT_EQ(copy->getThreshold(), 9u);
        EXPECT_EQ(copy->getObserveInterval(), 0.2f);
        ASSERT_EQ(copy->getEventHandlers().size(), 1u) << generation;
        // A new handler of the same type and name, owned by the copy, not the source's handler.
        EXPECT_NE(copy->getEventHandlers()[0], scale);
        EXPECT_EQ(copy->getEventHandlers()[0]->getEventHandlerType(), "DoScale");
        EXPECT_EQ(copy->getEventHandlers()[0]->getName(), "s");
        EXPECT_EQ(copy->getEventHandlers()[0]->getParentObserver(), copy);
        previous = copy;
    }
}

TEST_F(ObserverTest, ACopiedTechniqueCarriesItsObservers) {
    auto* observer = observerOf<PSOnEmissionObserver>("OnEmission");
    PSParticleSystem3D* technique = watched(observer, 1, 1);
    // The clone gets its own observer, attached to the clone instead of the original.
    PSParticleSystem3D* copy = technique->clone();
    ASSERT_EQ(copy->getObservers().size(), 1u);
    EXPECT_NE(copy->getObservers()[0], observer);
    EXPECT_EQ(copy->getObservers()[0]->getParticleSystem(), copy);
    EXPECT_TRUE(copy->getObservers()[0]->getEventHandlers().empty());  // the counting handler has no type
}

}  // namespace
}  // namespace test
}  // namespace tessel
