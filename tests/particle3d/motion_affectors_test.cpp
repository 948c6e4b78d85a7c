/*
 * Tests the motion affectors by calling their per-particle and per-frame hooks directly on
 * hand-placed particles. Where an affector tracks its time step, preUpdateAffector decides whether
 * the frame is an update and postUpdateAffector ends the frame. The firstParticle flag marks the
 * start of a pass over the particles, which several affectors use to reset what they remember from
 * the previous particle. Fixed random seeds keep the randomised cases repeatable.
 */
#include <cmath>
#include <cstdlib>

#include "ps_test_support.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/runtime/affectors/ps_align_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_flock_centering_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_line_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_particle_follower.h"
#include "tessel/particle3d/runtime/affectors/ps_path_follower.h"
#include "tessel/particle3d/runtime/affectors/ps_randomiser.h"
#include "tessel/particle3d/runtime/affectors/ps_velocity_matching_affector.h"

namespace tessel {
namespace test {
namespace {

using MotionAffectorTest = ParticleTest;

// Sets both position fields, so an affector that reads either one sees the same point.
void place(PSParticle3D& particle, const Vec3& position) {
    particle.position = position;
    particle.originalPosition = position;
}

// A started technique with one live particle, so that affectors which only
// count time while particles live do so.
PSParticleSystem3D* liveTechnique() {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->addEmitter(straightEmitter(1, 100, 0, true));
    technique->startParticleSystem();
    // One short update lets the emitter release a particle, so the technique has a live particle.
    technique->update(0.01f);
    return technique;
}

TEST_F(MotionAffectorTest, AlignPointsAtThePredecessorAndResizesToTheGap) {
    PSAlignAffector* align = PSAlignAffector::create();
    align->setResize(true);
    PSParticle3D first;
    place(first, Vec3(0, 0, 0));
    first.orientation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    first.width = 2;
    PSParticle3D second;
    place(second, Vec3(0, 4, 0));

    align->processParticle(&first, 0.1f, true);
    // Its own predecessor: no direction, and the zero height is not applied.
    EXPECT_EQ(first.orientation, Quaternion(0, 0, 0, 0.5f));
    EXPECT_EQ(first.height, 1.0f);
    EXPECT_EQ(first.width, 2.0f);

    // The second particle's predecessor is first, 4 above it on y, so its height becomes that gap
    // of 4.
    align->processParticle(&second, 0.1f, false);
    EXPECT_EQ(second.height, 4.0f);
    EXPECT_TRUE(second.ownDimensions);
    EXPECT_EQ(second.orientation, Quaternion(0, -1, 0, 1));
}

TEST_F(MotionAffectorTest, FlockCenteringSteersTowardTheLastFramesMean) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    PSFlockCenteringAffector* flock = PSFlockCenteringAffector::create();
    flock->setPosition(Vec3(5, 0, 0));
    technique->addAffector(flock);

    PSParticle3D a;
    place(a, Vec3(0, 0, 0));
    PSParticle3D b;
    place(b, Vec3(2, 0, 0));
    flock->preUpdateAffector(0.5f);  // no particles last frame: the affector's own place
    flock->processParticle(&a, 0.5f, true);
    flock->processParticle(&b, 0.5f, false);
    // With no particles last frame, the mean is the affector's own position (5, 0, 0). Direction
    // grows by (mean - position) * 0.5, giving (5 - 0) * 0.5 = 2.5 for a and (5 - 2) * 0.5 = 1.5
    // for b.
    EXPECT_EQ(a.direction, Vec3(2.5f, 0, 0));
    EXPECT_EQ(b.direction, Vec3(1.5f, 0, 0));

    a.direction = b.direction = Vec3();
    flock->preUpdateAffector(1);
    // The mean is now that of the two particles just processed, (0 + 2) / 2 = 1. At dt 1, a is
    // pulled by +1 and b by -1.
    EXPECT_EQ(flock->getAverage(), Vec3(1, 0, 0));
    flock->processParticle(&a, 1, true);
    flock->processParticle(&b, 1, false);
    EXPECT_EQ(a.direction, Vec3(1, 0, 0));
    EXPECT_EQ(b.direction, Vec3(-1, 0, 0));
}

TEST_F(MotionAffectorTest, ParticleFollowerPullsFarParticlesToTheMinimumDistance) {
    PSParticleFollower* follower = PSParticleFollower::create();
    struct Step {
        Vec3 position;
        bool first;
        Vec3 expected;
    };
    // Each step's predecessor is the particle processed just before it. A particle 15 or 40 from
    // its predecessor moves to 10 from it, and one only 5 away stays put.
    const Step steps[] = {
        {{100, 0, 0}, true, {100, 0, 0}},  // the first of a pass never moves
        {{115, 0, 0}, false, {110, 0, 0}},
        {{115, 0, 0}, false, {115, 0, 0}},  // 5 from the moved predecessor
        {{0, 30, 0}, true, {0, 30, 0}},
        {{0, 30, 40}, false, {0, 30, 10}},
    };
    for (const Step& step : steps) {
        PSParticle3D particle;
    place(particle, step.position);
        follower->processParticle(&particle, 0.1f, step.first);
        // The scale factor is a third of the summed scale, written 0.3333.
        EXPECT_NEAR(particle.position.distance(step.expected), 0.0f, 2e-3f) << step.position.x << " " << step.position.z;
    }
    // With a maximum distance of 20, a particle 30 away is too far to follow and keeps its place.
    follower->setMaxDistance(20);
    PSParticle3D head;
    place(head, Vec3(0, 0, 0));
    PSParticle3D far;
    place(far, Vec3(30, 0, 0));
    follower->processParticle(&head, 0.1f, true);
    follower->processParticle(&far, 0.1f, false);
    EXPECT_EQ(far.position, Vec3(30, 0, 0));
}

TEST_F(MotionAffectorTest, PathFollowerCarriesParticlesAlongThePathOverTheirLife) {
    PSPathFollower* path = PSPathFollower::create();
    PSParticle3D particle;
    place(particle, Vec3(1, 2, 3));
    particle.totalTimeToLive = 2;
    particle.timeToLive = 1;
    path->processParticle(&particle, 0.2f, true);
    EXPECT_EQ(particle.position, Vec3(1, 2, 3));  // no points

    path->addPoint(Vec3(0, 0, 0));
    path->addPoint(Vec3(10, 0, 0));
    PSCatmullRomSpline spline;
    spline.addPoint(Vec3(0, 0, 0));
    spline.addPoint(Vec3(10, 0, 0));
    // The particle is halfway through its life (1 of 2 left). A step of 0.2 is 0.1 of that life,
    // so the expected move is the spline's change from 0.5 to 0.6.
    const Vec3 step = spline.interpolate(0.6f) - spline.interpolate(0.5f);
    ASSERT_GT(step.x, 0.0f);
    path->processParticle(&particle, 0.2f, true);
    EXPECT_EQ(particle.position, Vec3(1, 2, 3) + step);

    // A whole life, frame by frame, ends at the path's end and stays there.
    PSParticle3D traveller;
    place(traveller, Vec3(0, 0, 0));
    traveller.totalTimeToLive = traveller.timeToLive = 2;
    // Fifteen frames of 0.2 are 3 seconds, longer than the life of 2. The last frames run at a
    // clamped timeToLive of 0 and must hold the particle at the end of the path.
    for (int frame = 0; frame < 15; ++frame) {
        path->processParticle(&traveller, 0.2f, true);
        traveller.timeToLive = std::max(traveller.timeToLive - 0.2f, 0.0f);
    }
    EXPECT_NEAR(traveller.position.x, 10.0f, 1e-4f);
    EXPECT_EQ(traveller.position.y, 0.0f);

    // Without a life there is nothing to follow, and no NaN.
    PSParticle3D lifeless;
    place(lifeless, Vec3(1, 1, 1));
    lifeless.totalTimeToLive = lifeless.timeToLive = 0;
    path->processParticle(&lifeless, 0.2f, true);
    EXPECT_EQ(lifeless.position, Vec3(1, 1, 1));

    PSPathFollower* copy = PSPathFollower::create();
    copy->addPoint(Vec3(5, 5, 5));
    // Copying replaces the target's own point, so it ends with the path's two points, not three.
    path->copyAttributesTo(copy);
    ASSERT_EQ(copy->getNumPoints(), 2);
    EXPECT_EQ(copy->getPoint(1), Vec3(10, 0, 0));
}

TEST_F(MotionAffectorTest, LineCountsItsStepsAndNeverMovesTheFirstParticle) {
    PSParticleSystem3D* technique = liveTechnique();
    PSLineAffector* line = PSLineAffector::create();
    technique->addAffector(line);
    line->postUpdateAffector(0);
    line->preUpdateAffector(0.25f);
    // 0.05 of the 0.25 is left over after the step, and the frame is an update.
    EXPECT_NEAR(line->getTimeSinceLastUpdate(), 0.05f, 1e-6f);
    EXPECT_TRUE(line->isUpdate());

    // A step of zero is used up every frame instead of never.
    line->setTimeStep(0);
    line->postUpdateAffector(0);
    line->preUpdateAffector(0.25f);
    EXPECT_TRUE(line->isUpdate());
    line->setTimeStep(-1);
    line->postUpdateAffector(0);
    line->preUpdateAffector(0.25f);
    EXPECT_TRUE(line->isUpdate());

    line->setEnd(Vec3(0, 10, 0));
    line->setMaxDeviation(2);
    line->setDrift(1);
    // A fixed seed makes the random deviation repeat from run to run.
    std::srand(3);
    int moved = 0;
    for (int pass = 0; pass < 40; ++pass) {
        PSParticle3D first;
    place(first, Vec3(1, 1, 1));
        PSParticle3D other;
    place(other, Vec3(1, 1, 1));
        line->processParticle(&first, 0.1f, true);
        line->processParticle(&other, 0.1f, false);
        EXPECT_EQ(first.position, Vec3(1, 1, 1));
        const Vec3 offset = other.position - Vec3(1, 1, 1);
        EXPECT_LE(offset.length(), 2.0f * std::sqrt(3.0f) + 1e-5f);  // the deviation grows with |scale|
        // The line runs along y from the particle's start, so any move stays across the line in x
        // and z.
        EXPECT_NEAR(offset.y, 0.0f, 1e-5f);  // beside the line, across it
        if (offset.length() > 0.0f) ++moved;
    }
    // Only some passes move the second particle. Between 6 and 34 moves out of 40 shows that the
    // deviation happens but not every time.
    EXPECT_GT(moved, 5);
    EXPECT_LT(moved, 35);

    // After postUpdateAffector, no update is due, so neither the first nor a later particle moves.
    line->postUpdateAffector(0);
    PSParticle3D idle;
    place(idle, Vec3(1, 1, 1));
    line->processParticle(&idle, 0.1f, true);
    line->processParticle(&idle, 0.1f, false);
    EXPECT_EQ(idle.position, Vec3(1, 1, 1));
}

TEST_F(MotionAffectorTest, RandomiserStepsDirectionOrUnfrozenPositions) {
    PSParticleSystem3D* technique = liveTechnique();
    PSRandomiser* randomiser = PSRandomiser::create();
    technique->addAffector(randomiser);
    randomiser->setMaxDeviationX(1);
    std::srand(5);
    float lowest = 1, highest = -1;
    // Frozen and unfrozen particles alternate. In random-direction mode only direction.x changes,
    // by less than the deviation of 1, and the position is never touched.
    for (int i = 0; i < 200; ++i) {
        PSParticle3D particle;
    place(particle, Vec3(0, 0, 0));
        particle.direction = Vec3(0, 3, 0);
        particle.frozen = (i % 2) == 0;
        randomiser->processParticle(&particle, 0.1f, i == 0);
        EXPECT_EQ(particle.direction.y, 3.0f);
        EXPECT_EQ(particle.direction.z, 0.0f);
        EXPECT_EQ(particle.position, Vec3(0, 0, 0));
        lowest = std::min(lowest, particle.direction.x);
        highest = std::max(highest, particle.direction.x);
    }
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LT(highest, 1.0f);
    EXPECT_LT(lowest, -0.5f);
    EXPECT_GT(highest, 0.5f);

    randomiser->setRandomDirection(false);
    PSParticle3D frozen;
    place(frozen, Vec3(0, 0, 0));
    frozen.frozen = true;
    PSParticle3D free;
    place(free, Vec3(0, 0, 0));
    randomiser->processParticle(&frozen, 0.1f, true);
    randomiser->processParticle(&free, 0.1f, false);
    EXPECT_EQ(frozen.position, Vec3(0, 0, 0));
    // With random direction off, only unfrozen particles are moved, by position instead of
    // direction.
    EXPECT_NE(free.position.x, 0.0f);
    EXPECT_EQ(free.position.y, 0.0f);
    EXPECT_EQ(free.direction, Vec3(0, 0, 0));

    // Only when the step has passed again.
    randomiser->setTimeStep(0.5f);
    // Setting the step also sets the time since the last update to that step.
    EXPECT_EQ(randomiser->getTimeSinceLastUpdate(), 0.5f);
    randomiser->postUpdateAffector(0);
    randomiser->processParticle(&free, 0.1f, true);
    EXPECT_EQ(free.direction, Vec3(0, 0, 0));
    randomiser->preUpdateAffector(0.25f);
    EXPECT_TRUE(randomiser->isUpdate());
    // 0.5 already counted plus 0.25 is 0.75, which passes the 0.5 step and leaves 0.25.
    EXPECT_EQ(randomiser->getTimeSinceLastUpdate(), 0.25f);
    randomiser->postUpdateAffector(0);
    randomiser->preUpdateAffector(0.2f);
    // 0.25 plus 0.2 is 0.45, short of 0.5, so no update is due.
    EXPECT_FALSE(randomiser->isUpdate());
}

TEST_F(MotionAffectorTest, VelocityMatchingLeavesParticlesAlone) {
    PSVelocityMatchingAffector* matching = PSVelocityMatchingAffector::create();
    // The default radius is 100, and processing changes neither position nor direction.
    EXPECT_EQ(matching->getRadius(), 100.0f);
    PSParticle3D particle;
    place(particle, Vec3(1, 2, 3));
    particle.direction = Vec3(4, 5, 6);
    matching->processParticle(&particle, 1, true);
    EXPECT_EQ(particle.position, Vec3(1, 2, 3));
    EXPECT_EQ(particle.direction, Vec3(4, 5, 6));
}

TEST_F(MotionAffectorTest, TheManagerMakesEachKind) {
    PSAffectorManager* manager = PSAffectorManager::getInstance();
    EXPECT_NE(dynamic_cast<PSAlignAffector*>(manager->createAffector("Align")), nullptr);
    EXPECT_NE(dynamic_cast<PSFlockCenteringAffector*>(manager->createAffector("FlockCentering")), nullptr);
    EXPECT_NE(dynamic_cast<PSVelocityMatchingAffector*>(manager->createAffector("VelocityMatching")), nullptr);
    EXPECT_NE(dynamic_cast<PSParticleFollower*>(manager->createAffector("ParticleFollower")), nullptr);
    EXPECT_NE(dynamic_cast<PSPathFollower*>(manager->createAffector("PathFollower")), nullptr);
    EXPECT_NE(dynamic_cast<PSLineAffector*>(manager->createAffector("Line")), nullptr);
    EXPECT_NE(dynamic_cast<PSRandomiser*>(manager->createAffector("Randomiser")), nullptr);
    // Affector type names are case-sensitive, so "align" makes nothing.
    EXPECT_EQ(manager->createAffector("align"), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
