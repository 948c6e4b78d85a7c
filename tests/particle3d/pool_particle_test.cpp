#include "ps_test_support.h"
#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/ps_behaviour_manager.h"

namespace tessel {
namespace test {
namespace {

using PoolTest = ParticleTest;

// Allocates `count` particles into the pool's free list (freed by its deleteAll).
std::vector<Particle3D*> addParticles(ParticlePool& pool, int count) {
    std::vector<Particle3D*> made;
    for (int i = 0; i < count; ++i) {
        made.push_back(new Particle3D());
        pool.addData(made.back());
    }
    return made;
}

TEST_F(PoolTest, RetiringTheCurrentParticleKeepsTheWalkAndTheOrder) {
    ParticlePool pool;
    const std::vector<Particle3D*> made = addParticles(pool, 4);
    EXPECT_EQ(pool.first(), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pool.activateOne(), made[i]);

    EXPECT_EQ(pool.first(), made[0]);
    pool.retireCurrent();
    pool.retireCurrent();  // a second retire of the same step retires nothing more
    EXPECT_EQ(pool.next(), made[1]);
    EXPECT_EQ(pool.next(), made[2]);
    pool.retireCurrent();  // the last one
    EXPECT_EQ(pool.next(), nullptr);
    EXPECT_EQ(pool.next(), nullptr);

    EXPECT_EQ(pool.getActiveDataList(), ParticlePool::List({made[1]}));
    EXPECT_EQ(pool.getUnActiveDataList(), ParticlePool::List({made[3], made[0], made[2]}));
    pool.retireAll();
    EXPECT_EQ(pool.getUnActiveDataList(), ParticlePool::List({made[3], made[0], made[2], made[1]}));
    pool.deleteAll();  // frees all four (the leak check would say otherwise)
    EXPECT_EQ(pool.totalCount(), 0u);
}

// A particle held in a walk stays listed, and takes no new life, until
// retireHeld moves the held ones to the free list in the order they were held;
// a hold is refused unless the walk stands on that particle, and a
// retireAll leaves nothing held.
TEST_F(PoolTest, HeldParticlesStayListedUntilTheyAreRetiredTogether) {
    ParticlePool pool;
    const std::vector<Particle3D*> made = addParticles(pool, 6);
    for (int i = 0; i < 5; ++i) pool.activateOne();  // made[5] stays free

    // Hold 1 and 3, retire 2 (appending a placement, which takes the last
    // free one, made[5]), and hold that placement when the walk reaches it.
    bool placed = false;
    for (Particle3D* particle = pool.first(); particle; particle = pool.next()) {
        if (particle == made[1] || particle == made[3] || particle == made[5]) {
            EXPECT_TRUE(pool.holdCurrent(particle));
        }
        if (particle == made[0]) {
            EXPECT_FALSE(pool.holdCurrent(made[4])) << "not where the walk stands";
        }
        if (particle == made[2] && !placed) {
            placed = true;
            pool.retireCurrent();
            EXPECT_FALSE(pool.holdCurrent(made[2])) << "already retired";
            EXPECT_EQ(pool.activateOne(), made[5]);
            EXPECT_EQ(pool.activateOne(), made[2]) << "its own slot, freed";
        }
    }
    EXPECT_EQ(pool.heldCount(), 3u);
    EXPECT_EQ(pool.activeCount(), 6u) << "held particles stay listed";
    EXPECT_EQ(pool.activateOne(), nullptr) << "a held particle's slot is not free";
    pool.retireHeld();
    EXPECT_EQ(pool.heldCount(), 0u);
    EXPECT_EQ(pool.getActiveDataList(), ParticlePool::List({made[0], made[4], made[2]}));
    EXPECT_EQ(pool.getUnActiveDataList(), ParticlePool::List({made[1], made[3], made[5]}));

    // Held, then everything retired in the same walk: nothing stays held.
    pool.first();
    EXPECT_TRUE(pool.holdCurrent(made[0]));
    pool.retireAll();
    EXPECT_EQ(pool.heldCount(), 0u);
    EXPECT_FALSE(pool.holdCurrent(made[0])) << "the walk was ended";
    pool.retireHeld();
    EXPECT_EQ(pool.activeCount(), 0u);
    EXPECT_EQ(pool.freeCount(), 6u);
    pool.deleteAll();
}

// A callee may append a particle while the walk stands on the one it has
// just retired (a placement, which in a full pool takes the retired object
// straight back); the walk goes on with it, also when the retired particle
// was the last or the only one.
TEST_F(PoolTest, AParticleAppendedAfterRetiringTheLastIsWalked) {
    struct Row {
        const char* name;
        int live;    // particles live before the walk
        bool spare;  // a free particle waits before the retired one
    };
    const Row rows[] = {
        {"only_one_taken_back", 1, false},
        {"only_one_spare_taken", 1, true},
        {"last_of_three_taken_back", 3, false},
        {"last_of_three_spare_taken", 3, true},
    };
    for (const Row& row : rows) {
        ParticlePool pool;
        const std::vector<Particle3D*> made = addParticles(pool, row.live + (row.spare ? 1 : 0));
        for (int i = 0; i < row.live; ++i) pool.activateOne();
        Particle3D* const last = made[row.live - 1];
        Particle3D* const appended = row.spare ? made.back() : last;
        std::vector<Particle3D*> expected(made.begin(), made.begin() + row.live);
        expected.push_back(appended);

        std::vector<Particle3D*> walked;
        bool placed = false;
        for (Particle3D* particle = pool.first(); particle; particle = pool.next()) {
            walked.push_back(particle);
            if (particle != last || placed) continue;
            pool.retireCurrent();
            EXPECT_EQ(pool.activateOne(), appended) << row.name;
            placed = true;
        }
        EXPECT_EQ(walked, expected) << row.name;
        pool.deleteAll();
    }
}

TEST_F(PoolTest, ANewParticleHasTheDocumentedDefaults) {
    PSParticle3D particle;
    EXPECT_EQ(particle.timeToLive, 10.0f);
    EXPECT_EQ(particle.totalTimeToLive, 10.0f);
    EXPECT_EQ(particle.mass, 1.0f);
    EXPECT_EQ(particle.radius, 0.87f);
    EXPECT_EQ(particle.textureAnimationTimeStep, 0.1f);
    EXPECT_TRUE(particle.textureAnimationDirectionUp);
    EXPECT_EQ(particle.rotationAxis, Vec3(0, 0, 1));
    EXPECT_EQ(particle.color, Vec4(1, 1, 1, 1));
    EXPECT_EQ(particle.uvUpperRight, Vec2(1, 1));
    EXPECT_EQ(particle.width * particle.height * particle.depth, 1.0f);
}

TEST_F(PoolTest, TimeFractionVelocityAndOwnDimensions) {
    struct Case {
        float total, left, fraction;
    };
    for (const Case& c : {Case{4, 1, 0.75f}, Case{4, 4, 0.0f}, Case{0, 0, 1.0f}, Case{0, -1, 1.0f}}) {
        PSParticle3D particle;
        particle.totalTimeToLive = c.total;
        particle.timeToLive = c.left;
        particle.process(0.1f);
        EXPECT_EQ(particle.timeFraction, c.fraction) << c.total << " " << c.left;
    }

    PSParticle3D particle;
    particle.setOwnDimensions(0, 20, 0);
    EXPECT_TRUE(particle.ownDimensions);
    EXPECT_EQ(particle.width, 1.0f);
    EXPECT_EQ(particle.height, 20.0f);
    EXPECT_EQ(particle.depth, 1.0f);
    EXPECT_EQ(particle.radius, 10.0f);

    particle.originalVelocity = 3;
    particle.direction = Vec3(0, 4, 0);
    EXPECT_EQ(particle.calculateVelocity(), 12.0f);  // no scaled length yet
    particle.originalScaledDirectionLength = 2;
    EXPECT_EQ(particle.calculateVelocity(), 6.0f);
}

TEST_F(PoolTest, SlaveBehaviourFollowsALiveMasterOnly) {
    EXPECT_EQ(PSBehaviourManager::getInstance()->createBehaviour("slave"), nullptr);
    EXPECT_NE(PSBehaviourManager::getInstance()->getTranslator("Slave"), nullptr);
    EXPECT_EQ(PSBehaviourManager::getInstance()->getTranslator("slave"), nullptr);
    auto* behaviour = static_cast<PSSlaveBehaviour*>(PSBehaviourManager::getInstance()->createBehaviour("Slave"));
    ASSERT_NE(behaviour, nullptr);
    behaviour->setBehaviourType("Slave");
    behaviour->notifyRescaled(Vec3(2, 2, 2));
    PSParticle3D master;
    master.position = Vec3(1, 2, 3);
    master.direction = Vec3(0, 0, 5);
    behaviour->setMasterParticle(&master);

    PSParticle3D slave;
    slave.copyBehaviours({behaviour});
    ASSERT_EQ(slave.behaviours.size(), 1u);
    auto* copy = static_cast<PSSlaveBehaviour*>(slave.behaviours[0]);
    EXPECT_EQ(copy->getBehaviourType(), "Slave");
    EXPECT_EQ(copy->getBehaviourScale(), Vec3(2, 2, 2));
    EXPECT_EQ(copy->getMasterParticle(), nullptr);  // every copy starts without a master

    copy->setMasterParticle(&master);
    slave.process(0.1f);
    EXPECT_EQ(slave.position, Vec3(1, 2, 3));
    EXPECT_EQ(slave.direction, Vec3(0, 0, 5));
    master.position = Vec3(9, 9, 9);
    master.eventFlags = PSParticle3D::PEF_EXPIRED;
    slave.process(0.1f);
    EXPECT_EQ(slave.position, Vec3(1, 2, 3));
}

}  // namespace
}  // namespace test
}  // namespace tessel
