/*
 * Tests the 3D noise and the force-field affector built on it. A reference version of improved
 * gradient noise is written out here. It shares the engine's permutation table, so the engine's
 * noise can be checked point by point, along with lattice points, non-finite or huge coordinates
 * and octave limits. The field tests map particle positions into the field's box and rebuild the
 * expected push as a central difference of the two-octave noise sum. They also cover what happens
 * outside the box, when generation is suppressed or the world size cannot be mapped, how the box
 * swings over time, and what copyAttributesTo carries.
 */
#include <cmath>
#include <limits>

#include "ps_test_support.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/runtime/affectors/ps_force_field_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_noise.h"

namespace tessel {
namespace test {
namespace {

using ForceFieldTest = ParticleTest;

// The improved gradient noise (2002) written out from its description, as a
// check on the engine's own.
double referenceNoise(const std::array<int32_t, 512>& p, double x, double y, double z) {
    // Quintic fade 6t^5 - 15t^4 + 10t^3, which has zero first and second derivatives at 0 and 1.
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    auto grad = [](int hash, double gx, double gy, double gz) {
        // Sixteen rows so that hash & 15 always lands on one; the last four rows repeat earlier
        // ones.
        static const double directions[16][3] = {{1, 1, 0},  {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                                 {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                                 {1, 1, 0},  {0, -1, 1}, {-1, 1, 0}, {0, -1, -1}};
        const double* d = directions[hash & 15];
        return d[0] * gx + d[1] * gy + d[2] * gz;
    };
    // Masking with 255 wraps the lattice cell into the table. A = p[X] + Y can reach 510 and AA +
    // 1 can reach 511, which is why the table holds 512 entries.
    const int X = static_cast<int>(std::floor(x)) & 255, Y = static_cast<int>(std::floor(y)) & 255,
              Z = static_cast<int>(std::floor(z)) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    const double u = fade(x), v = fade(y), w = fade(z);
    const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z, B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    return std::fabs(lerp(w,
                          lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                               lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                          lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                               lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1)))));
}

// The default field: two octaves, frequency 1, amplitude 1, persistence 3.
double referenceSum(const std::array<int32_t, 512>& p, double x, double y, double z) {
    // The second octave doubles the frequency and is weighted by the persistence of 3.
    return referenceNoise(p, x, y, z) + 3 * referenceNoise(p, 2 * x, 2 * y, 2 * z);
}

TEST_F(ForceFieldTest, TheNoiseMatchesTheImprovedGradientNoise) {
    PSNoise3D noise;
    noise.initialise(1);
    const auto& p = noise.getPermutation();
    // The 512-entry table is two copies of 256 entries: indices 256 to 258 repeat indices 0 to 2.
    EXPECT_EQ((std::vector<int32_t>(p.begin(), p.begin() + 6)), (std::vector<int32_t>{151, 160, 137, 91, 90, 15}));
    EXPECT_EQ((std::vector<int32_t>(p.begin() + 253, p.begin() + 259)),
              (std::vector<int32_t>{61, 156, 180, 151, 160, 137}));
    const double points[][3] = {{0.5, 0.25, 0.75}, {1.3, -2.7, 0.1},   {-0.4, 12.9, 3.3},   {255.5, 256.25, -256.75},
                                {7.77, 0.01, 99.9}, {-1e3 + 0.3, 4.4, 5.5}, {0.999, 0.001, 0.5}, {3.5, 3.5, 3.5}};
    for (const auto& q : points) {
        EXPECT_NEAR(noise.noise(q[0], q[1], q[2]), referenceNoise(p, q[0], q[1], q[2]), 1e-12) << q[0] << " " << q[1];
        EXPECT_GE(noise.noise(q[0], q[1], q[2]), 0.0);
    }
    // At integer points every fractional offset is 0, so each gradient dot product, and with it
    // the noise, is 0.
    for (const auto& lattice : {Vec3(0, 0, 0), Vec3(3, -7, 12), Vec3(-256, 1, 300)}) {
        EXPECT_EQ(noise.noise(lattice.x, lattice.y, lattice.z), 0.0);
    }
    EXPECT_EQ(noise.noise3D(0, 0, 0), 0.0);

    // Coordinates beyond integer range and non-finite ones give a value, not undefined behaviour.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(noise.noise(inf, 0.5, 0.5), 0.0);
    EXPECT_EQ(noise.noise(0.5, std::nan(""), 0.5), 0.0);
    // A coordinate of 1e30 gives the same value as x = 0 at the same y and z.
    EXPECT_EQ(noise.noise(1e30, 0.5, 0.5), referenceNoise(p, 0, 0.5, 0.5));

    // Octaves: none give 0; very many are capped and cost no more than the cap.
    noise.initialise(0);
    // After initialise(0), with no octaves, the sum is empty and comes out as 0.
    EXPECT_EQ(noise.noise3D(0.3, 0.6, 0.9), 0.0);
    PSNoise3D capped;
    capped.initialise(PSNoise3D::kMaxEvaluatedOctaves, 1, 1, 0.5);
    noise.initialise(65535, 1, 1, 0.5);
    EXPECT_EQ(noise.getOctaves(), 65535);
    // The stored count stays 65535, but only kMaxEvaluatedOctaves octaves are summed, so the value
    // matches the capped field exactly.
    EXPECT_EQ(noise.noise3D(0.3, 0.6, 0.9), capped.noise3D(0.3, 0.6, 0.9));
}

TEST_F(ForceFieldTest, TheFieldPushesAlongTheNoiseGradientInsideItsBox) {
    PSForceFieldAffector* field = PSForceFieldAffector::create();
    field->setDelta(0.01f);
    field->prepare();
    // By default the box runs from -250 on each axis across a world size of 500.
    EXPECT_EQ(field->getForceField().getForceFieldPositionBase(), Vec3(-250, -250, -250));
    PSNoise3D noise;
    // Two octaves with the field's defaults, matching referenceSum.
    noise.initialise(2);
    const auto& p = noise.getPermutation();

    PSParticle3D particle;
    particle.position = Vec3(10, -20, 30);
    field->affectParticle(&particle, 0.1f);
    // Position minus the base, divided by 500: (10 + 250) / 500, (-20 + 250) / 500 and (30 + 250)
    // / 500. Here d is the field's delta.
    const double mx = 260.0 / 500, my = 230.0 / 500, mz = 280.0 / 500, d = 0.01;
    const Vec3 expected(static_cast<float>(referenceSum(p, mx + d, my, mz) - referenceSum(p, mx - d, my, mz)),
                        static_cast<float>(referenceSum(p, mx, my + d, mz) - referenceSum(p, mx, my - d, mz)),
                        static_cast<float>(referenceSum(p, mx, my, mz + d) - referenceSum(p, mx, my, mz - d)));
    // Each axis gets the difference of the noise sum at plus and minus delta, scaled by 40 at this
    // step.
    EXPECT_NEAR(particle.direction.x, expected.x * 40, 1e-3f);
    EXPECT_NEAR(particle.direction.y, expected.y * 40, 1e-3f);
    EXPECT_NEAR(particle.direction.z, expected.z * 40, 1e-3f);
    EXPECT_GT(particle.direction.length(), 0.1f);

    // Ignoring negative x drops the x push whatever its sign.
    field->setIgnoreNegativeX(true);
    particle.direction = Vec3();
    field->affectParticle(&particle, 0.1f);
    EXPECT_EQ(particle.direction.x, 0.0f);
    EXPECT_NEAR(particle.direction.y, expected.y * 40, 1e-3f);

    // Points just past the box, such as 251 on either side, get no push at all.
    for (const Vec3& outside : {Vec3(300, 0, 0), Vec3(0, 300, 0), Vec3(0, 0, 251), Vec3(0, -251, 0)}) {
        particle.position = outside;
        particle.direction = Vec3();
        field->affectParticle(&particle, 0.1f);
        EXPECT_EQ(particle.direction, Vec3()) << outside.x << " " << outside.y << " " << outside.z;
    }
}

TEST_F(ForceFieldTest, SettingsReachTheFieldOnlyOnceItIsBuilt) {
    PSForceFieldAffector* grid = PSForceFieldAffector::create();
    grid->setForceFieldType(PSForceField::FF_MATRIX_CALC);
    grid->prepare();
    // The matrix field type builds no calculation, so affectParticle leaves the direction
    // untouched.
    EXPECT_EQ(grid->getForceField().getForceFieldCalculationFactory(), nullptr);
    PSParticle3D particle;
    particle.position = Vec3(10, 20, 30);
    particle.direction = Vec3(1, 2, 3);
    grid->affectParticle(&particle, 0.1f);
    EXPECT_EQ(particle.direction, Vec3(1, 2, 3));

    PSForceFieldAffector* field = PSForceFieldAffector::create();
    field->suppressGeneration(true);
    field->setOctaves(3);
    // While generation is suppressed, setOctaves does not build the calculation.
    EXPECT_EQ(field->getForceField().getForceFieldCalculationFactory(), nullptr);
    field->prepare();
    PSForceFieldCalculationFactory* calculation = field->getForceField().getForceFieldCalculationFactory();
    ASSERT_NE(calculation, nullptr);
    EXPECT_EQ(calculation->getNoise().getOctaves(), 3);
    field->setOctaves(5);
    EXPECT_EQ(calculation->getNoise().getOctaves(), 3);
    field->suppressGeneration(false);
    field->setOctaves(4);
    EXPECT_EQ(calculation->getNoise().getOctaves(), 4);

    // Sizes that cannot be mapped leave the calculation as it was.
    const float inf = std::numeric_limits<float>::infinity();
    // A zero, infinite or NaN component is refused, and the world size stays 500 with a map scale
    // of 1/500.
    for (const Vec3& unusable : {Vec3(0, 0, 0), Vec3(100, 0, 100), Vec3(inf, 100, 100), Vec3(100, std::nanf(""), 1)}) {
        field->setWorldSize(unusable);
        EXPECT_EQ(calculation->getWorldSize(), Vec3(500, 500, 500));
        EXPECT_EQ(calculation->getMapScale(), Vec3(1.0f / 500, 1.0f / 500, 1.0f / 500));
    }
    field->setWorldSize(Vec3(100, 200, 400));
    // Map scale is the reciprocal of each world-size component: 1/100, 1/200 and 1/400.
    EXPECT_EQ(calculation->getMapScale(), Vec3(0.01f, 0.005f, 0.0025f));

    PSForceFieldAffector* unmappable = PSForceFieldAffector::create();
    unmappable->setWorldSize(Vec3(0, 500, 500));
    unmappable->prepare();
    particle.direction = Vec3();
    unmappable->affectParticle(&particle, 0.1f);
    // Even when prepared with a world size that cannot be mapped, the push stays finite.
    EXPECT_TRUE(std::isfinite(particle.direction.x) && std::isfinite(particle.direction.y));
}

TEST_F(ForceFieldTest, TheFieldSwingsAlongItsMovement) {
    struct Case {
        float seconds;
        float shift;
    };
    // The shifts follow 500 * sin(2 * pi * t / 5): a peak at 1.25 s, zero at 2.5 s, a trough at
    // 3.75 s.
    const Case cases[] = {{1.25f, 500}, {2.5f, 0}, {3.75f, -500}, {5.0f, 0}, {6.25f, 500}};
    PSForceFieldAffector* field = PSForceFieldAffector::create();
    field->setMovement(Vec3(500, 0, 0));
    field->prepare();
    field->notifyStart();
    float elapsed = 0;
    for (const Case& c : cases) {
        // Steps of 0.25 are exact in float, so elapsed lands on each case's time exactly.
        while (elapsed < c.seconds) {
            field->preUpdateAffector(0.25f);
            elapsed += 0.25f;
        }
        const Vec3 base = field->getForceField().getForceFieldPositionBase();
        EXPECT_NEAR(base.x, -250 + c.shift, 1e-3f) << c.seconds;
        EXPECT_EQ(base.y, -250.0f);
    }
    // A step longer than the period moves nothing.
    field->preUpdateAffector(6);
    // After 6.25 s the base sits at -250 + 500 = 250, and a single step of 6 s leaves it there.
    EXPECT_NEAR(field->getForceField().getForceFieldPositionBase().x, 250, 1e-3f);

    PSForceFieldAffector* still = PSForceFieldAffector::create();
    still->setMovementFrequency(0);
    still->prepare();
    still->preUpdateAffector(0.25f);
    // A movement frequency of 0 keeps the box at its starting base.
    EXPECT_EQ(still->getForceField().getForceFieldPositionBase(), Vec3(-250, -250, -250));

    PSForceFieldAffector* copy = PSForceFieldAffector::create();
    field->setScaleForce(7);
    field->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isMovementSet());
    EXPECT_EQ(copy->getScaleForce(), 7.0f);
    EXPECT_NE(dynamic_cast<PSForceFieldAffector*>(PSAffectorManager::getInstance()->createAffector("ForceField")),
              nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
