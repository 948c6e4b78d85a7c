/*
 * Tests the particle technique one behaviour at a time: emission up to the quota and across the
 * frame, expiry, affectors and the speed limit, and stopping through the scheduler. Further tests
 * cover pausing and restarting, emitted techniques and the guard against a technique emitting
 * itself, quota caps, listeners, a restart during which a child removes a sibling, and cloning.
 * Each test builds techniques with techniqueWith and straightEmitter, drives them with update
 * calls of fixed length, and reads the particle pool or recorded events. Two subclasses hook
 * update and startParticleSystem: one counts the scheduler's calls, the other changes the node
 * tree in the middle of a restart.
 */
#include <memory>

#include "ps_test_support.h"
#include "tessel/core/scheduler.h"
#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/ps_limits.h"

namespace tessel {
namespace test {
namespace {

using TechniqueTest = ParticleTest;

// A technique that counts the scheduler's calls.
class CountingTechnique : public PSParticleSystem3D {
public:
    // Constructs, initialises and autoreleases, so the caller needs no release of its own.
    static CountingTechnique* create() {
        auto* technique = new CountingTechnique();
        technique->init();
        technique->autorelease();
        return technique;
    }
    // The count rises before the call is forwarded, so a count that stops rising shows the
    // scheduler no longer calls update.
    void update(float delta) override {
        ++updates;
        PSParticleSystem3D::update(delta);
    }
    int updates = 0;
};

// A technique that takes a sibling out of its system when it starts.
class SiblingRemover : public PSParticleSystem3D {
public:
    static SiblingRemover* create() {
        auto* technique = new SiblingRemover();
        technique->init();
        technique->autorelease();
        return technique;
    }
    // The base start runs first. The sibling is then removed, and victim is cleared so that a
    // later start removes nothing.
    void startParticleSystem() override {
        PSParticleSystem3D::startParticleSystem();
        if (victim) victim->removeFromParent();
        victim = nullptr;
    }
    Node* victim = nullptr;
};

// One emitter and a quota; the default quota of 500 is the room left for emission when a test
// names none.
PSParticleSystem3D* techniqueWith(PSEmitter* emitter, uint32_t quota = 500) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setParticleQuota(quota);
    technique->addEmitter(emitter);
    return technique;
}

TEST_F(TechniqueTest, EmissionFillsTheQuotaAndSpreadsParticlesOverTheFrame) {
    // With a quota of 2, only two particles are placed in the first frame, and the listener must
    // have heard exactly those two, in pool order.
    PSParticleSystem3D* technique = techniqueWith(straightEmitter(5, 3, 100, true), 2);
    auto* listener = new RecordingListener();
    technique->addListener(listener);
    technique->startParticleSystem();
    technique->update(0.1f);
    std::vector<PSParticle3D*> particles = live(technique->getParticlePool());
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(technique->getAliveParticleCount(), 2u);
    EXPECT_EQ(listener->emitted, particles);
    // Advanced 0 and dt/5 along their directions, not moved again this frame.
    EXPECT_EQ(particles[0]->position, Vec3(0, 0, 0));
    // The second particle is placed a fifth of the frame along, 0.02 s: 2 units in y, which is a
    // speed of 100. The next 0.1 s frame adds 10 to each particle, giving 10 and 12.
    EXPECT_FLOAT_EQ(particles[1]->position.y, 2.0f);
    technique->update(0.1f);
    EXPECT_FLOAT_EQ(particles[0]->position.y, 10.0f);
    EXPECT_FLOAT_EQ(particles[1]->position.y, 12.0f);
    delete listener;

    // A quota of zero places no particle over five frames.
    PSParticleSystem3D* none = techniqueWith(straightEmitter(100, 3), 0);
    none->startParticleSystem();
    for (int i = 0; i < 5; ++i) none->update(0.1f);
    EXPECT_EQ(none->getAliveParticleCount(), 0u);
}

TEST_F(TechniqueTest, AParticleLivesThroughItsLastFrameAndIsShownOnceMoreExpired) {
    // Over three frames of 0.1 s, the observer records two events for the same particle, emission
    // and then expiry, after which none is alive.
    PSParticleSystem3D* technique = techniqueWith(straightEmitter(1, 0.1f, 100, true));
    RecordingObserver* observer = RecordingObserver::create();
    technique->addObserver(observer);
    technique->startParticleSystem();
    technique->update(0.1f);
    technique->update(0.1f);
    technique->update(0.1f);
    ASSERT_EQ(observer->seen.size(), 2u);
    EXPECT_EQ(observer->seen[0].eventFlags, PSParticle3D::PEF_EMITTED);
    EXPECT_TRUE(observer->seen[0].first);
    EXPECT_EQ(observer->seen[1].particle, observer->seen[0].particle);
    EXPECT_EQ(observer->seen[1].eventFlags, PSParticle3D::PEF_EXPIRED);
    EXPECT_EQ(technique->getAliveParticleCount(), 0u);
}

TEST_F(TechniqueTest, MovementAffectorsAndTheSpeedLimit) {
    PSParticleSystem3D* technique = techniqueWith(straightEmitter(1, 5, 20, true));
    technique->setMaxVelocity(10);
    NudgeAffector* affector = NudgeAffector::create();
    technique->addAffector(affector);
    TestRender* render = TestRender::create();
    technique->setRender(render);
    technique->startParticleSystem();
    technique->update(0.5f);
    PSParticle3D* particle = live(technique->getParticlePool()).at(0);
    EXPECT_EQ(particle->position, Vec3(1, 0, 0));  // the affector ran, the motion did not
    technique->update(0.5f);
    // By the second frame the direction is clamped to length 10, so 0.5 s moves the particle 5
    // units in y, while the affector has moved x by one unit in each frame, to 2.
    EXPECT_FLOAT_EQ(particle->direction.length(), 10.0f);
    EXPECT_FLOAT_EQ(particle->position.y, 5.0f);
    EXPECT_EQ(particle->position.x, 2.0f);
    EXPECT_EQ(affector->firsts, 2);
    EXPECT_EQ(render->updates, 2);

    // The technique's scale and velocity scale stretch the movement.
    technique->setScaleY(2);
    technique->setParticleSystemScaleVelocity(3);
    const float before = particle->position.y;
    technique->update(0.5f);
    // A speed of 10, a y scale of 2, a velocity scale of 3 and 0.5 s give 30 units in y for the
    // frame.
    EXPECT_FLOAT_EQ(particle->position.y - before, 10.0f * 2 * 3 * 0.5f);
}

TEST_F(TechniqueTest, StopLetsParticlesFinishThenUnschedules) {
    CountingTechnique* technique = CountingTechnique::create();
    technique->addEmitter(straightEmitter(10, 0.35f));
    // onEnter is what lets the scheduler's ticks reach the technique here; the update count
    // observes them instead of direct update calls.
    technique->onEnter();
    technique->startParticleSystem();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (int i = 0; i < 3; ++i) scheduler->update(0.1f);
    const uint32_t alive = technique->getAliveParticleCount();
    ASSERT_GT(alive, 0u);
    technique->stopParticleSystem();
    scheduler->update(0.1f);
    EXPECT_LE(technique->getAliveParticleCount(), alive);  // no new particles
    // Six more frames let the last particles expire. After that, two further ticks leave the
    // update count unchanged, which shows the technique has been unscheduled.
    for (int i = 0; i < 6; ++i) scheduler->update(0.1f);
    EXPECT_EQ(technique->getAliveParticleCount(), 0u);
    const int updates = technique->updates;
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(technique->updates, updates);
    // onExit balances the earlier onEnter before the test ends.
    technique->onExit();
}

TEST_F(TechniqueTest, PauseFreezesAndARestartRetiresEverything) {
    PSParticleSystem3D* technique = techniqueWith(straightEmitter(10, 5));
    technique->startParticleSystem();
    for (int i = 0; i < 5; ++i) technique->update(0.1f);
    const uint32_t alive = technique->getAliveParticleCount();
    ASSERT_GT(alive, 0u);
    PSParticle3D* particle = live(technique->getParticlePool()).at(0);
    const Vec3 position = particle->position;
    const float timeToLive = particle->timeToLive;
    technique->pauseParticleSystem();
    // While paused, updates change neither the alive count nor the particle's position or life.
    for (int i = 0; i < 5; ++i) technique->update(0.1f);
    EXPECT_EQ(technique->getAliveParticleCount(), alive);
    EXPECT_EQ(particle->position, position);
    EXPECT_EQ(particle->timeToLive, timeToLive);
    technique->resumeParticleSystem();
    technique->update(0.1f);
    EXPECT_NE(particle->position, position);

    // A restart retires every live particle to the pool, so at least the earlier alive count is
    // free.
    technique->startParticleSystem();
    EXPECT_EQ(technique->getAliveParticleCount(), 0u);
    EXPECT_GE(technique->getParticlePool().freeCount(), alive);
}

TEST_F(TechniqueTest, EmittedTechniquesCountTheirOwnParticles) {
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    PSParticleSystem3D* emitting = techniqueWith(straightEmitter(4, 5, 100, true));
    emitting->setName("emitting");
    PSPointEmitter* carrier = straightEmitter(2, 5, 100, true);
    carrier->setEmitsType(PSEmitter::ET_TECHNIQUE);
    carrier->setEmitsName("emitted");
    emitting->addEmitter(carrier);
    emitting->setEmittedTechniqueQuota(2);
    PSParticleSystem3D* emitted = techniqueWith(straightEmitter(3, 5, 100, true));
    emitted->setName("emitted");
    system->addChild(emitting);
    system->addChild(emitted);
    system->startParticleSystem();

    // After one update, emitting's alive count holds its own 4 particles, the 2 carriers and 3
    // particles from each of the 2 emitted copies: 4 + 2 + 6 = 12. The quota of 2 bounds the pool
    // of copies.
    emitting->update(0.1f);
    emitted->update(0.1f);  // marked for emission: its own update does nothing
    EXPECT_TRUE(emitted->isMarkedForEmission());
    EXPECT_EQ(emitted->getAliveParticleCount(), 0u);
    EXPECT_EQ(emitting->getAliveParticleCount(), 4u + 2u + 6u);
    EXPECT_EQ(emitting->getEmittedTechniquePool().at("emitted").activeCount(), 2u);
}

TEST_F(TechniqueTest, TechniquesThatEmitThemselvesAreNotEmittedAgain) {
    // The same setup runs twice, once with a naming itself and once as a ring a→b→a; in neither
    // case does a copy of a appear beneath a.
    for (bool ring : {false, true}) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        PSParticleSystem3D* a = techniqueWith(straightEmitter(1, 5, 100, true));
        a->setName("a");
        PSPointEmitter* toB = straightEmitter(1, 5, 100, true);
        toB->setEmitsType(PSEmitter::ET_TECHNIQUE);
        toB->setEmitsName(ring ? "b" : "a");
        a->addEmitter(toB);
        PSParticleSystem3D* b = techniqueWith(straightEmitter(1, 5, 100, true));
        b->setName("b");
        PSPointEmitter* toA = straightEmitter(1, 5, 100, true);
        toA->setEmitsType(PSEmitter::ET_TECHNIQUE);
        toA->setEmitsName("a");
        b->addEmitter(toA);
        system->addChild(a);
        system->addChild(b);
        system->startParticleSystem();
        a->update(0.1f);
        // A clone of b emitted, with no pool of a; a itself has none of a.
        const auto& pools = a->getEmittedTechniquePool();
        if (ring) {
            ASSERT_EQ(pools.at("b").activeCount(), 1u);
            auto* clone = static_cast<PSParticleSystem3D*>(
                static_cast<PSParticle3D*>(pools.at("b").getActiveDataList().front())->entity);
            EXPECT_EQ(clone->getEmittedTechniquePool().count("a"), 0u);
        } else {
            EXPECT_EQ(pools.count("a"), 0u);
        }
    }
}

TEST_F(TechniqueTest, QuotasAreCapped) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    // Passing the largest unsigned value clamps each quota to its cap.
    technique->setParticleQuota(4294967295u);
    technique->setEmittedEmitterQuota(4294967295u);
    technique->setEmittedTechniqueQuota(4294967295u);
    EXPECT_EQ(technique->getParticleQuota(), kMaxVisualParticleQuota);
    EXPECT_EQ(technique->getEmittedEmitterQuota(), kMaxEmittedQuota);
    EXPECT_EQ(technique->getEmittedTechniqueQuota(), kMaxEmittedQuota);
}

TEST_F(TechniqueTest, ListenersAndTechniquesUnhookFromEachOther) {
    // The listener outlives both techniques: the first block lets a technique die before its
    // listener, and the second lets a listener die before its technique.
    auto listener = std::make_unique<RecordingListener>();
    {
        PSParticleSystem3D* technique = techniqueWith(straightEmitter(1, 5, 100, true));
        technique->retain();
        technique->addListener(listener.get());
        // Adding the same listener twice keeps a single entry.
        technique->addListener(listener.get());
        EXPECT_EQ(technique->getListeners().size(), 1u);
        technique->startParticleSystem();
        technique->update(0.1f);
        EXPECT_EQ(listener->emitted.size(), 1u);
        technique->release();  // gone first: the listener hears of it and keeps nothing
        // Clearing the current autorelease pool drops the reference that create left, so after
        // release the technique is destroyed here.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(listener->gone.size(), 1u);
        EXPECT_TRUE(listener->getRegisteredTechniques().empty());
    }
    PSParticleSystem3D* technique = techniqueWith(straightEmitter(10, 5));
    auto* early = new RecordingListener();
    technique->addListener(early);
    technique->addListener(listener.get());
    delete early;  // gone first: the technique no longer calls it
    EXPECT_EQ(technique->getListeners(), std::vector<PSListener*>{listener.get()});
    technique->startParticleSystem();
    technique->update(0.5f);
    EXPECT_EQ(listener->emitted.size(), 1u + 5u);
    // removeListener also clears the technique from the listener's own record, so neither side
    // keeps a pointer to the other.
    technique->removeListener(listener.get());
    EXPECT_TRUE(listener->getRegisteredTechniques().empty());
}

// Hears one particle, then unhooks itself.
class OneShotListener : public RecordingListener {
public:
    // The unhook happens inside the emission call, so the technique's listener list changes while
    // it is being walked.
    void particleEmitted(PSParticleSystem3D* technique, PSParticle3D* particle) override {
        RecordingListener::particleEmitted(technique, particle);
        unhookFromAllTechniques();
    }
};

TEST_F(TechniqueTest, AListenerUnhookingWhileToldSkipsNoOtherListener) {
    PSParticleSystem3D* technique = techniqueWith(straightEmitter(3, 5, 100, true));
    OneShotListener first;
    RecordingListener second;
    technique->addListener(&first);
    technique->addListener(&second);
    technique->startParticleSystem();
    technique->update(0.1f);
    // first hears only the first of the three emissions, while second still hears all three: the
    // removal during the call skips no later listener.
    EXPECT_EQ(first.emitted.size(), 1u);
    EXPECT_EQ(second.emitted.size(), 3u);
    technique->removeListener(&second);
}

TEST_F(TechniqueTest, ARestartSurvivesAChildRemovingASibling) {
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    SiblingRemover* remover = SiblingRemover::create();
    PSParticleSystem3D* victim = PSParticleSystem3D::create();
    PSParticleSystem3D* last = PSParticleSystem3D::create();
    system->addChild(remover);
    system->addChild(victim);
    system->addChild(last);
    remover->victim = victim;
    // Restarting the system starts each child. The remover takes victim out during that walk, and
    // last must still be started and keep its parent.
    system->startParticleSystem();
    EXPECT_EQ(system->getChildrenCount(), 2u);
    EXPECT_EQ(last->getState(), ParticleSystem3D::State::RUNNING);
    EXPECT_EQ(last->getParentParticleSystem(), system);
}

TEST_F(TechniqueTest, AClonedSystemCopiesPartsAndSettingsButNoParticles) {
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    PSPointEmitter* emitter = straightEmitter(10, 5);
    emitter->setName("e");
    PSParticleSystem3D* technique = techniqueWith(emitter, 20);
    technique->setName("t");
    technique->setRender(TestRender::create());
    technique->setDefaultDepth(3);
    technique->setMaxVelocity(7);
    technique->setMaterialName("m");
    technique->setEmittedEmitterQuota(5);
    technique->setKeepLocal(true);
    PSSlaveBehaviour* behaviour = PSSlaveBehaviour::create();
    behaviour->setBehaviourType("Slave");
    technique->addBehaviourTemplate(behaviour);
    system->addChild(technique);
    system->startParticleSystem();
    technique->update(0.5f);
    ASSERT_GT(technique->getAliveParticleCount(), 0u);

    // The clone gets new emitters, a new render and new behaviour templates, each pointing at the
    // copy, along with the settings. It gets no particles: its pool is empty and it is not yet
    // prepared.
    PSParticleSystem3D* copy = system->clone();
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    auto* copied = dynamic_cast<PSParticleSystem3D*>(copy->getChildren().at(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getName(), "t");
    ASSERT_NE(copied->getEmitter("e"), nullptr);
    EXPECT_NE(copied->getEmitter("e"), emitter);
    EXPECT_EQ(copied->getEmitter("e")->getTechnique(), copied);
    ASSERT_NE(copied->getPSRender(), nullptr);
    EXPECT_NE(copied->getPSRender(), technique->getPSRender());
    EXPECT_EQ(copied->getPSRender()->getParticleSystem(), copied);
    EXPECT_EQ(copied->getParticleQuota(), 20u);
    EXPECT_EQ(copied->getDefaultDepth(), 3.0f);
    EXPECT_EQ(copied->getMaxVelocity(), 7.0f);
    EXPECT_EQ(copied->getMaterialName(), "m");
    EXPECT_EQ(copied->getEmittedEmitterQuota(), 5u);
    EXPECT_TRUE(copied->isKeepLocal());
    ASSERT_EQ(copied->getBehaviourTemplates().size(), 1u);
    EXPECT_EQ(copied->getBehaviourTemplates()[0]->getParticleSystem(), copied);
    EXPECT_EQ(copied->getAliveParticleCount(), 0u);
    EXPECT_EQ(copied->getParticlePool().totalCount(), 0u);
    EXPECT_FALSE(copied->isPrepared());

    // Its pools fill on its first update.
    copy->startParticleSystem();
    // On its first update the copy fills its pool with 5 particles, each carrying one behaviour
    // made from the template.
    copied->update(0.5f);
    EXPECT_EQ(copied->getParticlePool().totalCount(), 5u);
    EXPECT_EQ(copied->getAliveParticleCount(), 5u);
    EXPECT_EQ(static_cast<PSParticle3D*>(copied->getParticlePool().getActiveDataList().front())->behaviours.size(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace tessel
