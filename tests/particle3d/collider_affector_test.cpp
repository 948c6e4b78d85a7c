/*
 * Tests the box, sphere, plane and inter-particle colliders by driving single particles through
 * affectParticle with a 0.1 s step and checking where they end up. Each collider is readied with
 * preUpdateAffector before it is asked to affect a particle. Particles are reset in place with
 * place() between runs, so flags from one run cannot leak into the next. Results are judged by
 * position, direction, rotation speed and the PEF_COLLIDED flag. The last test checks that the
 * affector manager builds each kind by name and that copyAttributesTo carries a collider's
 * settings over.
 */
#include <cstdlib>

#include "ps_test_support.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/runtime/affectors/ps_box_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_inter_particle_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_plane_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_sphere_collider.h"

namespace tessel {
namespace test {
namespace {

using ColliderTest = ParticleTest;

// Particles are not copyable: put one back to a fresh state in place.
void place(PSParticle3D& particle, const Vec3& position, const Vec3& direction) {
    particle.position = position;
    particle.direction = direction;
    // Clearing the flags matters because PEF_COLLIDED stays set from a previous affectParticle
    // call, and the checks read it directly.
    particle.eventFlags = 0;
}

void expectVec(const Vec3& actual, const Vec3& expected, const char* what) {
    // A 1e-4 tolerance absorbs float error in results such as 99.99 and -0.5 that come from step
    // and scale arithmetic.
    expectVecNear(actual, expected, 1e-4f, what);
}

TEST_F(ColliderTest, TheBoxTurnsParticlesAtTheNearestFace) {
    // Collision types are given as raw numbers, matched to the row names: 1 reverses the
    // direction, 2 flows with friction, 0 only flags. The box is 100 wide unless a row widens it.
    // Bounce row: 60 + (-100 × 0.1) = 50 lies on the face at x = 50, so it collides. Misses row:
    // 60 - 5 = 55 is outside.
    struct Case {
        const char* name;
        uint32_t collisionType;
        float friction;
        bool inner;
        Vec3 position, direction;
        Vec3 endPosition, endDirection;
        bool collided;
        float width = 100;
    };
    const Case cases[] = {
        // Predicted at (50, 0, 0): the inclusive test counts it inside.
        {"bounce", 1, 0, false, {60, 0, 0}, {-100, 0, 0}, {60, 0, 0}, {100, 0, 0}, true},
        {"flow", 2, 0.5f, false, {60, 0, 0}, {-100, 20, 0}, {60, 0, 0}, {0, -10, 0}, true},
        {"none", 0, 0, false, {60, 0, 0}, {-100, 0, 0}, {60, 0, 0}, {-100, 0, 0}, true},
        {"misses", 1, 0, false, {60, 0, 0}, {-50, 0, 0}, {60, 0, 0}, {-50, 0, 0}, false},
        // Already inside: moved back one step first.
        {"inside", 1, 0, false, {0, 45, 0}, {0, -10, 0}, {0, 46, 0}, {0, 10, 0}, true},
        // The nearest face, not merely the nearest axis pair.
        {"inside a wide box", 1, 0, false, {0, 45, 0}, {5, -10, 0}, {-0.5f, 46, 0}, {5, 10, 0}, true, 200},
        {"inner keeps in", 1, 0, true, {0, 0, 55}, {0, 0, 10}, {0, 0, 54}, {0, 0, -10}, true},
        {"inner leaves inside alone", 1, 0, true, {0, 0, 0}, {0, 0, 10}, {0, 0, 0}, {0, 0, 10}, false},
    };
    // Inside row: (0, 45, 0) lies in the 100-high box and is stepped back to 45 - (-10 × 0.1) =
    // 46. Wide-box row: y = 45 is 5 from the top face but 100 from the x faces, so only y is
    // mirrored and x steps back to -0.5. Inner row: z = 55 is outside and steps back to 54.
    for (const Case& c : cases) {
        PSBoxCollider* box = PSBoxCollider::create();
        box->setWidth(c.width);
        box->setCollisionType(c.collisionType);
        box->setFriction(c.friction);
        box->setInnerCollision(c.inner);
        // The box bounds and velocity scale that affectParticle uses are the ones read back after
        // this call in the next test.
        box->preUpdateAffector(0.1f);
        PSParticle3D particle;
    place(particle, c.position, c.direction);
        // A zero rotation speed keeps these rows clear of the friction scaling and random sign
        // flip that a collision applies to rotation (see the rotation test).
        particle.rotationSpeed = 0;
        box->affectParticle(&particle, 0.1f);
        expectVec(particle.position, c.endPosition, c.name);
        expectVec(particle.direction, c.endDirection, c.name);
        EXPECT_EQ((particle.eventFlags & PSParticle3D::PEF_COLLIDED) != 0, c.collided) << c.name;
    }
}

TEST_F(ColliderTest, CollidersFollowTheirTechnique) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setPosition3D(Vec3(10, 0, 0));
    technique->setParticleSystemScaleVelocity(2);
    PSBoxCollider* box = PSBoxCollider::create();
    box->setPosition(Vec3(0, 5, 0));
    box->notifyRescaled(Vec3(2, 1, 1));
    technique->addAffector(box);
    box->preUpdateAffector(0.1f);
    // The velocity scale is the technique's scale velocity 2 times the 0.1 s step. The bounds come
    // from the default 100 box with x rescaled by 2, giving half extents (100, 50, 50). That box
    // is centred on technique position (10, 0, 0) plus collider position (0, 5, 0), so x runs
    // -90..110 and y runs -45..55.
    EXPECT_FLOAT_EQ(box->getVelocityScale(), 0.2f);
    expectVec(box->getBox().min, Vec3(-90, -45, -50), "box minimum");
    expectVec(box->getBox().max, Vec3(110, 55, 50), "box maximum");
}

TEST_F(ColliderTest, TheBoxIntersectsTheParticlesOwnBox) {
    PSBoxCollider* box = PSBoxCollider::create();
    // With IT_BOX the particle's own box spans ±width / 2.
    box->setIntersectionType(PSBaseCollider::IT_BOX);
    box->preUpdateAffector(0.1f);
    PSParticle3D particle;
    place(particle, Vec3(55, 0, 0), Vec3(10, 0, 0));
    particle.width = 10;
    box->affectParticle(&particle, 0.1f);
    // At x = 55 and width 10 the particle's box reaches x = 50, the collider face, so it counts as
    // touching. It steps back 55 - 10 × 0.1 = 54 and is mirrored. At x = 56 its box reaches only
    // 51, so nothing happens.
    expectVec(particle.position, Vec3(54, 0, 0), "touching box moved back");
    expectVec(particle.direction, Vec3(-10, 0, 0), "touching box bounced");
    place(particle, Vec3(56, 0, 0), Vec3(10, 0, 0));
    particle.width = 10;
    box->affectParticle(&particle, 0.1f);
    EXPECT_EQ(particle.eventFlags, 0u);
}

TEST_F(ColliderTest, TheSphereBouncesFlowsAndScalesItsRadius) {
    PSSphereCollider* sphere = PSSphereCollider::create();
    sphere->preUpdateAffector(0.1f);
    PSParticle3D particle;
    // The default radius scaled by 0.9999 is 99.99. The predicted point 105 - 6 = 99 lies inside
    // it, so the particle is bounced without being moved.
    place(particle, Vec3(105, 0, 0), Vec3(-60, 0, 0));
    sphere->affectParticle(&particle, 0.1f);
    expectVec(particle.position, Vec3(105, 0, 0), "bounce position");
    expectVec(particle.direction, Vec3(60, 0, 0), "bounce direction");
    EXPECT_NE(particle.eventFlags & PSParticle3D::PEF_COLLIDED, 0u);

    sphere->setCollisionType(PSBaseCollider::CT_FLOW);
    place(particle, Vec3(0, 50, 0), Vec3(0, 10, 0));
    sphere->affectParticle(&particle, 0.1f);
    // The radius is scaled by the mean of the scale, with 0.3333 for a third.
    expectVec(particle.position, Vec3(0, 99.99f, 0), "flow puts it on the surface");
    expectVec(particle.direction, Vec3(0, 10, 0), "flow keeps the direction");
    // At the very centre there is no way out: the particle stays.
    place(particle, Vec3(0, 0, 0), Vec3(0, 10, 0));
    sphere->affectParticle(&particle, 0.1f);
    // The particle is stepped back by 10 × 0.1 from the centre; flow has no direction to push
    // along there.
    expectVec(particle.position, Vec3(0, -1, 0), "centre: moved back only");

    sphere->setIntersectionType(PSBaseCollider::IT_BOX);
    place(particle, Vec3(10, 0, 0), Vec3(1, 0, 0));
    sphere->affectParticle(&particle, 0.1f);
    expectVec(particle.position, Vec3(10, 0, 0), "box intersection");
    EXPECT_EQ(particle.eventFlags, 0u);

    sphere->notifyRescaled(Vec3(2, 2, 2));
    // The scale 2 multiplies the 99.99 radius used above, giving 199.98.
    EXPECT_FLOAT_EQ(sphere->getScaledRadius(), 199.98f);
}

TEST_F(ColliderTest, ThePlaneKeepsParticlesInFront) {
    PSPlaneCollider* plane = PSPlaneCollider::create();
    // The default normal puts every point on the plane.
    plane->preUpdateAffector(0.1f);
    PSParticle3D particle;
    place(particle, Vec3(3, 7, 9), Vec3(0, 0, 0));
    plane->affectParticle(&particle, 0.1f);
    EXPECT_NE(particle.eventFlags & PSParticle3D::PEF_COLLIDED, 0u);

    // With normal (0, 1, 0) the particle at y = 1 is predicted at 1 - 20 × 0.1 = -1, below the
    // plane, so only the direction flips.
    plane->setNormal(Vec3(0, 1, 0));
    place(particle, Vec3(0, 1, 0), Vec3(0, -20, 0));
    plane->affectParticle(&particle, 0.1f);
    expectVec(particle.position, Vec3(0, 1, 0), "predicted collision");
    expectVec(particle.direction, Vec3(0, 20, 0), "predicted collision");

    // Moved back and mirrored in every frame it is below (or on) the plane.
    place(particle, Vec3(0, -1, 0), Vec3(0, -10, 0));
    plane->affectParticle(&particle, 0.1f);
    // First frame: y = -1 steps back by -10 × 0.1 to 0 and the direction is mirrored. Second
    // frame: y = 0 still counts, so it steps back by 10 × 0.1 to -1 and flips again.
    expectVec(particle.position, Vec3(0, 0, 0), "below, first frame");
    expectVec(particle.direction, Vec3(0, 10, 0), "below, first frame");
    plane->affectParticle(&particle, 0.1f);
    expectVec(particle.position, Vec3(0, -1, 0), "on the plane, second frame");
    expectVec(particle.direction, Vec3(0, -10, 0), "on the plane, second frame");

    plane->setCollisionType(PSBaseCollider::CT_FLOW);
    place(particle, Vec3(0, -1, 0), Vec3(3, 0, 4));
    plane->affectParticle(&particle, 0.1f);
    // Stepping back by (3, 0, 4) × 0.1 gives (-0.3, -1, -0.4); the flow then raises y to -0.5.
    expectVec(particle.position, Vec3(-0.3f, -0.5f, -0.4f), "flow lifts along the normal");

    plane->setCollisionType(PSBaseCollider::CT_NONE);
    place(particle, Vec3(0, -1, 0), Vec3(0, 10, 0));
    particle.rotationSpeed = 2;
    plane->affectParticle(&particle, 0.1f);
    expectVec(particle.position, Vec3(0, -2, 0), "none still moves back");
    expectVec(particle.direction, Vec3(0, 10, 0), "none keeps the direction");
    EXPECT_NE(particle.eventFlags & PSParticle3D::PEF_COLLIDED, 0u);
    // With friction 0 only the sign of the rotation speed may change, so its magnitude is
    // compared.
    EXPECT_EQ(std::abs(particle.rotationSpeed), 2.0f);
}

// Friction 0.25 scales rotation by 0.75: 4 becomes ±3 and the z speed 8 becomes twice that, with
// the same sign. Particles of type PT_EMITTER keep their rotation speed.
TEST_F(ColliderTest, RotationSpeedsScaleByFrictionOnlyForVisualParticles) {
    PSPlaneCollider* plane = PSPlaneCollider::create();
    plane->setFriction(0.25f);
    plane->setCollisionType(PSBaseCollider::CT_NONE);
    plane->preUpdateAffector(0.1f);
    bool sawPositive = false, sawNegative = false;
    // A fixed seed makes the 64 sign draws repeat between runs, so seeing both signs is
    // reproducible.
    std::srand(1);
    for (int i = 0; i < 64; ++i) {
        PSParticle3D particle;
        particle.rotationSpeed = 4;
        particle.zRotationSpeed = 8;
        // The plane keeps its default normal, under which every particle collides, so each loop
        // iteration exercises the rotation change.
        plane->affectParticle(&particle, 0.1f);
        EXPECT_TRUE(particle.rotationSpeed == 3 || particle.rotationSpeed == -3) << particle.rotationSpeed;
        EXPECT_EQ(particle.zRotationSpeed, particle.rotationSpeed * 2);
        (particle.rotationSpeed > 0 ? sawPositive : sawNegative) = true;
    }
    EXPECT_TRUE(sawPositive && sawNegative);
    PSParticle3D emitterParticle;
    emitterParticle.particleType = PSParticle3D::PT_EMITTER;
    emitterParticle.rotationSpeed = 4;
    plane->affectParticle(&emitterParticle, 0.1f);
    EXPECT_EQ(emitterParticle.rotationSpeed, 4.0f);
}

TEST_F(ColliderTest, CopiesAndTheManagersKinds) {
    PSAffectorManager* manager = PSAffectorManager::getInstance();
    EXPECT_NE(dynamic_cast<PSBoxCollider*>(manager->createAffector("BoxCollider")), nullptr);
    EXPECT_NE(dynamic_cast<PSSphereCollider*>(manager->createAffector("SphereCollider")), nullptr);
    EXPECT_NE(dynamic_cast<PSPlaneCollider*>(manager->createAffector("PlaneCollider")), nullptr);
    EXPECT_NE(dynamic_cast<PSParticle3DInterParticleCollider*>(manager->createAffector("InterParticleCollider")), nullptr);
    EXPECT_NE(dynamic_cast<PSCollisionAvoidanceAffector*>(manager->createAffector("CollisionAvoidance")), nullptr);

    PSPlaneCollider* plane = PSPlaneCollider::create();
    plane->setPosition(Vec3(0, 5, 0));
    plane->setNormal(Vec3(0, 1, 0));
    plane->setBouncyness(0.5f);
    PSPlaneCollider* copy = PSPlaneCollider::create();
    plane->copyAttributesTo(copy);
    EXPECT_EQ(copy->getBouncyness(), 0.5f);
    // With normal (0, 1, 0) through (0, 5, 0), the plane constant is -(normal · position) = -5,
    // and it reaches the copy.
    EXPECT_EQ(copy->getPlane().constant, -5.0f);

    PSBoxCollider* box = PSBoxCollider::create();
    box->setWidth(3);
    box->setInnerCollision(true);
    box->setCollisionType(PSBaseCollider::CT_FLOW);
    PSBoxCollider* boxCopy = PSBoxCollider::create();
    box->copyAttributesTo(boxCopy);
    EXPECT_EQ(boxCopy->getWidth(), 3.0f);
    EXPECT_TRUE(boxCopy->isInnerCollision());
    EXPECT_EQ(boxCopy->getCollisionType(), PSBaseCollider::CT_FLOW);

    // The inter-particle collider keeps its settings and moves nothing.
    auto* inter = PSParticle3DInterParticleCollider::create();
    PSParticle3D particle;
    place(particle, Vec3(1, 2, 3), Vec3(4, 5, 6));
    // The inter-particle collider is readied and applied like the others, yet the particle's
    // position is unchanged.
    inter->preUpdateAffector(0.1f);
    inter->affectParticle(&particle, 0.1f);
    expectVec(particle.position, Vec3(1, 2, 3), "inter-particle");
}

}  // namespace
}  // namespace test
}  // namespace tessel
