/*
 * Loads small particle scripts, each holding one affector block of a motion or appearance kind,
 * and checks that the affector manager has a translator for each kind and that each translator
 * copies the block's properties into the created affector. The affector helper writes the script
 * to a scratch folder, loads it as a system and takes the single affector of its single technique.
 * The cases also pin how malformed lines behave: many properties with too few or too many values,
 * or with a value that does not parse, are skipped, so an earlier value or the default survives.
 */
#include <string>
#include <vector>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/runtime/affectors/ps_align_affector.h"
#include "tessel/particle3d/translators/ps_appearance_affector_translators.h"
#include "tessel/particle3d/runtime/affectors/ps_colour_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_flock_centering_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_geometry_rotator.h"
#include "tessel/particle3d/runtime/affectors/ps_line_affector.h"
#include "tessel/particle3d/translators/ps_motion_affector_translators.h"
#include "tessel/particle3d/runtime/affectors/ps_particle_follower.h"
#include "tessel/particle3d/runtime/affectors/ps_path_follower.h"
#include "tessel/particle3d/runtime/affectors/ps_randomiser.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_velocity_affector.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_animator.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_rotator.h"
#include "tessel/particle3d/runtime/affectors/ps_velocity_matching_affector.h"

namespace tessel::test {
namespace {

// Affector blocks of the motion and appearance kinds, loaded from scripts in
// a scratch folder; ';' stands for the line end that ends a property.
class AffectorKindScriptTest : public ScriptTest {
protected:
    // Seeds the shared random engine so randomised values come out the same on every run.
    void SetUp() override { getRandomEngine().seed(7); }
    // Clears the loaded material folders and purges the director before the base teardown, so
    // loaded systems do not carry into the next test.
    void TearDown() override {
        resetLoadedMaterialFolders();
        Director::getInstance()->purgeDirector();
        ScriptTest::TearDown();
    }

    // The one affector of a one-technique script made of `block`, when it is of the kind.
    template <class Kind>
    Kind* affector(const std::string& block) {
        // Wraps the block in one system with one technique so the helper can find the affector by
        // position.
        std::string text = "system s { technique t { affector " + block + " } }";
        for (char& c : text) {
            if (c == ';') c = '\n';
        }
        // Each call writes a new numbered file, s0.pu, s1.pu and so on, so scripts within one test
        // never share a path.
        const std::string path = dir.write("scripts/s" + std::to_string(_scripts++) + ".pu", text);
        PSParticleSystem3D* system = PSParticleSystem3D::create(path);
        // Null on a failed load or on any shape other than one technique holding one affector, so
        // callers can assert before use.
        if (!system || system->getChildren().size() != 1) return nullptr;
        auto* technique = dynamic_cast<PSParticleSystem3D*>(system->getChildren().at(0));
        if (!technique || technique->getAffectors().size() != 1) return nullptr;
        // dynamic_cast gives null when the loaded affector is of another kind.
        return dynamic_cast<Kind*>(technique->getAffectors()[0]);
    }

    // Count of scripts this fixture has written; it feeds the file names.
    int _scripts = 0;
};

TEST_F(AffectorKindScriptTest, TheManagerHoldsATranslatorPerKind) {
    PSAffectorManager* manager = PSAffectorManager::getInstance();
    // Each name must map to its own translator class; the cast fails on a translator of the wrong
    // type.
    EXPECT_NE(dynamic_cast<PSAlignAffectorTranslator*>(manager->getTranslator("Align")), nullptr);
    EXPECT_NE(dynamic_cast<PSFlockCenteringAffectorTranslator*>(manager->getTranslator("FlockCentering")), nullptr);
    EXPECT_NE(dynamic_cast<PSVelocityMatchingAffectorTranslator*>(manager->getTranslator("VelocityMatching")),
              nullptr);
    EXPECT_NE(dynamic_cast<PSParticleFollowerTranslator*>(manager->getTranslator("ParticleFollower")), nullptr);
    EXPECT_NE(dynamic_cast<PSPathFollowerTranslator*>(manager->getTranslator("PathFollower")), nullptr);
    EXPECT_NE(dynamic_cast<PSLineAffectorTranslator*>(manager->getTranslator("Line")), nullptr);
    EXPECT_NE(dynamic_cast<PSRandomiserTranslator*>(manager->getTranslator("Randomiser")), nullptr);
    EXPECT_NE(dynamic_cast<PSColorAffectorTranslator*>(manager->getTranslator("Colour")), nullptr);
    EXPECT_NE(dynamic_cast<PSScaleAffectorTranslator*>(manager->getTranslator("Scale")), nullptr);
    EXPECT_NE(dynamic_cast<PSScaleVelocityAffectorTranslator*>(manager->getTranslator("ScaleVelocity")), nullptr);
    EXPECT_NE(dynamic_cast<PSGeometryRotatorTranslator*>(manager->getTranslator("GeometryRotator")), nullptr);
    EXPECT_NE(dynamic_cast<PSTextureAnimatorTranslator*>(manager->getTranslator("TextureAnimator")), nullptr);
    EXPECT_NE(dynamic_cast<PSTextureRotatorTranslator*>(manager->getTranslator("TextureRotator")), nullptr);
}

TEST_F(AffectorKindScriptTest, MotionKindsReadTheirProperties) {
    auto* align = affector<PSAlignAffector>("Align { align_aff_resize true }");
    ASSERT_NE(align, nullptr);
    EXPECT_TRUE(align->isResize());

    // Both the plain and the kind-prefixed property names are read; the prefixed line's x does not
    // parse, so the radius keeps 5.
    auto* matching = affector<PSVelocityMatchingAffector>("VelocityMatching { radius 5; velocity_matching_radius x }");
    ASSERT_NE(matching, nullptr);
    EXPECT_EQ(matching->getRadius(), 5.0f);

    // max_distance with two values is rejected, so the prefixed line's 50 stays.
    auto* follower =
        affector<PSParticleFollower>("ParticleFollower { min_distance 3; follower_max_distance 50; max_distance 1 2 }");
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->getMinDistance(), 3.0f);
    EXPECT_EQ(follower->getMaxDistance(), 50.0f);

    // The two-value point is dropped and the others are kept in file order, giving three points.
    auto* path = affector<PSPathFollower>(
        "PathFollower { path_follower_point 0 0 0; path_follower_point 10 0 0; path_follower_point 1 2; "
        "path_follower_point 10 10 0 }");
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->getNumPoints(), 3);
    EXPECT_EQ(path->getPoint(0), Vec3(0, 0, 0));
    EXPECT_EQ(path->getPoint(1), Vec3(10, 0, 0));
    EXPECT_EQ(path->getPoint(2), Vec3(10, 10, 0));

    auto* line = affector<PSLineAffector>(
        "Line { max_deviation 2; time_step 0.5; line_aff_end 0 3 0; drift 0.25; resize true }");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getMaxDeviation(), 2.0f);
    EXPECT_EQ(line->getTimeStep(), 0.5f);
    EXPECT_EQ(line->getEnd(), Vec3(0, 3, 0));
    EXPECT_EQ(line->getDrift(), 0.25f);

    // Plain and prefixed names are mixed to show both spellings are read; use_direction false
    // turns the random direction off.
    auto* randomiser = affector<PSRandomiser>(
        "Randomiser { use_direction false; rand_aff_time_step 0.5; max_deviation_x 1; rand_aff_max_deviation_y 2; "
        "max_deviation_z 3 }");
    ASSERT_NE(randomiser, nullptr);
    EXPECT_FALSE(randomiser->isRandomDirection());
    EXPECT_EQ(randomiser->getTimeStep(), 0.5f);
    EXPECT_EQ(randomiser->getTimeSinceLastUpdate(), 0.5f);
    EXPECT_EQ(randomiser->getMaxDeviationX(), 1.0f);
    EXPECT_EQ(randomiser->getMaxDeviationY(), 2.0f);
    EXPECT_EQ(randomiser->getMaxDeviationZ(), 3.0f);
    // The unprefixed time_step spelling is read as well.
    EXPECT_EQ(affector<PSRandomiser>("Randomiser { time_step 0.25 }")->getTimeStep(), 0.25f);

    // The flock declines every property; the block still makes its affector.
    PSScriptTranslator* flock = PSAffectorManager::getInstance()->getTranslator("FlockCentering");
    PSPropertyAbstractNode radius;
    radius.name = "radius";
    EXPECT_FALSE(flock->translateChildProperty(nullptr, &radius));
    EXPECT_NE(affector<PSFlockCenteringAffector>("FlockCentering { radius 3 }"), nullptr);
}

TEST_F(AffectorKindScriptTest, ColourLinesFillTheMap) {
    auto* colour = affector<PSColorAffector>(
        "Colour { time_colour 0 1 0 0 1; colour_aff_time_colour 1 0 0 1 1; time_colour 1 0 1 0 1; "
        "time_colour 0.5 1 1 1; time_colour 0.7 1 1; time_colour 0.8 1 1 1 1 1; time_colour 0.2 x 1 1 1; "
        "colour_operation multiply; colour_operation add }");
    ASSERT_NE(colour, nullptr);
    const std::map<float, Vec4>& map = colour->getColorMap();
    // Four times survive. The prefixed line at 1 is replaced by the next line at 1; 0.7 with two
    // colour values and 0.8 with five are dropped; 0.5 with three values leaves alpha at 0.
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map.at(0), Vec4(1, 0, 0, 1));
    EXPECT_EQ(map.at(0.2f), Vec4(0, 1, 1, 1));  // the unread red stays 0, the others keep their places
    EXPECT_EQ(map.at(0.5f), Vec4(1, 1, 1, 0));
    EXPECT_EQ(map.at(1), Vec4(0, 1, 0, 1));
    // After multiply, the later add line leaves the operation at multiply, and add on its own
    // leaves it at CAO_SET.
    EXPECT_EQ(colour->getColorOperation(), PSColorAffector::CAO_MULTIPLY);
    EXPECT_EQ(affector<PSColorAffector>("Colour { colour_operation add }")->getColorOperation(),
              PSColorAffector::CAO_SET);
}

TEST_F(AffectorKindScriptTest, ScaleAndRotatorKindsTakeValuesAndAttributeBlocks) {
    auto* scale = affector<PSScaleAffector>(
        "Scale { x_scale 2; y_scale dyn_random { min 1; max 3 }; since_start_system true; z_scale a }");
    ASSERT_NE(scale, nullptr);
    // x_scale takes a plain number as a fixed attribute and y_scale a dyn_random block, while
    // z_scale a does not parse, so z stays unset; xyz is never given.
    EXPECT_TRUE(scale->isScaleXSet());
    EXPECT_EQ(scale->getScaleXAttribute()->getType(), PSDynamicAttribute::DAT_FIXED);
    EXPECT_EQ(scale->getScaleXAttribute()->getValue(), 2.0f);
    EXPECT_TRUE(scale->isScaleYSet());
    auto* random = dynamic_cast<PSDynamicAttributeRandom*>(scale->getScaleYAttribute());
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->getMax(), 3.0f);
    EXPECT_FALSE(scale->isScaleZSet());
    EXPECT_FALSE(scale->isScaleXYZSet());
    EXPECT_TRUE(scale->isSinceStartSystem());

    auto* velocity = affector<PSScaleVelocityAffector>(
        "ScaleVelocity { velocity_scale dyn_oscillate { oscillate_amplitude 2 }; stop_at_flip true }");
    // velocity_scale accepts an oscillating block, and since_start_system keeps its false default
    // when absent.
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(velocity->getVelocityScaleAttribute()->getType(), PSDynamicAttribute::DAT_OSCILLATE);
    EXPECT_TRUE(velocity->isStopAtFlip());
    EXPECT_FALSE(velocity->isSinceStartSystem());

    auto* geometry = affector<PSGeometryRotator>(
        "GeometryRotator { rotation_axis 0 1 0; geom_rot_rotation_speed 4; use_own_rotation true }");
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->isRotationAxisSet());
    EXPECT_EQ(geometry->getRotationAxis(), Vec3(0, 1, 0));
    EXPECT_EQ(geometry->getRotationSpeedAttribute()->getValue(), 4.0f);
    EXPECT_TRUE(geometry->isUseOwnRotationSpeed());
    // An axis with only two values is rejected, leaving the axis unset.
    EXPECT_FALSE(affector<PSGeometryRotator>("GeometryRotator { rotation_axis 0 1 }")->isRotationAxisSet());

    auto* texture = affector<PSTextureRotator>(
        "TextureRotator { rotation dyn_oscillate { oscillate_frequency 2 }; tex_rot_speed 3 }");
    ASSERT_NE(texture, nullptr);
    // rotation takes an oscillating block while tex_rot_speed 3 becomes a fixed attribute.
    EXPECT_EQ(texture->getRotationAttribute()->getType(), PSDynamicAttribute::DAT_OSCILLATE);
    EXPECT_EQ(texture->getRotationSpeedAttribute()->getValue(), 3.0f);
}

TEST_F(AffectorKindScriptTest, TextureAnimatorReadsCellsTypeAndStep) {
    auto* animator = affector<PSTextureAnimator>(
        "TextureAnimator { texture_coords_start 70000; end_texture_coords_range 9; "
        "texture_animation_type up_down; texture_animation_type pingpong; time_step_animation 0.5; "
        "texture_start_random false }");
    ASSERT_NE(animator, nullptr);
    // 70000 comes back as 4464, which is 70000 − 65536, so the start is held in 16 bits; the later
    // pingpong line leaves up_down in place.
    EXPECT_EQ(animator->getTextureCoordsStart(), 4464);
    EXPECT_EQ(animator->getTextureCoordsEnd(), 9);
    EXPECT_EQ(animator->getTextureAnimationType(), PSTextureAnimator::TAT_UP_DOWN);
    EXPECT_TRUE(animator->isAnimationTimeStepSet());
    EXPECT_EQ(animator->getAnimationTimeStep(), 0.5f);
    EXPECT_FALSE(animator->isStartRandom());
    // A time_step line with an unparseable x leaves the animation step unset.
    EXPECT_FALSE(affector<PSTextureAnimator>("TextureAnimator { time_step x }")->isAnimationTimeStepSet());
}

}  // namespace
}  // namespace tessel::test
