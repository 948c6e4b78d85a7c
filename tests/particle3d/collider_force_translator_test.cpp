/*
 * Tests the script translators of collider and force affectors one property at a time, then loads
 * a full system script. The fixture's translate() compiles a single affector block and puts the
 * target affector in the block's context. It then offers every child property to
 * translateChildProperty and records whether each was taken. The rows check which properties each
 * translator accepts, rejects or leaves unset, including other kinds' properties, malformed values
 * and repeated keys. The last test shows the affector manager building the named kinds from a
 * script and dropping an unknown one.
 */
#include <gtest/gtest.h>

#include "script_test_support.h"
#include "tessel/core/director.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/particle3d/runtime/affectors/ps_box_collider.h"
#include "tessel/particle3d/translators/ps_collider_translators.h"
#include "tessel/particle3d/runtime/affectors/ps_force_field_affector.h"
#include "tessel/particle3d/translators/ps_force_translators.h"
#include "tessel/particle3d/runtime/affectors/ps_inter_particle_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_jet.h"
#include "tessel/particle3d/runtime/affectors/ps_linear_force.h"
#include "tessel/particle3d/runtime/affectors/ps_vortex.h"

namespace tessel::test {
namespace {

// Each translate call compiles to a fresh file name, because compiled trees are cached per file.
class AffectorKindTranslatorTest : public ScriptTest {
protected:
    // Compiles one affector block around `body`, puts the affector in the
    // block's context and offers each property to the translator; returns
    // whether each one was taken.
    std::vector<bool> translate(PSScriptTranslator& translator, PSAffector* affector, const std::string& body) {
        // Compiled trees are cached per file: each block gets a file of its own.
        const std::string file = "a" + std::to_string(++_blocks) + ".pu";
        // A failed compile yields an empty vector, which any expected list in the tests fails to
        // match.
        PSAbstractNodeList* nodes = compileText(file, "affector Kind {\n" + body + "}\n");
        std::vector<bool> taken;
        if (!nodes || nodes->empty()) return taken;
        // The script holds one block, so the first node is the affector object node.
        auto* block = static_cast<PSObjectAbstractNode*>((*nodes)[0].get());
        block->context = static_cast<Ref*>(affector);
        // The parent argument is null; translators reach the affector only through the block's
        // context.
        for (auto& child : block->children) taken.push_back(translator.translateChildProperty(nullptr, child.get()));
        // The context is cleared afterwards so the cached tree keeps no pointer to the affector.
        block->context = nullptr;
        return taken;
    }

private:
    // Counts calls per fixture so the files are named a1.pu, a2.pu and so on.
    int _blocks = 0;
};

TEST_F(AffectorKindTranslatorTest, CollidersReadTheirOwnAndTheSharedProperties) {
    PSBoxColliderTranslator boxTranslator;
    PSBoxCollider* box = PSBoxCollider::create();
    // The box translator takes its own keys and the shared collider keys. It refuses
    // "collision_type none", which leaves the earlier flow in place, and refuses the sphere's
    // radius.
    EXPECT_EQ(translate(boxTranslator, box,
                        "box_width 20\nfriction 0.5\ncollision_type flow\ncollision_type none\n"
                        "collision_intersection box\ninner_collision true\nbox_collider_depth 7\nradius 3\n"),
              (std::vector<bool>{true, true, true, false, true, true, true, false}));
    EXPECT_EQ(box->getWidth(), 20.0f);
    EXPECT_EQ(box->getDepth(), 7.0f);
    EXPECT_EQ(box->getFriction(), 0.5f);
    EXPECT_EQ(box->getCollisionType(), PSBaseCollider::CT_FLOW);
    EXPECT_EQ(box->getIntersectionType(), PSBaseCollider::IT_BOX);
    EXPECT_TRUE(box->isInnerCollision());

    PSBoxCollider* untouched = PSBoxCollider::create();
    // Both keys are refused: none is not taken as a type, and friction with two values is
    // rejected. The defaults CT_BOUNCE and 0 remain.
    EXPECT_EQ(translate(boxTranslator, untouched, "collision_type none\nfriction 1 2\n"),
              (std::vector<bool>{false, false}));
    EXPECT_EQ(untouched->getCollisionType(), PSBaseCollider::CT_BOUNCE);
    EXPECT_EQ(untouched->getFriction(), 0.0f);

    PSInterParticleColliderTranslator interTranslator;
    auto* inter = PSParticle3DInterParticleCollider::create();
    // The inter-particle translator refuses friction, and angle_based_velocity is stored as
    // response 1.
    EXPECT_EQ(translate(interTranslator, inter, "friction 0.5\nip_adjustment 3\ncollision_response angle_based_velocity\n"),
              (std::vector<bool>{false, true, true}));
    EXPECT_EQ(inter->getFriction(), 0.0f);
    EXPECT_EQ(inter->getAdjustment(), 3.0f);
    EXPECT_EQ(inter->getInterParticleCollisionResponse(), 1u);

    // A block whose context holds another kind is not configured.
    EXPECT_EQ(translate(boxTranslator, PSLinearForceAffector::create(), "box_width 20\n"), (std::vector<bool>{false}));
}

TEST_F(AffectorKindTranslatorTest, ForcesReadVectorsWordsAndAttributes) {
    PSLinearForceAffectorTranslator linearTranslator;
    PSLinearForceAffector* linear = PSLinearForceAffector::create();
    // The linear force translator does not take gravity.
    EXPECT_EQ(translate(linearTranslator, linear, "force_aff_vector 0 -9.8 0\nforce_application average\ngravity 3\n"),
              (std::vector<bool>{true, true, false}));
    EXPECT_EQ(linear->getForceVector(), Vec3(0, -9.8f, 0));
    EXPECT_EQ(linear->getForceApplication(), PSBaseForceAffector::FA_AVERAGE);

    PSJetAffectorTranslator jetTranslator;
    PSJetAffector* jet = PSJetAffector::create();
    EXPECT_EQ(translate(jetTranslator, jet, "acceleration 2\n"), (std::vector<bool>{true}));
    // A plain number becomes a dynamic attribute whose value reads back as 2.
    EXPECT_EQ(jet->getDynAcceleration()->getValue(), 2.0f);

    PSVortexAffectorTranslator vortexTranslator;
    PSVortexAffector* vortex = PSVortexAffector::create();
    EXPECT_EQ(translate(vortexTranslator, vortex, "rotation_axis 0 1 0\nrotation_speed 3\n"),
              (std::vector<bool>{true, true}));
    EXPECT_EQ(vortex->getRotationVector(), Vec3(0, 1, 0));
    EXPECT_EQ(vortex->getRotationSpeedAttribute()->getValue(), 3.0f);
}

TEST_F(AffectorKindTranslatorTest, TheForceFieldStoresSettingsWithGenerationOff) {
    PSForceFieldAffectorTranslator translator;
    PSForceFieldAffector* field = PSForceFieldAffector::create();
    // Every field key is taken, but the second forcefield_type (grid) is refused, so the matrix
    // type stays.
    EXPECT_EQ(translate(translator, field,
                        "octaves 70000\nforcefield_type matrix\nworldsize 10 20 30\nmovement 1 0 0\n"
                        "ignore_negative_y true\nfrequency 2\nforce 9\nforcefield_type grid\n"),
              (std::vector<bool>{true, true, true, true, true, true, true, false}));
    EXPECT_EQ(field->getOctaves(), 4464);
    EXPECT_EQ(field->getForceFieldType(), PSForceField::FF_MATRIX_CALC);
    EXPECT_EQ(field->getWorldSize(), Vec3(10, 20, 30));
    EXPECT_TRUE(field->isMovementSet());
    EXPECT_TRUE(field->getIgnoreNegativeY());
    EXPECT_EQ(field->getFrequency(), 2.0);
    EXPECT_EQ(field->getScaleForce(), 9.0f);
    EXPECT_FALSE(field->isGenerationSuppressed());
    // Nothing reached the field while the script was read.
    EXPECT_EQ(field->getForceField().getForceFieldCalculationFactory(), nullptr);
}

TEST_F(AffectorKindTranslatorTest, ScriptsMakeTheKindsThroughTheAffectorManager) {
    // Five affectors are declared, but Dummy02 is not a kind the manager builds, so the technique
    // ends with four.
    const std::string path = dir.write("scripts/kinds.pu",
                                       "system s {\n technique t {\n"
                                       "  affector Jet J {\n   acceleration dyn_random {\n    min 1\n    max 2\n   }\n  }\n"
                                       "  affector Vortex V {\n   rotation_speed 3\n   vortex_aff_vector 0 1 0\n  }\n"
                                       "  affector ForceField F {\n   octaves 3\n  }\n"
                                       "  affector BoxCollider B {\n   box_width 20\n   bouncyness 0.5\n  }\n"
                                       "  affector Dummy02 D {\n   friction 1\n  }\n"
                                       " }\n}\n");
    PSParticleSystem3D* system = PSParticleSystem3D::create(path);
    ASSERT_NE(system, nullptr);
    PSParticleSystem3D* technique = nullptr;
    // The loaded system's technique is its PSParticleSystem3D child.
    for (Node* child : system->getChildren()) {
        if (auto* t = dynamic_cast<PSParticleSystem3D*>(child)) technique = t;
    }
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->getAffectors().size(), 4u);
    auto* jet = dynamic_cast<PSJetAffector*>(technique->getAffector("J"));
    ASSERT_NE(jet, nullptr);
    // A dyn_random block under acceleration yields a random dynamic attribute instead of a fixed
    // one.
    EXPECT_EQ(jet->getDynAcceleration()->getType(), PSDynamicAttribute::DAT_RANDOM);
    auto* vortex = dynamic_cast<PSVortexAffector*>(technique->getAffector("V"));
    ASSERT_NE(vortex, nullptr);
    EXPECT_EQ(vortex->getRotationVector(), Vec3(0, 1, 0));
    auto* field = dynamic_cast<PSForceFieldAffector*>(technique->getAffector("F"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getOctaves(), 3);
    EXPECT_FALSE(field->isGenerationSuppressed());
    auto* box = dynamic_cast<PSBoxCollider*>(technique->getAffector("B"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getWidth(), 20.0f);
    EXPECT_EQ(box->getBouncyness(), 0.5f);
    // This is the same cleanup EmittedLivesTest runs in TearDown after loading a system script.
    resetLoadedMaterialFolders();
    Director::getInstance()->purgeDirector();
}

}  // namespace
}  // namespace tessel::test
