/*
 * Creates each emitter kind through the singleton emitter manager and checks the placement rule
 * that kind adds. Box volumes and sphere surfaces sit around the derived position, a circle steps
 * its angle in a plane turned by its normal, a line marches in bounded steps, set positions are
 * used in order, and a mesh surface keeps its settings. MeshInfo's choice of triangle and point is
 * tested on a hand-built triangle. The slave tests put a master technique and a slave technique
 * under one started system and update the slave first, so that it registers as a listener on its
 * master. Later updates then mirror the master emitter's particles, and the last test checks what
 * survives when either side goes, stops or is unprepared.
 */
#include <cmath>
#include <set>

#include "ps_test_support.h"
#include "tessel/math/mat4.h"
#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_manager.h"

namespace tessel {
namespace test {
namespace {

using EmitterKindTest = ParticleTest;

template <class Kind>
Kind* made(const char* type) {
    // Yields null both when the manager knows no such kind and when it builds a class other than
    // Kind; otherwise the type name is recorded on the emitter.
    auto* emitter = dynamic_cast<Kind*>(PSEmitterManager::getInstance()->createEmitter(type));
    if (emitter) emitter->setEmitterType(type);
    return emitter;
}

TEST_F(EmitterKindTest, TheManagerKnowsEightKindsByExactName) {
    PSEmitterManager* manager = PSEmitterManager::getInstance();
    EXPECT_NE(made<PSBoxEmitter>("Box"), nullptr);
    EXPECT_NE(made<PSCircleEmitter>("Circle"), nullptr);
    EXPECT_NE(made<PSLineEmitter>("Line"), nullptr);
    EXPECT_NE(made<PSMeshSurfaceEmitter>("MeshSurface"), nullptr);
    EXPECT_NE(made<PSPointEmitter>("Point"), nullptr);
    EXPECT_NE(made<PSPositionEmitter>("Position"), nullptr);
    EXPECT_NE(made<PSSlaveEmitter>("Slave"), nullptr);
    EXPECT_NE(made<PSSphereSurfaceEmitter>("SphereSurface"), nullptr);
    // Names must match exactly: an unknown kind, lower case, the empty string and a trailing space
    // all give null, both for making an emitter and for looking up its script translator.
    for (const char* name : {"Vertex", "box", "", "Box "}) {
        EXPECT_EQ(manager->createEmitter(name), nullptr) << name;
        EXPECT_EQ(manager->getTranslator(name), nullptr) << name;
    }
}

TEST_F(EmitterKindTest, BoxAndSphereSurfacePlaceParticlesAroundTheDerivedPosition) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setPosition3D(Vec3(5, 0, 0));
    PSBoxEmitter* box = made<PSBoxEmitter>("Box");
    // Width 2, height 4 and depth 6 are full sizes: particles land within half of each, 1, 2 and
    // 3, around the technique's position (5, 0, 0).
    box->setWidth(2);
    box->setHeight(4);
    box->setDepth(6);
    technique->addEmitter(box);
    Vec3 widest;
    PSParticle3D particle;
    for (int i = 0; i < 2000; ++i) {
        box->initParticlePosition(&particle);
        const Vec3 offset = particle.position - Vec3(5, 0, 0);
        ASSERT_LE(std::fabs(offset.x), 1.0f);
        ASSERT_LE(std::fabs(offset.y), 2.0f);
        ASSERT_LE(std::fabs(offset.z), 3.0f);
        ASSERT_EQ(particle.originalPosition, particle.position);
        widest = Vec3(std::max(widest.x, std::fabs(offset.x)), std::max(widest.y, std::fabs(offset.y)),
                      std::max(widest.z, std::fabs(offset.z)));
    }
    // After 2000 draws each axis has come within 95% of its half size, so the whole box is used
    // rather than a smaller region inside it.
    EXPECT_GT(widest.x, 0.95f);
    EXPECT_GT(widest.y, 1.9f);
    EXPECT_GT(widest.z, 2.85f);

    PSSphereSurfaceEmitter* sphere = made<PSSphereSurfaceEmitter>("SphereSurface");
    sphere->setRadius(3);
    sphere->setAutoDirection(true);
    // Angle 0 leaves no random spread, so the direction can be checked exactly against the offset
    // below.
    sphere->setAngleAttribute(fixedValue(0));
    technique->addEmitter(sphere);
    for (int i = 0; i < 200; ++i) {
        sphere->initParticlePosition(&particle);
        sphere->initParticleDirection(&particle);
        const Vec3 offset = particle.position - Vec3(5, 0, 0);
        ASSERT_NEAR(offset.length(), 3.0f, 1e-4f);
        ASSERT_NEAR(Vec3::dot(particle.direction, offset), 3.0f, 1e-4f);  // outward, unit length
    }
    // A clone keeps the radius.
    auto* copy = static_cast<PSSphereSurfaceEmitter*>(sphere->clone());
    EXPECT_EQ(copy->getRadius(), 3.0f);
}

TEST_F(EmitterKindTest, CircleWalksItsAngleAndItsNormalTurnsThePlane) {
    PSCircleEmitter* circle = made<PSCircleEmitter>("Circle");
    // In non-random mode each initParticlePosition adds the step 0.1 to the angle before placing,
    // so the first particle sits at 0.1 rad, not 0.
    circle->setRandom(false);
    circle->setStep(0.1f);
    circle->setRadius(2);
    circle->notifyStart();
    PSParticle3D particle;
    // Summed in float, step by step, so its rounding follows a running float sum and
    // ASSERT_FLOAT_EQ can hold.
    float expected = 0.0f;
    for (int i = 1; i <= 63; ++i) {
        circle->initParticlePosition(&particle);
        expected += 0.1f;
        // Worked example: after 62 steps the angle is about 6.2, below 2π ≈ 6.283; the 63rd step
        // takes it to 6.3, past 2π, so it drops by 2π to about 0.017.
        if (expected > static_cast<float>(M_PI * 2.0)) expected -= static_cast<float>(M_PI * 2.0);
        ASSERT_FLOAT_EQ(circle->getCircleAngle(), expected) << i;
        // Radius 2 in the XZ plane: x = 2 cos a and z = 2 sin a.
        ASSERT_NEAR(particle.position.x, 2 * std::cos(expected), 1e-5f);
        ASSERT_NEAR(particle.position.z, 2 * std::sin(expected), 1e-5f);
    }
    EXPECT_LT(circle->getCircleAngle(), 0.1f);  // reduced by 2 pi once, after the 63rd
    // A start resets the angle to 0.
    circle->notifyStart();
    EXPECT_EQ(circle->getCircleAngle(), 0.0f);

    struct Case {
        Vec3 normal, up;
    };
    // Each case pairs a normal with where the orientation carries the local up axis (0, 1, 0),
    // which is the normal made unit length: (0, 5, 0) gives (0, 1, 0) and (1, 1, 0) gives (√½, √½,
    // 0).
    for (const Case& c : {Case{Vec3(0, 0, 1), Vec3(0, 0, 1)}, Case{Vec3(0, 5, 0), Vec3(0, 1, 0)},
                          Case{Vec3(0, -1, 0), Vec3(0, -1, 0)}, Case{Vec3(1, 1, 0), Vec3(0.70710677f, 0.70710677f, 0)}}) {
        circle->setNormal(c.normal);
        Mat4 rotation;
        Mat4::createRotation(circle->getOrientation(), &rotation);
        Vec3 up;
        rotation.transformVector(Vec3(0, 1, 0), &up);
        EXPECT_NEAR(up.x, c.up.x, 1e-5f);
        EXPECT_NEAR(up.y, c.up.y, 1e-5f);
        EXPECT_NEAR(up.z, c.up.z, 1e-5f);
    }
}

TEST_F(EmitterKindTest, LineMarchesInStepsAndStopsPastItsEnd) {
    PSLineEmitter* line = made<PSLineEmitter>("Line");
    line->setEnd(Vec3(10, 0, 0));
    line->setMinIncrement(1);
    line->setMaxIncrement(3);
    // Rate 1 over 1 s frames requests one particle per call until the march has passed the end.
    line->setEmissionRateAttribute(fixedValue(1));
    line->notifyStart();
    std::vector<float> xs;
    PSParticle3D particle;
    // The size limit of 20 ends the loop if the line never stops requesting.
    while (line->calculateRequestedParticles(1.0f) > 0 && xs.size() < 20) {
        line->initParticlePosition(&particle);
        EXPECT_EQ(particle.position.y, 0.0f);
        xs.push_back(particle.position.x);
    }
    ASSERT_GE(xs.size(), 5u);
    // Steps of 1 to 3 over a length of 10 bound the count: steps of 3 give 0, 3, 6, 9, 12, which
    // is five points, and steps of 1 give 0 to 10, which is eleven.
    ASSERT_LE(xs.size(), 11u);
    EXPECT_EQ(xs.front(), 0.0f);
    for (std::size_t i = 1; i < xs.size(); ++i) {
        EXPECT_GE(xs[i] - xs[i - 1], 1.0f - 1e-4f);
        EXPECT_LE(xs[i] - xs[i - 1], 3.0f + 1e-4f);
    }
    // The last point is the first one at or past 10 and the one before it falls short; after it
    // nothing is requested until a new start.
    EXPECT_GE(xs.back(), 10.0f);
    EXPECT_LT(xs[xs.size() - 2], 10.0f);
    EXPECT_EQ(line->calculateRequestedParticles(1.0f), 0u);
    line->notifyStart();
    EXPECT_EQ(line->calculateRequestedParticles(1.0f), 1u);

    // Without increments, particles land anywhere on the line; with a
    // deviation, off it by at most that much.
    PSLineEmitter* spread = made<PSLineEmitter>("Line");
    spread->setEnd(Vec3(0, 4, 0));
    spread->setMaxDeviation(0.5f);
    spread->notifyStart();
    for (int i = 0; i < 200; ++i) {
        spread->initParticlePosition(&particle);
        // originalPosition is the point on the line from the origin to (0, 4, 0), and position is
        // that point moved off the line.
        ASSERT_GE(particle.originalPosition.y, 0.0f);
        ASSERT_LE(particle.originalPosition.y, 4.0f);
        ASSERT_LE((particle.position - particle.originalPosition).length(), 0.5f + 1e-5f);
    }
}

TEST_F(EmitterKindTest, PositionsAreUsedInOrderOncePerStart) {
    PSPositionEmitter* positions = made<PSPositionEmitter>("Position");
    positions->setRandomized(false);
    for (const Vec3& p : {Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0)}) positions->addPosition(p);
    // Positions are scaled by the rescale when used: 1, 2 and 3 become 2, 4 and 6 on x, taken in
    // the order added.
    positions->notifyRescaled(Vec3(2, 2, 2));
    positions->notifyStart();
    EXPECT_EQ(positions->calculateRequestedParticles(1.0f), 3u);  // rate 10 asks for more
    PSParticle3D particle;
    for (float x : {2.0f, 4.0f, 6.0f}) {
        positions->initParticlePosition(&particle);
        EXPECT_EQ(particle.position, Vec3(x, 0, 0));
    }
    // Once all three are used, nothing more is requested in this start.
    EXPECT_EQ(positions->calculateRequestedParticles(1.0f), 0u);
    positions->notifyStart();
    // After a new start the rate limits the count again: 10 × 0.25 = 2.5 gives 2, below the three
    // positions.
    EXPECT_EQ(positions->calculateRequestedParticles(0.25f), 2u);

    positions->setRandomized(true);
    std::set<float> seen;
    for (int i = 0; i < 200; ++i) {
        positions->initParticlePosition(&particle);
        seen.insert(particle.position.x);
    }
    EXPECT_EQ(seen, (std::set<float>{2.0f, 4.0f}));  // the last only when a draw rounds up
    // A Position emitter with no positions requests nothing.
    EXPECT_EQ(made<PSPositionEmitter>("Position")->calculateRequestedParticles(1.0f), 0u);
}

TEST_F(EmitterKindTest, MeshSurfaceStoresItsMeshButPlacesNothing) {
    PSMeshSurfaceEmitter* mesh = made<PSMeshSurfaceEmitter>("MeshSurface");
    EXPECT_EQ(mesh->calculateRequestedParticles(1.0f), 0u);  // no mesh info
    mesh->setDistribution(PSMeshInfo::MSD_EDGE);
    mesh->setScale(Vec3(2, 2, 2));
    // Setting the name builds no mesh info; prepare does, and carries the distribution into it.
    mesh->setMeshName("rock.obj", false);
    EXPECT_EQ(mesh->getMeshInfo(), nullptr);
    mesh->prepare();
    ASSERT_NE(mesh->getMeshInfo(), nullptr);
    EXPECT_EQ(mesh->getMeshInfo()->distribution, PSMeshInfo::MSD_EDGE);
    EXPECT_TRUE(mesh->getMeshInfo()->triangles.empty());
    // Once the info exists the count follows the rate, although no triangle exists, and emission
    // then leaves the earlier position (7, 7, 7) untouched.
    EXPECT_EQ(mesh->calculateRequestedParticles(1.0f), 10u);
    PSParticle3D particle;
    particle.position = Vec3(7, 7, 7);
    mesh->initParticleForEmission(&particle);
    EXPECT_EQ(particle.position, Vec3(7, 7, 7));
    // A clone copies the name, distribution and scale but not the mesh info.
    auto* copy = static_cast<PSMeshSurfaceEmitter*>(mesh->clone());
    EXPECT_EQ(copy->getMeshName(), "rock.obj");
    EXPECT_EQ(copy->getDistribution(), PSMeshInfo::MSD_EDGE);
    EXPECT_EQ(copy->getScale(), Vec3(2, 2, 2));
    EXPECT_EQ(copy->getMeshInfo(), nullptr);
}

TEST_F(EmitterKindTest, MeshInfoPicksPointsByItsDistribution) {
    PSMeshInfo::Triangle triangle;
    triangle.v1 = Vec3(0, 0, 0);
    triangle.v2 = Vec3(1, 0, 0);
    triangle.v3 = Vec3(0, 1, 0);
    // vn1 differs from surfaceNormal so the last branch below can tell which normal a distribution
    // returns.
    triangle.vn1 = Vec3(1, 0, 0);
    triangle.surfaceNormal = Vec3(0, 0, 1);
    for (int32_t distribution : {0, 1, 2, 3, 4}) {
        PSMeshInfo info(distribution);
        // Five copies of one triangle, with corners (0,0), (1,0) and (0,1) in the XY plane: any
        // index below 5 is valid, and every point must satisfy x, y ≥ 0 and x + y ≤ 1.
        info.triangles.assign(5, triangle);
        for (int i = 0; i < 100; ++i) {
            const std::size_t index = info.getRandomTriangleIndex();
            ASSERT_LT(index, 5u);
            Vec3 point, normal;
            info.getRandomPositionAndNormal(index, &point, &normal);
            ASSERT_GE(point.x, -1e-6f);
            ASSERT_GE(point.y, -1e-6f);
            ASSERT_LE(point.x + point.y, 1.0f + 1e-6f);  // on the triangle
            if (distribution == PSMeshInfo::MSD_VERTEX) {
                ASSERT_TRUE(point == triangle.v1 || point == triangle.v2 || point == triangle.v3);
            } else if (distribution == PSMeshInfo::MSD_EDGE) {
                // On one of the three sides: x = 0, y = 0, or the long side x + y = 1.
                ASSERT_TRUE(point.x == 0 || point.y == 0 || std::fabs(point.x + point.y - 1) < 1e-6f);
            } else {
                // The other distribution values return the triangle's surface normal, not vn1.
                ASSERT_EQ(normal, Vec3(0, 0, 1));
            }
        }
    }
}

// Raw pointers into one slave scenario: the outer system, the master technique with its two
// emitters, and the technique holding the slave emitter.
struct SlaveSetup {
    PSParticleSystem3D* system;
    PSParticleSystem3D* master;
    PSParticleSystem3D* slaveTechnique;
    PSEmitter* a;
    PSEmitter* b;
};

SlaveSetup slaveSetup() {
    SlaveSetup s;
    s.system = PSParticleSystem3D::create();
    s.master = PSParticleSystem3D::create();
    s.master->setName("m");
    // Time to live 5 outlasts the 1.5 s the tests run, so the counts below are totals of
    // everything emitted.
    s.a = straightEmitter(10, 5);
    s.a->setName("a");
    // b emits at twice a's rate, so the master holds particles the slave must not follow.
    s.b = straightEmitter(20, 5);
    s.b->setName("b");
    s.master->addEmitter(s.a);
    s.master->addEmitter(s.b);
    s.slaveTechnique = PSParticleSystem3D::create();
    PSSlaveEmitter* slave = made<PSSlaveEmitter>("Slave");
    // The slave finds its master by technique name and emitter name, which is why "m" and "a" are
    // set above.
    slave->setMasterTechniqueName("m");
    slave->setMasterEmitterName("a");
    s.slaveTechnique->addEmitter(slave);
    // The Slave behaviour template gives each slave particle the master particle it follows.
    PSSlaveBehaviour* behaviour = PSSlaveBehaviour::create();
    behaviour->setBehaviourType("Slave");
    s.slaveTechnique->addBehaviourTemplate(behaviour);
    s.system->addChild(s.master);
    s.system->addChild(s.slaveTechnique);
    s.system->startParticleSystem();
    return s;
}

TEST_F(EmitterKindTest, ASlaveEmitsOneParticlePerParticleOfItsMasterEmitter) {
    SlaveSetup s = slaveSetup();
    s.slaveTechnique->update(0.5f);  // prepares: the slave listens to its master
    // Worked example: three 0.5 s updates give 15 particles from a at rate 10 and 30 from b at
    // rate 20, 45 in all; the slave makes one for each of a's 15.
    for (int i = 0; i < 3; ++i) {
        s.master->update(0.5f);
        s.slaveTechnique->update(0.5f);
    }
    uint32_t fromA = 0;
    for (PSParticle3D* particle : live(s.master->getParticlePool())) fromA += particle->parentEmitter == s.a;
    EXPECT_EQ(fromA, 15u);
    EXPECT_EQ(s.master->getAliveParticleCount(), 45u);
    std::vector<PSParticle3D*> slaves = live(s.slaveTechnique->getParticlePool());
    ASSERT_EQ(slaves.size(), 15u);
    // The slave technique's last particle follows a particle of a and sits at that particle's
    // position.
    auto* behaviour = static_cast<PSSlaveBehaviour*>(slaves.back()->behaviours.at(0));
    ASSERT_NE(behaviour->getMasterParticle(), nullptr);
    EXPECT_EQ(behaviour->getMasterParticle()->parentEmitter, s.a);
    EXPECT_EQ(slaves.back()->position, behaviour->getMasterParticle()->position);
}

TEST_F(EmitterKindTest, ASlaveOutlivesItsMasterAndTheOtherWayRound) {
    SlaveSetup s = slaveSetup();
    // Retained so the system stays usable through the pool clear below; each scenario releases it
    // at its end.
    s.system->retain();
    s.slaveTechnique->update(0.5f);
    s.master->update(0.5f);
    s.slaveTechnique->update(0.5f);
    ASSERT_GT(s.slaveTechnique->getAliveParticleCount(), 0u);
    s.master->removeFromParent();  // the master technique goes
    // Draining the current autorelease pool releases anything still pending there for the removed
    // technique before the slave updates again.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    for (int i = 0; i < 3; ++i) s.slaveTechnique->update(0.5f);  // followers keep their last place
    EXPECT_GT(s.slaveTechnique->getAliveParticleCount(), 0u);
    s.system->release();

    SlaveSetup t = slaveSetup();
    t.system->retain();
    t.slaveTechnique->update(0.5f);
    // The single listener is the slave emitter, registered by its first update.
    ASSERT_EQ(t.master->getListeners().size(), 1u);
    t.slaveTechnique->removeFromParent();  // the slave's technique and emitter go
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(t.master->getListeners().empty());
    // The master updates after its listener has gone.
    t.master->update(0.5f);
    t.system->release();

    // A stop unhooks a slave too, though the technique unprepares enabled emitters only.
    SlaveSetup u = slaveSetup();
    u.slaveTechnique->update(0.5f);
    u.system->stopParticleSystem();
    u.slaveTechnique->update(0.5f);  // nothing alive: the forced stop
    EXPECT_TRUE(u.master->getListeners().empty());

    // Unprepared as an emitted technique's clone is when its particle
    // expires: the slave emits nothing for it and leaves its master.
    SlaveSetup v = slaveSetup();
    v.slaveTechnique->update(0.5f);
    v.slaveTechnique->unPrepared();
    // unPrepared leaves the listener in place until the master's next update; after that update it
    // is gone and the slave has made no particle.
    ASSERT_EQ(v.master->getListeners().size(), 1u);
    v.master->update(0.5f);
    EXPECT_TRUE(v.master->getListeners().empty());
    EXPECT_EQ(v.slaveTechnique->getAliveParticleCount(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace tessel
