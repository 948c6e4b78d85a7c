/*
 * These tests exercise the particle event handlers. Each handler is created by its type name
 * through the manager singleton and applied directly with handle(technique, particle, elapsed).
 * They check scaling, expiry and freezing of a particle, and applying a named affector. They also
 * check enabling or disabling components found in a technique or its sibling, stopping the parent
 * system, and placing particles through a sibling's named emitter. The placement tests also cover
 * what happens when either the handler or the technique it found is destroyed first.
 */
#include "ps_test_support.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_manager.h"
#include "tessel/particle3d/runtime/observers/ps_observer_kinds.h"

namespace tessel {
namespace test {
namespace {

using EventHandlerTest = ParticleTest;

template <class Kind>
Kind* handlerOf(const char* type) {
    auto* handler = dynamic_cast<Kind*>(PSEventHandlerManager::getInstance()->createEventHandler(type));
    if (handler) handler->setEventHandlerType(type);
    return handler;
}

TEST_F(EventHandlerTest, ScaleExpireAndFreezeActOnTheParticle) {
    auto* scale = handlerOf<PSDoScaleEventHandler>("DoScale");
    PSParticle3D particle;
    // The expectations fit a factor of 1 + fraction × elapsed per call: by default each 0.1 s call
    // shrinks the time to live by 0.98 (9.8, then 9.604), and with fraction 1 a 0.5 s call gives
    // 1.5, turning (2,0,-4) into (3,0,-6).
    scale->handle(nullptr, &particle, 0.1f);
    EXPECT_FLOAT_EQ(particle.timeToLive, 9.8f);
    scale->handle(nullptr, &particle, 0.1f);
    EXPECT_FLOAT_EQ(particle.timeToLive, 9.604f);
    scale->setScaleType(PSDoScaleEventHandler::ST_VELOCITY);
    scale->setScaleFraction(1);
    particle.direction = Vec3(2, 0, -4);
    scale->handle(nullptr, &particle, 0.5f);
    EXPECT_EQ(particle.direction, Vec3(3, 0, -6));
    // A null particle must be ignored; the call only has to return.
    scale->handle(nullptr, nullptr, 0.5f);

    handlerOf<PSDoExpireEventHandler>("DoExpire")->handle(nullptr, &particle, 0.1f);
    EXPECT_EQ(particle.timeToLive, 0.0f);
    handlerOf<PSDoFreezeEventHandler>("DoFreeze")->handle(nullptr, &particle, 0.1f);
    EXPECT_TRUE(particle.frozen);
    handlerOf<PSDoExpireEventHandler>("DoExpire")->handle(nullptr, nullptr, 0.1f);
    handlerOf<PSDoFreezeEventHandler>("DoFreeze")->handle(nullptr, nullptr, 0.1f);
}

TEST_F(EventHandlerTest, DoAffectorWithoutAParticleRunsOnlyThePreAndPostUpdates) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    NudgeAffector* affector = NudgeAffector::create();
    affector->setName("n");
    affector->setEnabled(false);  // applied directly, enabled or not
    technique->addAffector(affector);
    auto* handler = handlerOf<PSDoAffectorEventHandler>("DoAffector");
    handler->setAffectorName("n");
    PSParticle3D particle;
    // Without pre/post, only the named affector's per-particle work is applied (x becomes 1), and
    // its preUpdates stays 0.
    handler->handle(technique, &particle, 0.1f);
    EXPECT_EQ(particle.position.x, 1.0f);
    EXPECT_EQ(affector->preUpdates, 0);
    handler->setPrePost(true);
    // With pre/post on and no particle, the pre and post updates run once each, and `affected`
    // keeps the single count from the earlier call.
    handler->handle(technique, nullptr, 0.1f);
    EXPECT_EQ(affector->affected, 1);
    EXPECT_EQ(affector->preUpdates, 1);
    EXPECT_EQ(affector->postUpdates, 1);
    // An unknown affector name finds nothing, so the count stays at 1.
    handler->setAffectorName("missing");
    handler->handle(technique, &particle, 0.1f);
    EXPECT_EQ(affector->affected, 1);
}

TEST_F(EventHandlerTest, DoEnableComponentFindsItsComponentHereOrInASibling) {
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    PSParticleSystem3D* sibling = PSParticleSystem3D::create();
    sibling->setName("t2");
    PSEmitter* named = straightEmitter(1, 1);
    named->setName("x");
    PSEmitter* unnamed = straightEmitter(1, 1);
    PSEmitter* later = straightEmitter(1, 1);
    for (PSEmitter* emitter : {named, unnamed, later}) {
        emitter->setEnabled(false);
        technique->addEmitter(emitter);
    }
    auto* observer = PSOnEmissionObserver::create();
    observer->setName("o");
    sibling->addObserver(observer);
    NudgeAffector* affector = NudgeAffector::create();
    affector->setName("a");
    sibling->addAffector(affector);
    system->addChild(technique);
    system->addChild(sibling);
    system->startParticleSystem();
    // Each emitter is disabled again after the start, so the handler's effect alone decides the
    // checks below.
    for (PSEmitter* emitter : {named, unnamed, later}) emitter->setEnabled(false);

    auto* enable = handlerOf<PSDoEnableComponentEventHandler>("DoEnableComponent");
    // With its defaults the handler enabled only `unnamed`: the named emitter and the second
    // unnamed one stay off, so it acts on the first match only.
    enable->handle(technique, nullptr, 0.1f);
    EXPECT_FALSE(named->isEnabled());
    EXPECT_TRUE(unnamed->isEnabled());
    EXPECT_FALSE(later->isEnabled());

    struct Case {
        int32_t type;
        const char* name;
    };
    // Each case disables a component of the sibling, looked up from `technique`; the value 9
    // matches none of the named constants and must not disturb the other three results.
    for (const Case& c : {Case{PSDoEnableComponentEventHandler::CT_OBSERVER, "o"},
                          Case{PSDoEnableComponentEventHandler::CT_AFFECTOR, "a"},
                          Case{PSDoEnableComponentEventHandler::CT_TECHNIQUE, "t2"}, Case{9, "t2"}}) {
        auto* disable = handlerOf<PSDoEnableComponentEventHandler>("DoEnableComponent");
        disable->setComponentType(c.type);
        disable->setComponentName(c.name);
        disable->setEnableComponent(false);
        disable->handle(technique, nullptr, 0.1f);
    }
    EXPECT_FALSE(observer->isEnabled());
    EXPECT_FALSE(affector->isEnabled());
    EXPECT_FALSE(sibling->isEnabled());
    // A restart does not turn the observer back on.
    system->startParticleSystem();
    EXPECT_FALSE(observer->isEnabled());  // its first enabled state came from the handler
}

TEST_F(EventHandlerTest, DoStopSystemStopsTheParentSystemOnly) {
    auto* stop = handlerOf<PSDoStopSystemEventHandler>("DoStopSystem");
    PSParticleSystem3D* alone = PSParticleSystem3D::create();
    alone->startParticleSystem();
    // A technique with no parent system is left running.
    stop->handle(alone, nullptr, 0.1f);
    EXPECT_EQ(alone->getState(), ParticleSystem3D::State::RUNNING);
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    system->addChild(technique);
    system->startParticleSystem();
    // Handling on a child stops the system above it, which also stops that child.
    stop->handle(technique, nullptr, 0.1f);
    EXPECT_EQ(system->getState(), ParticleSystem3D::State::STOP);
    EXPECT_EQ(technique->getState(), ParticleSystem3D::State::STOP);
}

// The pieces one placement test needs: the started system and its two children, plus the handler
// so its found technique can be inspected.
struct Placement {
    PSParticleSystem3D* system;
    PSParticleSystem3D* source;  // its particles trigger the events
    PSParticleSystem3D* target;  // owns the emitter that places particles
    PSDoPlacementParticleEventHandler* handler;
};

// Each particle the source emits places three particles of the target's
// "placer" emitter (which emits nothing on its own) at itself.
Placement placement(bool placeEmitters = false) {
    // Both children are added before the start, so the handler can find `target` as a sibling of
    // `source` by emitter name.
    Placement p;
    p.system = PSParticleSystem3D::create();
    p.source = PSParticleSystem3D::create();
    p.source->setPosition3D(Vec3(5, 0, 0));
    PSEmitter* red = straightEmitter(2, 10);
    red->setParticleColor(Vec4(1, 0, 0, 1));
    p.source->addEmitter(red);
    auto* observer = PSOnEmissionObserver::create();
    p.handler = PSDoPlacementParticleEventHandler::create();
    p.handler->setEventHandlerType("DoPlacementParticle");
    p.handler->setForceEmitterName("placer");
    p.handler->setNumberOfParticles(3);
    p.handler->setInheritColour(true);
    observer->addEventHandler(p.handler);
    p.source->addObserver(observer);
    p.target = PSParticleSystem3D::create();
    PSEmitter* placer = straightEmitter(0, 10);
    placer->setName("placer");
    p.target->addEmitter(placer);
    if (placeEmitters) {
        placer->setEmitsType(PSEmitter::ET_EMITTER);
        placer->setEmitsName("carried");
        PSEmitter* carried = straightEmitter(0, 10);
        carried->setName("carried");
        p.target->addEmitter(carried);
    }
    p.system->addChild(p.source);
    p.system->addChild(p.target);
    p.system->startParticleSystem();
    p.target->update(0.5f);  // fills its pools
    return p;
}

TEST_F(EventHandlerTest, DoPlacementParticlePlacesThroughASiblingsEmitter) {
    Placement p = placement();
    p.target->setEnabled(false);
    p.source->update(0.5f);  // one event: the target is disabled and places nothing
    EXPECT_EQ(p.target->getAliveParticleCount(), 0u);
    // The found technique is kept even though the disabled target placed nothing.
    EXPECT_EQ(p.handler->getFoundTechnique(), p.target);
    p.target->setEnabled(true);
    p.source->update(0.5f);
    std::vector<PSParticle3D*> placed = live(p.target->getParticlePool());
    ASSERT_EQ(placed.size(), 3u);
    for (PSParticle3D* particle : placed) {
        EXPECT_EQ(particle->position, Vec3(5, 0, 0));
        EXPECT_EQ(particle->color, Vec4(1, 0, 0, 1));
    }
    // Particles of the placer outside an event keep their own attributes.
    p.target->forceEmission(p.target->getEmitter("placer"), 1);
    PSParticle3D* own = live(p.target->getParticlePool()).back();
    EXPECT_EQ(own->position, Vec3(0, 0, 0));
    EXPECT_EQ(own->color, Vec4(1, 1, 1, 1));

    // Emitter particles take the position but not the colour of a visual one.
    Placement q = placement(true);
    q.source->update(0.5f);
    // Emitted emitters live in a separate pool keyed by the carried emitter's name, not in the
    // particle pool.
    std::vector<PSParticle3D*> carriers = live(q.target->getEmittedEmitterPool().at("carried"));
    ASSERT_EQ(carriers.size(), 3u);
    EXPECT_EQ(carriers[0]->position, Vec3(5, 0, 0));
    EXPECT_EQ(carriers[0]->color, Vec4(1, 1, 1, 1));
}

TEST_F(EventHandlerTest, DoPlacementParticleAndItsTechniqueOutliveEachOther) {
    Placement p = placement();
    // The retain keeps the system alive through the pool clear below; it is released at the end.
    p.system->retain();
    p.source->update(0.5f);
    // After its first event the handler is registered as the only listener on the technique it
    // found.
    ASSERT_EQ(p.target->getListeners().size(), 1u);
    p.target->removeFromParent();  // the found technique goes
    // Draining the pool frees the removed target; the handler must then report no found technique
    // rather than keep the freed pointer.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(p.handler->getFoundTechnique(), nullptr);
    p.source->update(0.5f);  // looks again and finds nothing
    p.system->release();

    Placement q = placement();
    q.system->retain();
    // The target is retained so it outlives the source; once the handler goes it must leave no
    // listener behind, and a later emission on the target must still work.
    q.target->retain();
    q.source->update(0.5f);
    q.source->removeFromParent();  // the handler (with its observer) goes
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(q.target->getListeners().empty());
    q.target->forceEmission(q.target->getEmitter("placer"), 2);
    q.target->release();
    q.system->release();
}

}  // namespace
}  // namespace test
}  // namespace tessel
