/*
 * Checks ParticleSystem's simulation without drawing. RecordingSystem overrides
 * updateQuadWithParticle to record each live particle's position, size, rotation and colour,
 * counts postStep calls, and its step() clears the record before calling update, so drawn holds
 * only the latest update. plain() builds a gravity-mode system with no spreads, and SetUp seeds
 * the shared random engine so spreads repeat. The tests cover emission timing, duration, parameter
 * read-back, death and replacement, both emitter modes, change over life, position types, removal
 * on finish and blend functions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

#include "tessel/content/particle_system.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/string_utils.h"

namespace tessel {
namespace {

// The simulation without drawing: records what each frame would draw.
class RecordingSystem : public ParticleSystem {
public:
    // Returns an autoreleased system, which the pool clear in TearDown frees unless a test
    // retained it.
    static RecordingSystem* create(int total) {
        auto* system = new RecordingSystem();
        system->initWithTotalParticles(total);
        system->autorelease();
        return system;
    }
    // Called once per live particle in each update with the position its quad would use.
    void updateQuadWithParticle(ParticleData* particle, const Vec2& position) override {
        drawn.push_back({position, particle->size, particle->rotation, particle->color});
    }
    // Counts updates; three steps must give three calls.
    void postStep() override { ++steps; }
    void step(float dt) {
        // Cleared first so drawn holds only this update's particles.
        drawn.clear();
        update(dt);
    }
    struct Drawn {
        Vec2 position;
        float size;
        float rotation;
        ColorRGBAFloat color;
    };
    std::vector<Drawn> drawn;
    int steps = 0;
};

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { getRandomEngine().seed(7); }
    void TearDown() override {
        // The current pool is drained before and after purgeDirector so autoreleased objects from
        // the test are freed before the next one starts.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // A gravity-mode system with no spreads: every particle is alike.
    static RecordingSystem* plain(int total, float rate, float life) {
        RecordingSystem* s = RecordingSystem::create(total);
        s->setEmissionRate(rate);
        s->setLife(life);
        s->setDuration(ParticleSystem::DURATION_INFINITY);
        s->setStartColor(ColorRGBAFloat(1, 1, 1, 1));
        s->setEndColor(ColorRGBAFloat(1, 1, 1, 1));
        s->setStartSize(10);
        s->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        s->setPositionType(ParticleSystem::PositionType::GROUPED);
        return s;
    }
};

TEST_F(ParticleSystemTest, EmissionFollowsTheRateCapacityAndDuration) {
    RecordingSystem* s = plain(10, 4, 100);
    s->step(1.0f);
    EXPECT_EQ(s->getParticleCount(), 3);  // the counter runs 1.0, 0.75, 0.5, 0.25
    s->step(1.0f);
    // The second second adds four more, one per quarter second, for 7.
    EXPECT_EQ(s->getParticleCount(), 7);
    s->step(1.0f);
    // Eleven would be owed, but the count stops at the capacity of 10.
    EXPECT_EQ(s->getParticleCount(), 10);  // full
    EXPECT_EQ(s->getParticleIndex(), 10);
    EXPECT_EQ(s->steps, 3);
    EXPECT_TRUE(s->isActive());

    RecordingSystem* timed = plain(100, 10, 100);
    // After 1.5 + 1.0 s the two-second duration is over and emission stops.
    timed->setDuration(2);
    timed->step(1.5f);
    EXPECT_TRUE(timed->isActive());
    timed->step(1.0f);
    EXPECT_FALSE(timed->isActive());
    // Elapsed time reads back as the duration, 2, not 2.5.
    EXPECT_FLOAT_EQ(timed->getElapsed(), 2);
    const int emitted = timed->getParticleCount();
    timed->step(1.0f);
    // An inactive system emits nothing more, and a life of 100 s means none die.
    EXPECT_EQ(timed->getParticleCount(), emitted);

    // A life of 0 gives an endless rate: every record fills at once, and
    // lives of 0 end in the same update; nothing is drawn.
    RecordingSystem* flash = plain(5, 0, 0);
    // 5 / 0 in float is positive infinity.
    flash->setEmissionRate(5.0f / 0.0f);
    flash->step(0.1f);
    EXPECT_EQ(flash->getParticleCount(), 0);
    EXPECT_TRUE(flash->drawn.empty());
}

TEST_F(ParticleSystemTest, PlainParametersReadBackWhatWasSetAndSteerTheUpdate) {
    RecordingSystem* s = plain(4, 1, 100);
    s->setConfigName("sparks");
    s->setPlistFile("/res/particle/sparks.plist");
    s->setEmitCounter(0.5f);
    EXPECT_EQ(s->getConfigName(), "sparks");
    EXPECT_EQ(s->getPlistFile(), "/res/particle/sparks.plist");
    EXPECT_FLOAT_EQ(s->getEmitCounter(), 0.5f);

    // Emission owed and the time already run are taken up by the next update.
    s->setDuration(3);
    // Starts 2.5 s into a 3 s run.
    s->setElapsed(2.5f);
    s->step(0.75f);
    EXPECT_EQ(s->getParticleCount(), 1);  // 0.5 + 0.75 owed
    EXPECT_FALSE(s->isActive());          // 3.25 s run

    // Reactivated with endless duration and nothing owed, 1.5 s at rate 1 emits one more.
    s->setActive(true);
    s->setDuration(ParticleSystem::DURATION_INFINITY);
    s->setEmitCounter(0);
    s->step(1.5f);
    EXPECT_EQ(s->getParticleCount(), 2);
    s->setActive(false);
    // An inactive system emits nothing over 5 s, and none die with a life of 100.
    s->step(5.0f);
    EXPECT_EQ(s->getParticleCount(), 2);

    // The live count stays within the records held.
    s->setParticleCount(1);
    // The count is clamped to [0, capacity]: 99 becomes 4 and -1 becomes 0.
    EXPECT_EQ(s->getParticleCount(), 1);
    s->setParticleCount(99);
    EXPECT_EQ(s->getParticleCount(), 4);
    s->setParticleCount(-1);
    EXPECT_EQ(s->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, DeadParticlesAreReplacedByTheLastLiveOne) {
    // A rate of 1e6 fills all four records in the tiny first step.
    RecordingSystem* s = plain(4, 1e6f, 1);
    s->setLifeVar(0.5f);
    s->step(1e-5f);  // all four born, lives from 0.5 to 1.5
    ASSERT_EQ(s->getParticleCount(), 4);
    // Stopped so no new particle takes the freed record.
    s->stopSystem();
    std::vector<float> lives;
    for (int i = 0; i < 4; ++i) lives.push_back(s->getParticles()[i].timeToLive);
    const float shortest = *std::min_element(lives.begin(), lives.end());
    // Stepping just past the shortest life kills exactly one; the last live record is moved into
    // its slot, so the first three records all hold live particles.
    s->step(shortest + 0.001f);
    EXPECT_EQ(s->getParticleCount(), 3);
    EXPECT_EQ(s->drawn.size(), 3u);  // every live particle was updated once
    for (int i = 0; i < 3; ++i) EXPECT_GT(s->getParticles()[i].timeToLive, 0);

    // Reset: the live particles die at the next update, and emission
    // restarts in it (one free record).
    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->getElapsed(), 0);
    // Emission runs before the killing here, so only the one free record is filled; then the three
    // reset particles die, leaving a new one with at least 0.5 s minus the step to live.
    s->step(0.0001f);
    EXPECT_EQ(s->getParticleCount(), 1);
    EXPECT_GT(s->getParticles()[0].timeToLive, 0.4f);
}

TEST_F(ParticleSystemTest, GravityModeMovesAndTurnsParticles) {
    RecordingSystem* s = plain(1, 1e6f, 10);
    s->setGravity(Vec2(0, -10));
    // Two particles are owed but only one fits, and it has barely moved.
    s->step(2e-6f);
    ASSERT_EQ(s->getParticleCount(), 1);
    s->step(1.0f);
    ASSERT_EQ(s->drawn.size(), 1u);
    EXPECT_NEAR(s->drawn[0].position.y, -10, 1e-3);  // v = -10 after 1 s, then moved by it

    RecordingSystem* flipped = plain(1, 1e6f, 10);
    flipped->setGravity(Vec2(3, -10));
    // With y flipped, gravity (3, -10) lands the particle at (-3, 10): both drawn components come
    // out negated here.
    flipped->setYCoordFlipped(-1);
    flipped->step(2e-6f);
    flipped->step(1.0f);
    EXPECT_NEAR(flipped->drawn[0].position.y, 10, 1e-3);
    EXPECT_NEAR(flipped->drawn[0].position.x, -3, 1e-3);

    // Rotation is direction: straight up is -90.
    RecordingSystem* up = plain(1, 1e6f, 10);
    up->setAngle(90);
    up->setSpeed(50);
    up->setRotationIsDir(true);
    up->step(2e-6f);
    up->step(0.1f);
    // Angle 90 at speed 50 for 0.1 s moves 5 up, and the rotation reads -90.
    EXPECT_NEAR(up->drawn[0].rotation, -90, 1e-3);
    EXPECT_NEAR(up->drawn[0].position.y, 5, 1e-3);

    // Radial acceleration pushes away from the emitter, tangential turns.
    RecordingSystem* radial = plain(1, 1e6f, 10);
    radial->setPosVar(Vec2(0, 0));
    // The source sits at (10, 0); 100 of radial acceleration for 0.1 s gives speed 10 along +x and
    // a move of 1, so x reaches 11.
    radial->setSourcePosition(Vec2(10, 0));
    radial->setRadialAccel(100);
    radial->step(2e-6f);
    radial->step(0.1f);
    EXPECT_NEAR(radial->drawn[0].position.x, 11, 1e-3);
    EXPECT_NEAR(radial->drawn[0].position.y, 0, 1e-3);
}

TEST_F(ParticleSystemTest, RadiusModeCirclesTheEmitter) {
    RecordingSystem* s = plain(1, 1e6f, 10);
    s->setEmitterMode(ParticleSystem::Mode::RADIUS);
    s->setStartRadius(100);
    s->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    s->step(2e-6f);
    s->step(0.5f);
    // At angle 0 and radius 100 the particle is drawn at (-cos 0 × 100, -sin 0 × 100) = (-100, 0).
    EXPECT_NEAR(s->drawn[0].position.x, -100, 1e-3);
    EXPECT_NEAR(s->drawn[0].position.y, 0, 1e-3);

    s->setRotatePerSecond(90);
    s->setEndRadius(0);
    s->resetSystem();
    // Capacity is full during this update's emission, so none is born until the next step.
    s->step(0.0001f);  // the old particle dies
    s->step(2e-6f);    // a new one is born, shrinking to the centre over 10 s
    s->step(1.0f);
    EXPECT_NEAR(s->drawn[0].position.x, 0, 1e-2);
    // After 1 s the angle is 90 and the radius has shrunk from 100 to 90, giving (0, -90).
    EXPECT_NEAR(s->drawn[0].position.y, -90, 1e-2);
}

TEST_F(ParticleSystemTest, ColourSizeAndSpinChangeOverLife) {
    RecordingSystem* s = plain(1, 1e6f, 2);
    s->setStartColor(ColorRGBAFloat(1, 0, 0, 1));
    s->setEndColor(ColorRGBAFloat(0, 0, 1, 0));
    s->setStartSize(10);
    s->setEndSize(30);
    s->setStartSpin(0);
    s->setEndSpin(180);
    s->step(2e-6f);
    // One second of a two-second life is halfway: red 1 to 0 gives 0.5, blue 0 to 1 gives 0.5,
    // size 10 to 30 gives 20 and spin 0 to 180 gives 90.
    s->step(1.0f);
    ASSERT_EQ(s->drawn.size(), 1u);
    EXPECT_NEAR(s->drawn[0].color.r, 0.5f, 1e-3);
    EXPECT_NEAR(s->drawn[0].color.b, 0.5f, 1e-3);
    EXPECT_NEAR(s->drawn[0].color.a, 0.5f, 1e-3);
    EXPECT_NEAR(s->drawn[0].size, 20, 1e-3);
    EXPECT_NEAR(s->drawn[0].rotation, 90, 1e-3);

    // Spreads are clamped at birth: colours to [0, 1], sizes to 0 and above.
    RecordingSystem* spread = plain(50, 1e6f, 5);
    // A colour spread of 3 would push channels far outside [0, 1], and a size spread of 40 could
    // take 10 below zero.
    spread->setStartColorVar(ColorRGBAFloat(3, 3, 3, 3));
    spread->setStartSizeVar(40);
    spread->step(0.001f);
    for (const auto& p : spread->getParticles()) {
        EXPECT_GE(p.color.r, 0);
        EXPECT_LE(p.color.r, 1);
        EXPECT_GE(p.size, 0);
    }
}

TEST_F(ParticleSystemTest, ASeededEngineRepeatsARun) {
    auto run = [] {
        // Reseeding inside the run makes both runs draw the same random values.
        getRandomEngine().seed(42);
        RecordingSystem* s = plain(20, 50, 1);
        s->setLifeVar(0.5f);
        s->setSpeed(30);
        s->setSpeedVar(20);
        s->setAngleVar(180);
        s->setPosVar(Vec2(5, 5));
        std::vector<float> out;
        for (int frame = 0; frame < 30; ++frame) {
            s->step(1.0f / 30);
            // Both coordinates are folded into one float so the two runs compare as one vector.
            for (const auto& d : s->drawn) out.push_back(d.position.x + 1000 * d.position.y);
        }
        return out;
    };
    const std::vector<float> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}

TEST_F(ParticleSystemTest, PositionTypesPlaceParticlesAgainstTheMovingEmitter) {
    Node* parent = Node::create();
    // Retained so it outlives the loop; each system is added and removed again.
    parent->retain();
    struct Case {
        ParticleSystem::PositionType type;
        float expectedX;  // after the emitter moved +50 in x
    } cases[] = {{ParticleSystem::PositionType::FREE, -50},
                 {ParticleSystem::PositionType::RELATIVE, -50},
                 {ParticleSystem::PositionType::GROUPED, 0}};
    for (const auto& c : cases) {
        RecordingSystem* s = plain(1, 1e6f, 10);
        s->setPositionType(c.type);
        parent->addChild(s);
        s->step(2e-6f);
        // The emitter moves 50 in x after its particle was born.
        s->setPosition(50, 0);
        s->step(0.1f);
        ASSERT_EQ(s->drawn.size(), 1u);
        // Free and relative particles stay where they were born in the
        // parent's space; grouped ones move with the emitter.
        EXPECT_NEAR(s->drawn[0].position.x, c.expectedX, 1e-3) << static_cast<int>(c.type);
        s->removeFromParent();
    }
    parent->release();
}

TEST_F(ParticleSystemTest, AutoRemovalTakesTheFinishedSystemOutOfItsParent) {
    Node* parent = Node::create();
    parent->retain();
    RecordingSystem* s = plain(2, 1000, 0.5f);
    s->setDuration(0.01f);
    s->setAutoRemoveOnFinish(true);
    parent->addChild(s);
    // Retained so the system survives leaving its parent and can still be checked.
    s->retain();
    s->step(0.003f);
    // After 0.023 s the 0.01 s duration is over, but particles with 0.5 s to live remain, so the
    // system stays.
    s->step(0.02f);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->getParent(), parent);
    s->step(1.0f);
    // Once the last particle has died, the finished system leaves its parent.
    EXPECT_EQ(s->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    s->release();
    parent->release();
}

TEST_F(ParticleSystemTest, AutoRemovalWaitsForEmissionToStop) {
    constexpr float kFrame = 1.0f / 60;
    // A system that still emits stays through moments with no particle
    // alive; one whose emission stopped leaves once none is left.
    const struct {
        const char* name;
        float rate;
        float life;
        float duration;
        bool autoRemove;
        std::function<void(RecordingSystem*)> drive;  // ends with no particle alive
        bool leaves;
    } rows[] = {
        // Emissions come every 15 frames from frame 16; frame 111 emits none.
        {"looping, restarted", 4, 1, ParticleSystem::DURATION_INFINITY, true,
         [](RecordingSystem* s) {
             for (int i = 0; i < 110; ++i) s->step(kFrame);
             ASSERT_GT(s->getParticleCount(), 0);
             s->resetSystem();
             // Resetting kills the live particles, but an endless system still emitting stays in
             // its parent.
             s->step(kFrame);
         },
         false},
        {"looping, restarted, no auto-remove", 4, 1, ParticleSystem::DURATION_INFINITY, false,
         [](RecordingSystem* s) {
             for (int i = 0; i < 110; ++i) s->step(kFrame);
             s->resetSystem();
             s->step(kFrame);
         },
         false},
        // One particle every 2 s living 1 s: alone from about 2 s to 3 s.
        {"slow loop, in a gap", 0.5f, 1, ParticleSystem::DURATION_INFINITY, true,
         [](RecordingSystem* s) {
             int alive = 0;
             for (int i = 0; i < 200; ++i) {
                 s->step(kFrame);
                 alive = std::max(alive, s->getParticleCount());
             }
             // At most one particle is alive at once, and the run ends in a gap with none alive.
             ASSERT_EQ(alive, 1);
         },
         false},
        {"slow loop, stopped in a gap", 0.5f, 1, ParticleSystem::DURATION_INFINITY, true,
         [](RecordingSystem* s) {
             for (int i = 0; i < 200; ++i) s->step(kFrame);
             s->stopSystem();
             // Stopped during a gap, with no live particles, the system leaves at the next update.
             s->step(kFrame);
         },
         true},
        {"slow loop, duration over in a gap", 0.5f, 1, 3.2f, true,
         [](RecordingSystem* s) {
             // The 3.2 s duration ends after the particle born near 2 s has died, so after 200
             // frames none is alive and emission is over.
             for (int i = 0; i < 200; ++i) s->step(kFrame);
         },
         true},
        {"stopped", 4, 1, ParticleSystem::DURATION_INFINITY, true,
         [](RecordingSystem* s) {
             for (int i = 0; i < 110; ++i) s->step(kFrame);
             s->stopSystem();
             // 61 frames outlast the 1 s life, so every particle has died.
             for (int i = 0; i < 61; ++i) s->step(kFrame);
         },
         true},
        {"stopped, no auto-remove", 4, 1, ParticleSystem::DURATION_INFINITY, false,
         [](RecordingSystem* s) {
             for (int i = 0; i < 110; ++i) s->step(kFrame);
             s->stopSystem();
             for (int i = 0; i < 61; ++i) s->step(kFrame);
         },
         false},
        {"burst", 1000, 0.5f, 0.01f, true,
         [](RecordingSystem* s) {
             for (int i = 0; i < 40; ++i) s->step(kFrame);
         },
         true},
        // No emission of its own: particles added by hand.
        {"burst by hand", 0, 0.5f, ParticleSystem::DURATION_INFINITY, true,
         [](RecordingSystem* s) {
             // With a rate of 0 the system emits nothing itself, so it leaves once the hand-added
             // particles die.
             for (int i = 0; i < 3; ++i) s->addParticle();
             for (int i = 0; i < 40; ++i) s->step(kFrame);
         },
         true},
    };
    Node* parent = Node::create();
    parent->retain();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSystem* s = plain(20, row.rate, row.life);
        s->setDuration(row.duration);
        s->setAutoRemoveOnFinish(row.autoRemove);
        parent->addChild(s);
        s->retain();
        row.drive(s);
        // Every row's drive must end with no particle alive, so the parent check tests only
        // emission state and the flag.
        EXPECT_EQ(s->getParticleCount(), 0);
        EXPECT_EQ(s->getParent(), row.leaves ? nullptr : parent);
        // Systems that stayed and still emit run another 150 frames to show they go on emitting
        // and stay in the parent.
        if (!row.leaves && s->isActive()) {
            int emitted = 0;
            for (int i = 0; i < 150; ++i) {
                s->step(kFrame);
                emitted = std::max(emitted, s->getParticleCount());
            }
            EXPECT_GT(emitted, 0);  // goes on emitting
            EXPECT_EQ(s->getParent(), parent);
        }
        if (s->getParent()) s->removeFromParent();
        s->release();
    }
    parent->release();
}

TEST_F(ParticleSystemTest, BlendFunctionsFollowTheTexture) {
    RecordingSystem* s = plain(1, 1, 1);
    // With no texture the blend function is premultiplied alpha.
    EXPECT_EQ(s->getBlendFunc(), BlendFunc::PREMULTIPLIED_ALPHA);
    s->setBlendAdditive(true);
    EXPECT_TRUE(s->isBlendAdditive());
    s->setBlendAdditive(false);
    EXPECT_EQ(s->getBlendFunc(), BlendFunc::PREMULTIPLIED_ALPHA);
    // Initialising again with -1 or a count above kMaxTotalParticles returns false.
    EXPECT_FALSE(s->initWithTotalParticles(-1));
    EXPECT_FALSE(s->initWithTotalParticles(ParticleSystem::kMaxTotalParticles + 1));
}

}  // namespace
}  // namespace tessel
