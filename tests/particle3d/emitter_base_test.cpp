/*
 * Drives single emitters made by straightEmitter directly, with no scene or frame loop, and checks
 * what the shared emitter code computes. That covers how many particles a frame requests under odd
 * rates, force emission, duration and repeat delay, and how directions spread within an angle. It
 * also covers the values a fresh particle receives, how dimensions and the derived position depend
 * on the owning technique and its rescale, and what a clone carries. Counts are read after
 * notifyStart, which the tests show rearms a burst and restarts a duration. The last test covers
 * the two vector helpers used for directions.
 */
#include <cmath>
#include <limits>
#include <set>

#include "ps_test_support.h"
#include "tessel/particle3d/runtime/ps_limits.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"

namespace tessel {
namespace test {
namespace {

using EmitterBaseTest = ParticleTest;

// Asks the emitter for its count the given number of times with the same frame time, so the list
// shows how a fraction left over from one call changes the next.
std::vector<uint32_t> counts(PSEmitter* emitter, float frame, int frames) {
    std::vector<uint32_t> result;
    for (int i = 0; i < frames; ++i) result.push_back(emitter->calculateRequestedParticles(frame));
    return result;
}

float degreesBetween(const Vec3& a, const Vec3& b) {
    // Divides in double and clamps the cosine to [-1, 1] before acos, since rounding can push the
    // ratio for parallel vectors just past 1, where acos returns NaN.
    const double c = Vec3::dot(a, b) / (static_cast<double>(a.length()) * b.length());
    return static_cast<float>(std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / M_PI);
}

TEST_F(EmitterBaseTest, TheRateCarriesItsRemainderAndForceEmissionFiresOncePerStart) {
    PSPointEmitter* emitter = straightEmitter(10, 3);
    emitter->notifyStart();
    // Rate 10 over 0.25 s is 2.5 a frame: the first frame gives 2 and keeps 0.5, the second gives
    // 3 from 3.0, and so on, so each pair of frames gives 5.
    EXPECT_EQ(counts(emitter, 0.25f, 4), (std::vector<uint32_t>{2, 3, 2, 3}));

    // With force emission the whole rate, 7, goes out in the first frame after a start and nothing
    // follows.
    PSPointEmitter* burst = straightEmitter(7, 3, 100, true);
    burst->notifyStart();
    EXPECT_EQ(counts(burst, 0.25f, 3), (std::vector<uint32_t>{7, 0, 0}));
    // Starting again rearms the burst, as does a start after unPrepare below.
    burst->notifyStart();
    EXPECT_EQ(counts(burst, 0.25f, 2), (std::vector<uint32_t>{7, 0}));
    burst->unPrepare();
    burst->notifyStart();
    EXPECT_EQ(counts(burst, 0.25f, 1), (std::vector<uint32_t>{7}));
}

TEST_F(EmitterBaseTest, OddRatesOweNoParticlesAndHugeOnesAreBounded) {
    struct Case {
        float rate;
        bool force;
        uint32_t expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, infinite and negative rates request nothing, with or without force emission, while an
    // enormous rate is capped at kMaxParticlesPerSystem.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), false, 0}, {inf, false, 0},  {-inf, false, 0},
        {-5, false, 0},  {-5, true, 0}, {std::numeric_limits<float>::quiet_NaN(), true, 0},
        {1e30f, false, kMaxParticlesPerSystem}, {1e30f, true, kMaxParticlesPerSystem},
    };
    for (const Case& c : cases) {
        PSPointEmitter* emitter = straightEmitter(c.rate, 3, 100, c.force);
        emitter->notifyStart();
        EXPECT_EQ(emitter->calculateRequestedParticles(0.5f), c.expected) << c.rate << " " << c.force;
        // The emitter recovers when the rate becomes sane again.
        emitter->setEmissionRateAttribute(fixedValue(4));
        emitter->setForceEmission(false);
        emitter->notifyStart();
        // Rate 4 over 0.5 s asks for 2, so the odd rate left no remainder or stuck state behind.
        EXPECT_EQ(emitter->calculateRequestedParticles(0.5f), 2u) << c.rate;
    }
    // A null rate attribute requests nothing.
    PSPointEmitter* none = straightEmitter(10, 3);
    none->setEmissionRateAttribute(nullptr);
    EXPECT_EQ(none->calculateRequestedParticles(1), 0u);
}

TEST_F(EmitterBaseTest, DurationAndRepeatDelayCycle) {
    PSPointEmitter* cycling = straightEmitter(10, 3);
    cycling->setDurationAttribute(fixedValue(2));
    cycling->setRepeatDelayAttribute(fixedValue(1));
    cycling->notifyStart();
    // Duration 2 s at 0.5 s frames is four frames of 5 (rate 10 × 0.5), and the 1 s repeat delay
    // is two empty frames before the cycle restarts; after two cycles the emitter is still not
    // done.
    EXPECT_EQ(counts(cycling, 0.5f, 12), (std::vector<uint32_t>{5, 5, 5, 5, 0, 0, 5, 5, 5, 5, 0, 0}));
    EXPECT_FALSE(cycling->isEmitterDone());

    PSPointEmitter* once = straightEmitter(10, 3);
    once->setDurationAttribute(fixedValue(2));
    once->notifyStart();
    // Without a repeat delay the emitter stays silent after its duration and reports itself done.
    EXPECT_EQ(counts(once, 0.5f, 8), (std::vector<uint32_t>{5, 5, 5, 5, 0, 0, 0, 0}));
    EXPECT_TRUE(once->isEmitterDone());
    once->notifyStart();  // a start runs the duration again
    EXPECT_EQ(counts(once, 0.5f, 1), (std::vector<uint32_t>{5}));

    // The first enabled state set is what every start returns to.
    PSPointEmitter* off = straightEmitter(10, 3);
    off->setEnabled(false);
    off->setEnabled(true);
    off->setEnabled(false);
    off->notifyStart();
    EXPECT_TRUE(!off->isEnabled());
}

TEST_F(EmitterBaseTest, AFixedAngleIsAMaximumAndARandomOneIsExact) {
    PSPointEmitter* emitter = straightEmitter(10, 3, 1);
    // The direction is kept as given, and a normalised copy is used for emission: (0, 0, 2)
    // becomes (0, 0, 1).
    emitter->setParticleDirection(Vec3(0, 0, 2));
    EXPECT_EQ(emitter->getParticleDirection(), Vec3(0, 0, 1));
    EXPECT_EQ(emitter->getOriginalParticleDirection(), Vec3(0, 0, 2));
    // A fixed angle of 20 is an upper bound: each of 500 directions lies within 20 degrees of the
    // axis, give or take float error, and the widest being above 18 shows the cone is filled out
    // to its edge.
    emitter->setAngleAttribute(fixedValue(20));
    float widest = 0;
    PSParticle3D particle;
    for (int i = 0; i < 500; ++i) {
        emitter->initParticleDirection(&particle);
        const float angle = degreesBetween(particle.direction, Vec3(0, 0, 1));
        ASSERT_LE(angle, 20.001f);
        widest = std::max(widest, angle);
        EXPECT_NEAR(particle.originalDirectionLength, 1.0f, 1e-5f);
    }
    EXPECT_GT(widest, 18.0f);

    // A random attribute between 10 and 10 always yields 10, and a random angle is used as the
    // exact deviation, so every direction sits at 10 degrees.
    emitter->setAngleAttribute(randomBetween(10, 10));
    for (int i = 0; i < 100; ++i) {
        emitter->initParticleDirection(&particle);
        ASSERT_NEAR(degreesBetween(particle.direction, Vec3(0, 0, 1)), 10.0f, 0.01f);
    }
}

TEST_F(EmitterBaseTest, InitialisesParticlesFromItsSettings) {
    PSPointEmitter* emitter = straightEmitter(10, 3, 5);
    // The texture coordinate range is inclusive at both ends: 300 draws hit all of 2, 3 and 4.
    emitter->setParticleTextureCoordsRangeStart(2);
    emitter->setParticleTextureCoordsRangeEnd(4);
    // Each channel lies between its two range ends, so y, which is equal at both ends, stays
    // exactly 0.5, and z stays between 0 and 0.5.
    emitter->setParticleColorRangeStart(Vec4(1, 0.5f, 0, 1));
    emitter->setParticleColorRangeEnd(Vec4(0, 0.5f, 0.5f, 1));
    emitter->setMassAttribute(fixedValue(2));
    // Interpolated component by component between the two quaternions, so z and w sum to 1 for
    // every draw.
    emitter->setParticleOrientationRangeStart(Quaternion(0, 0, 0, 1));
    emitter->setParticleOrientationRangeEnd(Quaternion(0, 0, 1, 0));
    std::set<uint16_t> indices;
    PSParticle3D particle;
    for (int i = 0; i < 300; ++i) {
        emitter->initParticleForEmission(&particle);
        indices.insert(particle.textureCoordsCurrent);
        ASSERT_GE(particle.color.x, 0.0f);
        ASSERT_LE(particle.color.x, 1.0f);
        ASSERT_EQ(particle.color.y, 0.5f);
        ASSERT_LE(particle.color.z, 0.5f);
        ASSERT_EQ(particle.originalColor, particle.color);
        // Orientations lie between the ends of the range (not normalised).
        ASSERT_GE(particle.orientation.z, 0.0f);
        ASSERT_LE(particle.orientation.z, 1.0f);
        ASSERT_NEAR(particle.orientation.z + particle.orientation.w, 1.0f, 1e-6f);
        ASSERT_EQ(particle.originalOrientation, particle.orientation);
    }
    EXPECT_EQ(indices, (std::set<uint16_t>{2, 3, 4}));
    EXPECT_EQ(particle.parentEmitter, emitter);
    // The direction is the default (0, 1, 0) times velocity 5, and the same 5 is kept as
    // originalVelocity and as the scaled direction length; time to live 3 is straightEmitter's
    // second argument.
    EXPECT_EQ(particle.direction, Vec3(0, 5, 0));
    EXPECT_EQ(particle.originalVelocity, 5.0f);
    EXPECT_EQ(particle.originalScaledDirectionLength, 5.0f);
    EXPECT_EQ(particle.mass, 2.0f);
    EXPECT_EQ(particle.timeToLive, 3.0f);
    EXPECT_EQ(particle.totalTimeToLive, 3.0f);

    // Null attributes fall back: velocity 1, mass 1, time to live 10.
    emitter->setVelocityAttribute(nullptr);
    emitter->setMassAttribute(nullptr);
    emitter->setTimeToLiveAttribute(nullptr);
    emitter->initParticleForEmission(&particle);
    EXPECT_EQ(particle.direction, Vec3(0, 1, 0));
    EXPECT_EQ(particle.mass, 1.0f);
    EXPECT_EQ(particle.timeToLive, 10.0f);
}

TEST_F(EmitterBaseTest, DimensionsComeFromTheSetAttributesOrTheTechniqueDefaults) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setDefaultWidth(7);
    PSPointEmitter* defaults = straightEmitter(1, 1);
    technique->addEmitter(defaults);
    // Rescale (2, 3, 4) multiplies each dimension: the technique's default width 7 becomes 14, and
    // height and depth are the technique's defaults times 3 and 4.
    defaults->notifyRescaled(Vec3(2, 3, 4));
    PSParticle3D particle;
    defaults->initParticleDimensions(&particle);
    EXPECT_FALSE(particle.ownDimensions);
    EXPECT_EQ(particle.width, 14.0f);
    EXPECT_EQ(particle.height, 150.0f);
    EXPECT_EQ(particle.depth, 200.0f);
    EXPECT_EQ(particle.radius, 100.0f);

    PSPointEmitter* widthOnly = straightEmitter(1, 1);
    widthOnly->notifyRescaled(Vec3(2, 3, 4));
    // This emitter belongs to no technique; setting only the width marks the dimensions as the
    // particle's own and scales 5 by 2 to get 10.
    widthOnly->setWidthAttribute(fixedValue(5));
    PSParticle3D fresh;
    widthOnly->initParticleDimensions(&fresh);
    EXPECT_TRUE(fresh.ownDimensions);
    EXPECT_EQ(fresh.width, 10.0f);
    EXPECT_EQ(fresh.height, 1.0f);  // a zero side keeps what the particle had
    EXPECT_EQ(fresh.depth, 1.0f);

    PSPointEmitter* all = straightEmitter(1, 1);
    all->notifyRescaled(Vec3(2, 3, 4));
    // The all-dimensions attribute wins over the width attribute: 5 scaled by (2, 3, 4) gives 10,
    // 15 and 20, and width 100 goes unused.
    all->setAllDimensionsAttribute(fixedValue(5));
    all->setWidthAttribute(fixedValue(100));
    PSParticle3D cube;
    all->initParticleDimensions(&cube);
    EXPECT_EQ(cube.width, 10.0f);
    EXPECT_EQ(cube.height, 15.0f);
    EXPECT_EQ(cube.depth, 20.0f);
}

TEST_F(EmitterBaseTest, TheDerivedPositionFollowsTheTechniqueUnlessMarkedForEmission) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setPosition3D(Vec3(10, 0, 0));
    // Worked example: emitter position (1, 0, 0) scaled by 2 is (2, 0, 0), the quarter turn about
    // z takes it to (0, 2, 0), and the technique's position adds (10, 0, 0), giving (10, 2, 0).
    technique->setRotationQuat(Quaternion(Vec3(0, 0, 1), static_cast<float>(M_PI / 2)));
    PSPointEmitter* emitter = straightEmitter(1, 1);
    technique->addEmitter(emitter);
    emitter->setPosition(Vec3(1, 0, 0));
    emitter->notifyRescaled(Vec3(2, 2, 2));
    const Vec3 derived = emitter->getDerivedPosition();
    EXPECT_NEAR(derived.x, 10.0f, 1e-5f);
    EXPECT_NEAR(derived.y, 2.0f, 1e-5f);
    EXPECT_NEAR(derived.z, 0.0f, 1e-5f);
    emitter->setMarkedForEmission(true);
    // Once marked for emission, the derived position is the emitter's own position, with neither
    // the scale nor the technique's transform applied.
    EXPECT_EQ(emitter->getDerivedPosition(), Vec3(1, 0, 0));
}

TEST_F(EmitterBaseTest, CopyingCarriesSettingsAndOwnAttributes) {
    PSPointEmitter* source = straightEmitter(10, 3, 5, true);
    source->setName("e");
    source->setEmitsType(PSEmitter::ET_EMITTER);
    source->setEmitsName("other");
    source->setDurationAttribute(fixedValue(2));
    source->setWidthAttribute(fixedValue(4));
    source->setParticleColor(Vec4(0.5f, 0, 0, 1));
    source->setKeepLocal(true);
    // The clone keeps the type, name, emission target, force and keep-local flags, and holds its
    // attributes in separate objects with the same values; the rate pointers differ below.
    auto* copy = static_cast<PSEmitter*>(source->clone());
    EXPECT_EQ(copy->getEmitterType(), "Point");
    EXPECT_EQ(copy->getName(), "e");
    EXPECT_EQ(copy->getEmitsName(), "other");
    EXPECT_EQ(copy->getEmitsType(), PSEmitter::ET_EMITTER);
    EXPECT_TRUE(copy->isForceEmission());
    EXPECT_TRUE(copy->isKeepLocal());
    EXPECT_NE(copy->getEmissionRateAttribute(), source->getEmissionRateAttribute());
    EXPECT_EQ(copy->getVelocityAttribute()->getValue(), 5.0f);
    EXPECT_EQ(copy->getDurationAttribute()->getValue(), 2.0f);
    PSParticle3D particle;
    // The copy's particle gets the set colour and its own width 4, unscaled since no rescale was
    // applied.
    copy->initParticleForEmission(&particle);
    EXPECT_EQ(particle.color, Vec4(0.5f, 0, 0, 1));
    EXPECT_TRUE(particle.ownDimensions);
    EXPECT_EQ(particle.width, 4.0f);
}

TEST_F(EmitterBaseTest, VectorHelpers) {
    for (const Vec3& v : {Vec3(1, 0, 0), Vec3(0, 3, 0), Vec3(1, 2, 3)}) {
        // perpendicular gives a unit vector at right angles to v, for axis-aligned and general
        // inputs alike.
        const Vec3 p = PSVectorUtil::perpendicular(v);
        EXPECT_NEAR(Vec3::dot(p, v), 0.0f, 1e-5f);
        EXPECT_NEAR(p.length(), 1.0f, 1e-5f);
        // randomDeviant turns v by the given angle in radians and keeps its length: 0.5 rad is
        // about 28.65 degrees.
        const Vec3 deviant = PSVectorUtil::randomDeviant(v, 0.5f);
        EXPECT_NEAR(deviant.length(), v.length(), 1e-4f);
        EXPECT_NEAR(degreesBetween(deviant, v), 0.5f * 180.0f / static_cast<float>(M_PI), 0.01f);
    }
}

}  // namespace
}  // namespace test
}  // namespace tessel
