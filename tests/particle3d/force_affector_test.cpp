/*
 * Tests five force affectors (linear, sine, gravity, jet and vortex) on lone particles, with no
 * technique around them. Each test builds an affector with create() and sets its attributes. It
 * then runs preUpdateAffector and affectParticle with one step and compares the particle's
 * direction, position or orientation against values worked out by hand. The jet and vortex tests
 * also check that copyAttributesTo carries settings to a fresh affector. The last test checks that
 * the affector manager builds each kind from its script name.
 */
#include <cmath>

#include "ps_test_support.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/runtime/affectors/ps_gravity.h"
#include "tessel/particle3d/runtime/affectors/ps_jet.h"
#include "tessel/particle3d/runtime/affectors/ps_linear_force.h"
#include "tessel/particle3d/runtime/affectors/ps_sine_force.h"
#include "tessel/particle3d/runtime/affectors/ps_vortex.h"

namespace tessel {
namespace test {
namespace {

using ForceAffectorTest = ParticleTest;

// Compares a vector against its expected value with a 1e-5 tolerance on each component, labelling
// any failure with the case name.
void expectVec(const Vec3& actual, const Vec3& expected, const char* what) {
    expectVecNear(actual, expected, 1e-5f, what);
}

TEST_F(ForceAffectorTest, TheLinearForceAddsOrAverages) {
    struct Case {
        const char* name;
        Vec3 force;
        uint32_t application, specialisation;
        float timeFraction, dt;
        Vec3 start, end;
    };
    // Worked numbers: plain add gives -10 * 0.5 = -5. Weighting by life gives -10 * 0.5 * 0.25 =
    // -1.25. Weighting by remaining life uses 1 - 0.25, so -10 * 0.5 * 0.75 = -3.75. Averaging
    // gives (4 + 2) / 2 = 3, and the dt of 7 plays no part.
    const Case cases[] = {
        {"add", {0, -10, 0}, 1, 0, 0.6f, 0.5f, {0, 0, 0}, {0, -5, 0}},
        {"add weighted by life", {0, -10, 0}, 1, 1, 0.25f, 0.5f, {0, 0, 0}, {0, -1.25f, 0}},
        {"add weighted by remaining life", {0, -10, 0}, 1, 2, 0.25f, 0.5f, {1, 0, 0}, {1, -3.75f, 0}},
        {"average ignores the step", {2, 0, 0}, 0, 1, 0.25f, 7, {4, 0, 0}, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh affector for each case, so no setting or per-frame state carries over from the
        // case before.
        PSLinearForceAffector* force = PSLinearForceAffector::create();
        force->setForceVector(c.force);
        force->setForceApplication(c.application);
        force->setAffectSpecialisation(c.specialisation);
        PSParticle3D particle;
        particle.timeFraction = c.timeFraction;
        particle.direction = c.start;
        force->preUpdateAffector(c.dt);
        force->affectParticle(&particle, c.dt);
        expectVec(particle.direction, c.end, c.name);
    }
}

TEST_F(ForceAffectorTest, TheSineForceWrapsAndDrawsItsFrequency) {
    PSSineForceAffector* sine = PSSineForceAffector::create();
    sine->setFrequencyMin(2);
    // Before any update, the frequency reads as whichever bound was set last: 2 after the minimum,
    // then 5 after the maximum.
    EXPECT_EQ(sine->getFrequency(), 2.0f);
    sine->setFrequencyMax(5);
    EXPECT_EQ(sine->getFrequency(), 5.0f);

    sine->setForceVector(Vec3(0, 10, 0));
    PSParticle3D particle;
    // The first frame starts from 361 radians and wraps to 0 at once.
    sine->preUpdateAffector(0.1f);
    sine->affectParticle(&particle, 0.1f);
    // The first push uses the angle 361 + 5 * 0.1 = 361.5, scaled by force 10 and step 0.1. Only
    // after that does the angle wrap to 0 and a new frequency get drawn in [2, 5).
    EXPECT_NEAR(particle.direction.y, 10 * 0.1 * std::sin(361.0f + 0.5f), 1e-5);
    EXPECT_EQ(sine->getAngle(), 0.0f);
    EXPECT_GE(sine->getFrequency(), 2.0f);
    EXPECT_LT(sine->getFrequency(), 5.0f);
    const float frequency = sine->getFrequency();
    particle.direction = Vec3();
    sine->preUpdateAffector(0.1f);
    sine->affectParticle(&particle, 0.1f);
    // From angle 0, one step advances the angle by the drawn frequency times 0.1, and the push
    // follows that sine.
    EXPECT_NEAR(particle.direction.y, 10 * 0.1 * std::sin(frequency * 0.1f), 1e-5);

    PSSineForceAffector* steady = PSSineForceAffector::create();
    steady->setFrequencyMax(3);
    steady->setFrequencyMin(3);
    // When the minimum equals the maximum, every draw over 40 frames of 0.25 s gives exactly 3.
    for (int frame = 0; frame < 40; ++frame) steady->preUpdateAffector(0.25f);
    EXPECT_EQ(steady->getFrequency(), 3.0f);
}

TEST_F(ForceAffectorTest, GravityPullsByMassOverDistance) {
    PSGravityAffector* gravity = PSGravityAffector::create();
    gravity->setGravity(10);
    gravity->preUpdateAffector(0.1f);
    PSParticle3D particle;
    particle.mass = 2;
    particle.position = Vec3(2, 0, 0);
    gravity->affectParticle(&particle, 0.1f);
    // With gravity 10, mass 2 and distance 2, one step of 0.1 gives a push of one unit toward the
    // affector at the origin.
    expectVec(particle.direction, Vec3(-1, 0, 0), "pulled");
    particle.position = Vec3(0, 0, 0);
    gravity->affectParticle(&particle, 0.1f);
    // A particle sitting on the affector gets no push, and no non-finite value either, so the
    // earlier direction stays as it was.
    expectVec(particle.direction, Vec3(-1, 0, 0), "on the affector");
}

TEST_F(ForceAffectorTest, TheJetSpeedsUpAlongTheHeading) {
    PSJetAffector* jet = PSJetAffector::create();
    PSParticle3D particle;
    particle.direction = Vec3(2, 0, 0);
    jet->affectParticle(&particle, 0.5f);
    // At dt 0.5 with default settings, the speed along x grows by half, from 2 to 3.
    expectVec(particle.direction, Vec3(3, 0, 0), "moving");
    particle.direction = Vec3();
    particle.originalDirection = Vec3(0, 4, 0);
    jet->affectParticle(&particle, 0.5f);
    // A resting particle takes its heading from originalDirection and gets (0, 2, 0), half of (0,
    // 4, 0).
    expectVec(particle.direction, Vec3(0, 2, 0), "resting");

    jet->setDynAcceleration(fixedValue(3));
    PSJetAffector* copy = PSJetAffector::create();
    jet->copyAttributesTo(copy);
    EXPECT_EQ(copy->getDynAcceleration()->getValue(), 3.0f);
    // The copy gets its own dynamic attribute holding the same value, not the source's pointer.
    EXPECT_NE(copy->getDynAcceleration(), jet->getDynAcceleration());
}

TEST_F(ForceAffectorTest, TheVortexTurnsAboutItsAxis) {
    PSVortexAffector* vortex = PSVortexAffector::create();
    vortex->setRotationVector(Vec3(0, 1, 0));
    vortex->setRotationSpeedAttribute(fixedValue(static_cast<float>(M_PI / 2)));
    // Without a technique the speed is taken at time 0.
    vortex->preUpdateAffector(1);
    PSParticle3D particle;
    particle.position = Vec3(1, 0, 0);
    particle.direction = Vec3(2, 0, 0);
    vortex->affectParticle(&particle, 1);
    // A quarter turn (pi/2 per second for 1 s) about +y takes (1, 0, 0) to (0, 0, -1). Direction
    // turns the same way, so (2, 0, 0) becomes (0, 0, -2).
    expectVec(particle.position, Vec3(0, 0, -1), "position");
    expectVec(particle.direction, Vec3(0, 0, -2), "direction");

    PSParticle3D frozen;
    frozen.position = Vec3(1, 0, 0);
    frozen.frozen = true;
    vortex->affectParticle(&frozen, 1);
    // A frozen particle is skipped, so its position does not turn.
    expectVec(frozen.position, Vec3(1, 0, 0), "frozen");

    PSVortexAffector* noAxis = PSVortexAffector::create();
    noAxis->setRotationSpeedAttribute(fixedValue(2));
    noAxis->preUpdateAffector(0.5f);
    PSParticle3D still;
    still.position = Vec3(1, 2, 3);
    still.direction = Vec3(4, 5, 6);
    noAxis->affectParticle(&still, 0.5f);
    expectVec(still.position, Vec3(1, 2, 3), "no axis: position");
    expectVec(still.direction, Vec3(4, 5, 6), "no axis: direction");
    // With no rotation vector set, position and direction stay put, yet the orientation still
    // turns by 2 * 0.5 = 1 radian. That is a quaternion w of cos(0.5).
    EXPECT_NEAR(still.orientation.w, std::cos(0.5f), 1e-6f);

    PSVortexAffector* copy = PSVortexAffector::create();
    vortex->copyAttributesTo(copy);
    EXPECT_EQ(copy->getRotationVector(), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(copy->getRotationSpeedAttribute()->getValue(), static_cast<float>(M_PI / 2));
}

TEST_F(ForceAffectorTest, TheManagerCreatesEachForceKind) {
    PSAffectorManager* manager = PSAffectorManager::getInstance();
    // Each script name must yield an object of the matching class; a wrong mapping or an unknown
    // name fails the dynamic_cast.
    EXPECT_NE(dynamic_cast<PSLinearForceAffector*>(manager->createAffector("LinearForce")), nullptr);
    EXPECT_NE(dynamic_cast<PSSineForceAffector*>(manager->createAffector("SineForce")), nullptr);
    EXPECT_NE(dynamic_cast<PSGravityAffector*>(manager->createAffector("Gravity")), nullptr);
    EXPECT_NE(dynamic_cast<PSJetAffector*>(manager->createAffector("Jet")), nullptr);
    EXPECT_NE(dynamic_cast<PSVortexAffector*>(manager->createAffector("Vortex")), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
