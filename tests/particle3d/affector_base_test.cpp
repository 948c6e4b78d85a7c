/*
 * Exercises the affector base behaviour through NudgeAffector, whose firsts and affected counters
 * record runs of the first-particle hook and affected particles. The tests cover the defaults, the
 * exclusion list, the time-fraction weight, the derived position, what copyAttributesTo carries
 * over, and a disabled affector inside a technique's update.
 */
#include <cmath>

#include "ps_test_support.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"

namespace tessel {
namespace test {
namespace {

using AffectorBaseTest = ParticleTest;

TEST_F(AffectorBaseTest, DefaultsExclusionsAndTheManagersNames) {
    NudgeAffector* affector = NudgeAffector::create();
    EXPECT_TRUE(affector->isEnabled());
    EXPECT_EQ(affector->getPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(affector->getAffectorScale(), Vec3(1, 1, 1));
    EXPECT_EQ(affector->getAffectSpecialisation(), 0u);
    EXPECT_EQ(affector->getMass(), 1.0f);
    EXPECT_TRUE(affector->getName().empty());
    EXPECT_TRUE(affector->getAffectorType().empty());
    EXPECT_TRUE(affector->getEmittersToExclude().empty());

    // Exclusion names are stored once each and compared case-sensitively, so the repeated "a" is
    // dropped while "A" is kept, in insertion order.
    affector->addEmitterToExclude("a");
    affector->addEmitterToExclude("a");
    affector->addEmitterToExclude("A");
    EXPECT_EQ(affector->getEmittersToExclude(), (std::vector<std::string>{"a", "A"}));

    // None of these names, the empty string included, is registered with the manager, so each
    // create returns null.
    for (const char* name : {"vortex", "Dummy01", "Dummy02", "", "Unknown"}) {
        EXPECT_EQ(PSAffectorManager::getInstance()->createAffector(name), nullptr) << name;
    }
}

TEST_F(AffectorBaseTest, SpecialisationWeightsByTheTimeFraction) {
    struct Case {
        uint32_t specialisation;
        float fraction, factor;
    };
    // Specialisation 0 and the unknown 7 give 1; 1 gives the time fraction (0.25 gives 0.25); 2
    // gives one minus it (0 gives 1, 1 gives 0).
    const Case cases[] = {{0, 0.3f, 1}, {1, 0, 0}, {1, 1, 1}, {2, 0, 1}, {2, 1, 0}, {1, 0.25f, 0.25f}, {7, 0.5f, 1}};
    NudgeAffector* affector = NudgeAffector::create();
    for (const Case& c : cases) {
        affector->setAffectSpecialisation(c.specialisation);
        PSParticle3D particle;
        particle.timeFraction = c.fraction;
        EXPECT_EQ(affector->calculateAffectSpecialisationFactor(&particle), c.factor) << c.specialisation;
        // A null particle has no time fraction, so the factor is 1 whatever the specialisation.
        EXPECT_EQ(affector->calculateAffectSpecialisationFactor(nullptr), 1.0f);
    }
}

// Outside a technique the derived position is the plain position, ignoring the rescale. Inside
// one, (1,0,0) is scaled by 2 to (2,0,0), turned a quarter about z to (0,2,0) and offset by the
// technique's (10,0,0), giving (10,2,0).
TEST_F(AffectorBaseTest, TheDerivedPositionFollowsTheTechnique) {
    NudgeAffector* affector = NudgeAffector::create();
    affector->setPosition(Vec3(1, 0, 0));
    affector->notifyRescaled(Vec3(2, 2, 2));
    EXPECT_EQ(affector->getDerivedPosition(), Vec3(1, 0, 0));
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setPosition3D(Vec3(10, 0, 0));
    technique->setRotationQuat(Quaternion(Vec3(0, 0, 1), static_cast<float>(M_PI / 2)));
    technique->addAffector(affector);
    const Vec3 derived = affector->getDerivedPosition();
    EXPECT_NEAR(derived.x, 10.0f, 1e-5f);
    EXPECT_NEAR(derived.y, 2.0f, 1e-5f);
    EXPECT_NEAR(derived.z, 0.0f, 1e-5f);
}

TEST_F(AffectorBaseTest, ExcludedParticlesAreSkippedButTheFirstParticleHookRuns) {
    PSPointEmitter* excluded = straightEmitter(1, 1);
    excluded->setName("a");
    NudgeAffector* affector = NudgeAffector::create();
    affector->addEmitterToExclude("a");
    PSParticle3D mine, orphan;
    mine.parentEmitter = excluded;
    // The particle's emitter is named "a", so the particle is skipped, yet the first-particle flag
    // still runs the hook.
    affector->processParticle(&mine, 0.1f, true);
    EXPECT_EQ(affector->firsts, 1);
    EXPECT_EQ(affector->affected, 0);
    affector->processParticle(&orphan, 0.1f, false);  // no parent emitter: never excluded
    EXPECT_EQ(affector->affected, 1);
    // Exclusion is checked against the emitter's current name at processing time, so after the
    // rename the particle is affected again.
    excluded->setName("b");
    affector->processParticle(&mine, 0.1f, false);
    EXPECT_EQ(affector->affected, 2);
}

TEST_F(AffectorBaseTest, ACopyKeepsItsOwnMass) {
    NudgeAffector* source = NudgeAffector::create();
    source->setName("n");
    source->setAffectorType("Nudge");
    source->setMass(5);
    source->setEnabled(false);
    source->setAffectSpecialisation(2);
    source->addEmitterToExclude("x");
    source->notifyRescaled(Vec3(3, 3, 3));
    NudgeAffector* copy = NudgeAffector::create();
    // Everything set on the source comes across except the mass, which stays at the new affector's
    // default of 1.
    source->copyAttributesTo(copy);
    EXPECT_EQ(copy->getMass(), 1.0f);
    EXPECT_EQ(copy->getName(), "n");
    EXPECT_EQ(copy->getAffectorType(), "Nudge");
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->getAffectSpecialisation(), 2u);
    EXPECT_EQ(copy->getEmittersToExclude(), std::vector<std::string>{"x"});
    EXPECT_EQ(copy->getAffectorScale(), Vec3(3, 3, 3));
}

TEST_F(AffectorBaseTest, ADisabledAffectorSitsOutTheFrame) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->addEmitter(straightEmitter(10, 5));
    NudgeAffector* on = NudgeAffector::create();
    NudgeAffector* off = NudgeAffector::create();
    off->setEnabled(false);
    technique->addAffector(on);
    technique->addAffector(off);
    technique->startParticleSystem();
    technique->update(0.5f);
    technique->update(0.5f);
    // The two updates affect 5 and then 10 particles, firsts counts one per update, and the
    // disabled affector is not run at all.
    EXPECT_EQ(on->affected, 5 + 10);
    EXPECT_EQ(on->firsts, 2);
    EXPECT_EQ(off->affected, 0);
}

}  // namespace
}  // namespace test
}  // namespace tessel
