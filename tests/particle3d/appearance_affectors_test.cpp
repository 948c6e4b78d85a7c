/*
 * Checks what each appearance affector does to a particle, mostly by calling processParticle or
 * initParticleForEmission directly on hand-built particles and comparing the fields left behind.
 * Tables cover colour-map interpolation with its set and multiply operations, growing sizes,
 * scaling velocity, rotating geometry and texture coordinates, and stepping through texture cells.
 * Where the affector reads the system's elapsed time, it is first placed in a started technique.
 * The last test checks that the manager creates every appearance kind by name.
 */
#include <cmath>
#include <vector>

#include "ps_test_support.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/runtime/affectors/ps_colour_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_geometry_rotator.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_velocity_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_animator.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_rotator.h"

namespace tessel {
namespace test {
namespace {

using AppearanceAffectorTest = ParticleTest;

// Compares all four components within 1e-6 and labels any failure with the case name.
void expectColor(const Vec4& actual, const Vec4& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-6f) << what;
}

TEST_F(AppearanceAffectorTest, ColourFollowsTheMapOverTheLife) {
    const Vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    struct Case {
        const char* what;
        std::vector<std::pair<float, Vec4>> map;
        int32_t operation;
        float fraction;
        Vec4 original, expected;
    };
    // Operation 1 writes the map colour; 0 multiplies it by originalColor, so the midway blend
    // (0.5, 0, 0.5, 1) times (0.5, 1, 1, 1) gives (0.25, 0, 0.5, 1). Before the first key the
    // first two keys are extrapolated: from red at 0.5 to blue at 1, time 0.25 is half a span
    // back, giving (1.5, 0, −0.5, 1). Past the last key the last colour holds, and a second add at
    // the same time replaces the first.
    const Case cases[] = {
        {"between", {{0, red}, {1, blue}}, 1, 0.25f, white, {0.75f, 0, 0.25f, 1}},
        {"at the end", {{0, red}, {1, blue}}, 1, 1, white, blue},
        {"past the end", {{0, red}, {1, blue}}, 1, 1.5f, white, blue},
        {"unsorted adds", {{1, blue}, {0, red}}, 1, 0.5f, white, {0.5f, 0, 0.5f, 1}},
        {"before the first", {{0.5f, red}, {1, blue}}, 1, 0.25f, white, {1.5f, 0, -0.5f, 1}},
        {"one entry", {{0.3f, blue}}, 1, 0.9f, white, blue},
        {"multiply", {{0, white}}, 0, 0.5f, {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}},
        {"multiply blend", {{0, red}, {1, blue}}, 0, 0.5f, {0.5f, 1, 1, 1}, {0.25f, 0, 0.5f, 1}},
        {"replaced", {{1, red}, {1, blue}, {0, blue}}, 1, 0.7f, white, blue},
    };
    for (const Case& c : cases) {
        PSColorAffector* colour = PSColorAffector::create();
        for (const auto& entry : c.map) colour->addColor(entry.first, entry.second);
        colour->setColorOperation(c.operation);
        PSParticle3D particle;
        particle.timeFraction = c.fraction;
        particle.originalColor = c.original;
        colour->processParticle(&particle, 0.1f, true);
        expectColor(particle.color, c.expected, c.what);
    }

    // An empty map leaves the colour; a NaN time cannot enter the map.
    PSColorAffector* colour = PSColorAffector::create();
    // A NaN time is refused, so the map stays empty and processing leaves the particle's colour as
    // it was.
    colour->addColor(std::nanf(""), red);
    EXPECT_TRUE(colour->getColorMap().empty());
    PSParticle3D particle;
    particle.color = Vec4(0.1f, 0.2f, 0.3f, 0.4f);
    colour->processParticle(&particle, 0.1f, true);
    expectColor(particle.color, Vec4(0.1f, 0.2f, 0.3f, 0.4f), "empty");
}

TEST_F(AppearanceAffectorTest, ScaleGrowsTheSetSidesAndNeverToZero) {
    struct Case {
        const char* what;
        float xyz, x, y;  // NaN: not set
        uint32_t specialisation;
        float fraction;
        Vec3 expected;  // width, height, depth from (0.5, 1, 2)
    };
    const float unset = std::nanf("");
    // With a step of 1 each set side grows by the attribute value. A side that would drop to zero
    // or below keeps its old size: with xyz −1, width 0.5 and height 1 stay and depth 2 becomes 1.
    // Weighting by life halves xyz 1 to 0.5 at fraction 0.5, but the last row adds the full 1 to x
    // at fraction 0, so only the xyz path is weighted.
    const Case cases[] = {
        {"xyz shrink to zero or below keeps a side", -1, unset, unset, 0, 0, {0.5f, 1, 1}},
        {"xyz shrink", -0.25f, unset, unset, 0, 0, {0.25f, 0.75f, 1.75f}},
        {"xyz weighted by the life", 1, unset, unset, 1, 0.5f, {1, 1.5f, 2.5f}},
        {"xyz wins over x", 1, 5, unset, 0, 0, {1.5f, 2, 3}},
        {"x alone", unset, 2, unset, 0, 0, {2.5f, 1, 2}},
        {"x and y, y too small", unset, 2, -3, 0, 0, {2.5f, 1, 2}},
        {"x not weighted", unset, 1, unset, 1, 0.0f, {1.5f, 1, 2}},
    };
    for (const Case& c : cases) {
        PSScaleAffector* scale = PSScaleAffector::create();
        // NaN marks a side left unset, so only the given attributes are installed.
        if (!std::isnan(c.xyz)) scale->setScaleXYZAttribute(fixedValue(c.xyz));
        if (!std::isnan(c.x)) scale->setScaleXAttribute(fixedValue(c.x));
        if (!std::isnan(c.y)) scale->setScaleYAttribute(fixedValue(c.y));
        scale->setAffectSpecialisation(c.specialisation);
        PSParticle3D particle;
        particle.width = 0.5f;
        particle.height = 1;
        particle.depth = 2;
        particle.timeFraction = c.fraction;
        scale->processParticle(&particle, 1, true);
        EXPECT_EQ(Vec3(particle.width, particle.height, particle.depth), c.expected) << c.what;
    }

    // Since the start of the system: sampled at the technique's running time.
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->addEmitter(straightEmitter(1, 100, 0, true));
    technique->startParticleSystem();
    technique->update(0.5f);
    PSScaleAffector* scale = PSScaleAffector::create();
    technique->addAffector(scale);
    auto* curve = new PSDynamicAttributeCurved();
    curve->addControlPoint(0, 0);
    curve->addControlPoint(1, 2);
    curve->processControlPoints();
    scale->setScaleXAttribute(curve);
    scale->setSinceStartSystem(true);
    PSParticle3D particle;
    scale->processParticle(&particle, 1, true);
    EXPECT_FLOAT_EQ(particle.width, 1 + 2 * technique->getTimeElapsedSinceStart());

    PSScaleAffector* copy = PSScaleAffector::create();
    // The copy gets its own curve object rather than sharing the source's, and only the x flag
    // comes across set; halfway along, the curve reads 1.
    scale->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isScaleXSet());
    EXPECT_FALSE(copy->isScaleYSet());
    ASSERT_NE(copy->getScaleXAttribute(), scale->getScaleXAttribute());
    EXPECT_EQ(copy->getScaleXAttribute()->getValue(0.5f), 1.0f);
}

TEST_F(AppearanceAffectorTest, ScaleVelocityChangesTheSpeedAlongTheHeading) {
    struct Case {
        const char* what;
        float speed;
        bool stopAtFlip;
        Vec3 direction, expected;
    };
    // Direction (3, 0, 4) has speed 5. Scale 1 makes it 6, giving (3.6, 0, 4.8); −10 makes it −5,
    // reversing to (−3, 0, −4). With stopAtFlip a result below zero leaves the direction
    // unchanged, while −2.5 gives speed 2.5 and (1.5, 0, 2). A zero direction stays zero.
    const Case cases[] = {
        {"faster", 1, false, {3, 0, 4}, {3.6f, 0, 4.8f}},
        {"reversed", -10, false, {3, 0, 4}, {-3, 0, -4}},
        {"stopped at the flip", -10, true, {3, 0, 4}, {3, 0, 4}},
        {"slower without a flip", -2.5f, true, {3, 0, 4}, {1.5f, 0, 2}},
        {"at rest", 5, false, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        PSScaleVelocityAffector* affector = PSScaleVelocityAffector::create();
        affector->setVelocityScaleAttribute(fixedValue(c.speed));
        affector->setStopAtFlip(c.stopAtFlip);
        PSParticle3D particle;
        particle.direction = c.direction;
        affector->processParticle(&particle, 1, true);
        EXPECT_NEAR(particle.direction.distance(c.expected), 0.0f, 1e-5f) << c.what;
    }
}

TEST_F(AppearanceAffectorTest, GeometryRotatorTurnsAboutItsAxisOrARandomOne) {
    PSGeometryRotator* rotator = PSGeometryRotator::create();
    // The axis has length 2, yet π per second for 0.5 s gives a quarter turn about z with z = w =
    // √0.5, so the angle does not grow with the axis length; the next call completes a half turn
    // with z = 1, w = 0.
    rotator->setRotationAxis(Vec3(0, 0, 2));
    rotator->setRotationSpeedAttribute(fixedValue(static_cast<float>(M_PI)));
    PSParticle3D particle;
    rotator->initParticleForEmission(&particle);
    EXPECT_EQ(particle.orientation, Quaternion());  // a set axis keeps the orientation
    rotator->processParticle(&particle, 0.5f, true);
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(particle.orientation.z, half, 1e-6f);
    EXPECT_NEAR(particle.orientation.w, half, 1e-6f);
    rotator->processParticle(&particle, 0.5f, false);
    EXPECT_NEAR(particle.orientation.z, 1.0f, 1e-6f);
    EXPECT_NEAR(particle.orientation.w, 0.0f, 1e-6f);

    // Without an axis each particle gets a random unit orientation and axis;
    // with its own speed it keeps the one sampled at emission.
    PSGeometryRotator* random = PSGeometryRotator::create();
    random->setUseOwnRotationSpeed(true);
    random->setRotationSpeedAttribute(fixedValue(2));
    // Fixes the C library random sequence so the sampled orientation and axis are repeatable.
    std::srand(11);
    PSParticle3D spun;
    random->initParticleForEmission(&spun);
    const Quaternion& q = spun.orientation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    EXPECT_NEAR(spun.rotationAxis.length(), 1.0f, 1e-5f);
    // The sampled axis has no negative component.
    EXPECT_GE(std::min({spun.rotationAxis.x, spun.rotationAxis.y, spun.rotationAxis.z}), 0.0f);
    EXPECT_EQ(spun.rotationSpeed, 2.0f);
    // Changing the attribute after emission has no effect here: the own speed 2 sampled at
    // emission gives 2 · 0.25 = 0.5 rad, composed as the new rotation times the old orientation.
    random->setRotationSpeedAttribute(fixedValue(100));
    const Quaternion before = spun.orientation;
    random->processParticle(&spun, 0.25f, true);
    Quaternion expected;
    Quaternion::createFromAxisAngle(spun.rotationAxis, 0.5f, &expected);
    Quaternion::multiply(expected, before, &expected);
    EXPECT_EQ(spun.orientation, expected);
}

// The cells a particle shows over `frames` frames of `dt`.
std::vector<int> cellsShown(PSTextureAnimator* animator, PSParticle3D& particle, int frames, float dt) {
    // The first entry is the cell at emission, so the result holds frames + 1 cells.
    std::vector<int> cells{particle.textureCoordsCurrent};
    for (int i = 0; i < frames; ++i) {
        animator->preUpdateAffector(dt);
        animator->processParticle(&particle, dt, true);
        cells.push_back(particle.textureCoordsCurrent);
    }
    return cells;
}

TEST_F(AppearanceAffectorTest, TextureAnimatorStepsThroughTheCells) {
    struct Case {
        const char* what;
        int32_t type;
        uint16_t start, end;
        float step;  // the particle's own step (time to live 8)
        std::vector<int> cells;
    };
    // The loop from 2 to 5 spans four cells, so the per-particle step is 8 / 4 = 2; with the end
    // below the start the loop stays on 5.
    const Case cases[] = {
        {"loop", 0, 2, 5, 2, {2, 3, 4, 5, 2, 3}},
        {"up and down", 1, 0, 2, 1.6f, {0, 1, 2, 1, 0, 1}},
        {"up and down on one cell wraps", 1, 0, 0, 8, {0, 65535, 65534}},
        {"end below start", 0, 5, 2, 8, {5, 5, 5}},
        {"up and down, end below start", 1, 5, 2, 8, {5, 4, 5}},
    };
    for (const Case& c : cases) {
        PSTextureAnimator* animator = PSTextureAnimator::create();
        animator->setTextureAnimationType(c.type);
        animator->setTextureCoordsStart(c.start);
        animator->setTextureCoordsEnd(c.end);
        animator->setStartRandom(false);
        PSParticle3D particle;
        particle.timeToLive = particle.totalTimeToLive = 8;
        animator->initParticleForEmission(&particle);
        EXPECT_FLOAT_EQ(particle.textureAnimationTimeStep, c.step) << c.what;
        // Just over one step per frame: one cell per frame.
        const std::vector<int> cells = cellsShown(animator, particle, static_cast<int>(c.cells.size()) - 1,
                                                  c.step * 1.01f);
        EXPECT_EQ(cells, c.cells) << c.what;
    }

    // A shared step: every particle moves in the frames where it passed.
    PSTextureAnimator* shared = PSTextureAnimator::create();
    shared->setTextureCoordsEnd(3);
    shared->setStartRandom(false);
    shared->setAnimationTimeStep(1);
    PSParticle3D particle;
    particle.timeToLive = 8;
    shared->initParticleForEmission(&particle);
    // A shared step leaves the particle's own step at its default.
    EXPECT_EQ(particle.textureAnimationTimeStep, PSParticle3D().textureAnimationTimeStep);
    // Time is summed across frames and a cell is advanced each time the sum reaches 1, keeping the
    // rest: 0.6, 1.2 gives cell 1, 0.8, 1.4 gives cell 2, 1.0 gives cell 3.
    EXPECT_EQ(cellsShown(shared, particle, 5, 0.6f), (std::vector<int>{0, 0, 1, 1, 2, 3}));

    // Random starts and random steps stay within the range.
    PSTextureAnimator* random = PSTextureAnimator::create();
    random->setTextureAnimationType(2);
    random->setTextureCoordsStart(2);
    random->setTextureCoordsEnd(5);
    std::vector<int> seen(6, 0);
    // Type 2 with the default random start: over 200 emissions every cell from 2 to 5 must appear
    // more than 20 times, against about 50 for an even spread.
    for (int i = 0; i < 200; ++i) {
        PSParticle3D p;
        random->initParticleForEmission(&p);
        ASSERT_GE(p.textureCoordsCurrent, 2);
        ASSERT_LE(p.textureCoordsCurrent, 5);
        ++seen[p.textureCoordsCurrent];
    }
    for (int cell = 2; cell <= 5; ++cell) EXPECT_GT(seen[cell], 20) << cell;
}

TEST_F(AppearanceAffectorTest, TextureRotatorTurnsAndWrapsOnce) {
    PSTextureRotator* rotator = PSTextureRotator::create();
    PSParticle3D particle;
    rotator->setRotationAttribute(fixedValue(0.5f));
    // The rotation attribute gives the starting angle 0.5, and with no speed attribute set the
    // particle's speed comes out as 10.
    rotator->initParticleForEmission(&particle);
    EXPECT_EQ(particle.zRotation, 0.5f);
    EXPECT_EQ(particle.zRotationSpeed, 10.0f);

    particle.zRotation = 0;
    std::vector<float> angles;
    for (int i = 0; i < 8; ++i) {
        rotator->processParticle(&particle, 0.1f, true);
        angles.push_back(particle.zRotation);
    }
    // Each 0.1 s frame adds 1 rad at speed 10; once the angle passes 6.2831855 (2π) it has 2π
    // taken off, so 7 becomes about 0.717.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(angles[i], i + 1.0f, 1e-5f) << i;
    EXPECT_NEAR(angles[6], 7.0f - 6.2831855f, 1e-5f);
    EXPECT_NEAR(angles[7], 8.0f - 6.2831855f, 1e-5f);

    // Its own speed, and negative angles are not wrapped.
    rotator->setUseOwnRotationSpeed(true);
    particle.zRotationSpeed = -20;
    particle.zRotation = 0;
    for (int i = 0; i < 5; ++i) rotator->processParticle(&particle, 0.1f, true);
    // Own speed −20 over five frames of 0.1 s gives −10, which stays below zero.
    EXPECT_NEAR(particle.zRotation, -10.0f, 1e-5f);
}

TEST_F(AppearanceAffectorTest, TheManagerMakesEachKind) {
    PSAffectorManager* manager = PSAffectorManager::getInstance();
    EXPECT_NE(dynamic_cast<PSColorAffector*>(manager->createAffector("Colour")), nullptr);
    EXPECT_NE(dynamic_cast<PSScaleAffector*>(manager->createAffector("Scale")), nullptr);
    EXPECT_NE(dynamic_cast<PSScaleVelocityAffector*>(manager->createAffector("ScaleVelocity")), nullptr);
    EXPECT_NE(dynamic_cast<PSGeometryRotator*>(manager->createAffector("GeometryRotator")), nullptr);
    EXPECT_NE(dynamic_cast<PSTextureAnimator*>(manager->createAffector("TextureAnimator")), nullptr);
    EXPECT_NE(dynamic_cast<PSTextureRotator*>(manager->createAffector("TextureRotator")), nullptr);
    // Only the British spelling is registered, so "Color" yields null.
    EXPECT_EQ(manager->createAffector("Color"), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
