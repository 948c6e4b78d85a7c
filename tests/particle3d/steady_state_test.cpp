#include "support/allocations/allocation_counter.h"
#include "ps_test_support.h"
#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_observer_kinds.h"

namespace tessel {
namespace test {
namespace {

using SteadyStateTest = ParticleTest;

// Once the pools are filled, frames only move particles between lists:
// emission, expiry, emitted techniques and emitters, behaviours, affectors,
// observers and their handlers allocate nothing.
TEST_F(SteadyStateTest, FramesAllocateNothingOnceThePoolsAreFilled) {
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setName("main");
    technique->setParticleQuota(200);
    technique->addEmitter(straightEmitter(100, 0.5f));
    PSPointEmitter* carrier = straightEmitter(4, 0.6f);
    carrier->setEmitsType(PSEmitter::ET_TECHNIQUE);
    carrier->setEmitsName("child");
    technique->addEmitter(carrier);
    PSPointEmitter* spawner = straightEmitter(4, 0.4f);
    spawner->setEmitsType(PSEmitter::ET_EMITTER);
    spawner->setEmitsName("spawned");
    technique->addEmitter(spawner);
    PSPointEmitter* spawned = straightEmitter(20, 0.3f);
    spawned->setName("spawned");
    technique->addEmitter(spawned);
    technique->addAffector(NudgeAffector::create());
    technique->setRender(TestRender::create());
    PSSlaveBehaviour* behaviour = PSSlaveBehaviour::create();
    behaviour->setBehaviourType("Slave");
    technique->addBehaviourTemplate(behaviour);
    auto* observer = PSOnTimeObserver::create();
    observer->setThreshold(0.2f);
    observer->addEventHandler(PSDoScaleEventHandler::create());
    technique->addObserver(observer);
    // Expiries shown a walk late: each expiry places a particle that ends in
    // the walk placing it (whose expiry places the next), and particles
    // near their end have their life spent by a handler.
    PSPointEmitter* brief = straightEmitter(0, 0.01f);
    brief->setName("brief");
    brief->setEnabled(false);
    technique->addEmitter(brief);
    auto* expiry = PSOnExpireObserver::create();
    auto* placement = PSDoPlacementParticleEventHandler::create();
    placement->setForceEmitterName("brief");
    expiry->addEventHandler(placement);
    technique->addObserver(expiry);
    auto* age = PSOnTimeObserver::create();
    age->setThreshold(0.45f);
    age->addEventHandler(PSDoExpireEventHandler::create());
    technique->addObserver(age);
    PSParticleSystem3D* child = PSParticleSystem3D::create();
    child->setName("child");
    child->addEmitter(straightEmitter(30, 0.2f));
    system->addChild(technique);
    system->addChild(child);
    system->startParticleSystem();
    for (int i = 0; i < 60; ++i) technique->update(1.0f / 30);
    ASSERT_GT(technique->getAliveParticleCount(), 50u);
    ASSERT_FALSE(technique->getEmittedTechniquePool().at("child").empty());

    AllocationCounter counter;
    for (int i = 0; i < 30; ++i) technique->update(1.0f / 30);
    EXPECT_EQ(counter.count(), 0);
}

}  // namespace
}  // namespace test
}  // namespace tessel
