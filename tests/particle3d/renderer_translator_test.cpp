/*
 * Tests the renderer translator. Each case writes a small system/technique/renderer script into a
 * scratch directory and compiles it. It points the technique node's context at a system built in
 * SetUp, then translates the renderer node. The test then reads back which renderer the system
 * holds and which properties it took. The cases cover textures resolved from the material relative
 * to the script's folder, defaults when there is no material, exact matching of type words, a
 * block with no technique around it, and property parsing for Billboard, Beam, RibbonTrail and
 * Entity, including out-of-range, repeated and malformed values.
 */
#include <gtest/gtest.h>

#include <string>

#include "particle_renderer_test_support.h"
#include "support/scratch_dir.h"
#include "tessel/particle3d/runtime/renderers/beam_renderer.h"
#include "tessel/particle3d/runtime/renderers/billboard_renderer.h"
#include "tessel/particle3d/runtime/renderers/box_renderer.h"
#include "tessel/particle3d/runtime/renderers/model_renderer.h"
#include "tessel/particle3d/translators/renderer_translator.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"
#include "tessel/particle3d/runtime/renderers/sphere_renderer.h"

namespace tessel::test {
namespace {

// Renderer blocks compiled from text, translated under a technique built here.
class RendererTranslatorTest : public ParticleRendererTest {
protected:
    void SetUp() override {
        ParticleRendererTest::SetUp();
        system = PSParticleSystem3D::create();
        // Retained so the system survives pool clears during the test. TearDown releases it before
        // handing over to the base fixture.
        system->retain();
    }
    void TearDown() override {
        system->release();
        ParticleRendererTest::TearDown();
    }

    // The renderer block `type { body }` translated; its node afterwards.
    PSAbstractNode* translate(const std::string& type, const std::string& body,
                              const std::string& scriptFile = "") {
        // This output flag from compile is not checked here.
        bool first = false;
        // For type "Beam" and an empty body, this yields a system s holding technique t, which
        // holds one empty "renderer Beam" block, with each brace on its own line.
        const std::string text = "system s\n{\ntechnique t\n{\nrenderer " + type + "\n{\n" + body + "\n}\n}\n}\n";
        PSAbstractNodeList* nodes =
            PSScriptCompiler::getInstance()->compile(dir.write("s" + std::to_string(count++) + ".pu", text), first);
        if (!nodes || nodes->empty()) return nullptr;
        // Relies on the shape built above: the first node is the system, and its first child is
        // the technique.
        auto* techniqueNode = static_cast<PSObjectAbstractNode*>(
            static_cast<PSObjectAbstractNode*>(nodes->front().get())->children.front().get());
        // The translator reaches the technique through this context, which is why tests read the
        // result back through system->getRender().
        techniqueNode->context = system;
        // The renderer block is the technique's only child, and therefore also its last.
        PSAbstractNode* node = techniqueNode->children.back().get();
        // The node's file is the path the translator derives the textures folder from, as the
        // first test shows.
        if (!scriptFile.empty()) node->file = scriptFile;
        translator.translate(PSScriptCompiler::getInstance(), node);
        return node;
    }

    void addMaterial(const std::string& texture, bool depthTest, bool depthWrite) {
        PSMaterial* material = PSMaterial::create();
        material->name = "m";
        material->textureFile = texture;
        material->depthTest = depthTest;
        material->depthWrite = depthWrite;
        PSMaterialCache::getInstance()->addMaterial(material);
        // Naming the material on the system is what lets the translator pick up its texture and
        // depth flags.
        system->setMaterialName("m");
    }

    template <typename T>
    T* installed() const {
        // Returns null when no renderer is installed or when the installed one is a different
        // kind.
        return dynamic_cast<T*>(system->getRender());
    }

    testing::ScratchDir dir;
    PSRendererTranslator translator;
    PSParticleSystem3D* system = nullptr;
    int count = 0;
};

TEST_F(RendererTranslatorTest, MaterialTexturesComeFromTheTexturesFolderBesideTheScripts) {
    addMaterial("flare.png", false, true);
    const struct {
        const char* script;
        const char* texture;
    } cases[] = {{"scripts/x.script", "textures/flare.png"},
                 {"res/particle/scripts/x.script", "res/particle/textures/flare.png"},
                 {"x.script", "textures/flare.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PSAbstractNode* node = translate("RibbonTrail", "", c.script);
        auto* render = installed<PSRibbonTrailRender>();
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(node->context, render);
        // The translator's target is the renderer it built last.
        EXPECT_EQ(translator.target, render);
        EXPECT_EQ(render->getTextureFile(), c.texture);
        EXPECT_EQ(render->getRenderType(), "RibbonTrail");
        // Depth flags come from the material (test false, write true), not from the renderer's
        // defaults.
        EXPECT_FALSE(render->isDepthTest());
        EXPECT_TRUE(render->isDepthWrite());
    }
}

TEST_F(RendererTranslatorTest, WithoutAMaterialNoTextureNoTypeAndTheRenderersDepthDefaults) {
    system->setMaterialName("missing");
    translate("Beam", "");
    auto* render = installed<PSBeamRender>();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getTextureFile(), "");
    EXPECT_EQ(render->getRenderType(), "");
    // With no matching material the renderer keeps its own depth defaults: test on, write off.
    EXPECT_TRUE(render->isDepthTest());
    EXPECT_FALSE(render->isDepthWrite());
}

TEST_F(RendererTranslatorTest, KindsByExactTypeWordAndUnknownOnesKeepTheRenderer) {
    translate("Box", "");
    EXPECT_NE(installed<PSParticle3DBoxRender>(), nullptr);
    translate("Sphere", "");
    Particle3DRender* sphere = installed<PSSphereRender>();
    EXPECT_NE(sphere, nullptr);
    // Type words are matched exactly. Lowercase "sphere", "Point", and an Entity block with no
    // mesh_name all leave the earlier Sphere renderer installed and the node's context unset.
    for (const char* type : {"sphere", "Point", "Entity"}) {
        SCOPED_TRACE(type);
        PSAbstractNode* node = translate(type, "");
        EXPECT_EQ(system->getRender(), sphere);
        EXPECT_EQ(node->context, nullptr);
    }
}

TEST_F(RendererTranslatorTest, ABlockOutsideATechniqueBuildsNothing) {
    bool first = false;
    PSAbstractNodeList* nodes =
        PSScriptCompiler::getInstance()->compile(dir.write("r.pu", "renderer Billboard\n{\n}\n"), first);
    ASSERT_NE(nodes, nullptr);
    // At the top level there is no technique context, so nothing is built and the target stays
    // null.
    translator.translate(PSScriptCompiler::getInstance(), nodes->front().get());
    EXPECT_EQ(nodes->front()->context, nullptr);
    EXPECT_EQ(translator.target, nullptr);
}

TEST_F(RendererTranslatorTest, BillboardProperties) {
    translate("Billboard",
              "billboard_type Point\n"
              "billboard_origin top_left\n"
              "billboard_rotation_type vertex\n"
              "common_direction 1 2 3\n"
              "common_up_vector 4 5\n"
              "texture_coords_rows 65537\n"
              "texture_coords_columns 65536\n"
              "billboard_origin Center\n");
    auto* render = installed<PSParticle3DQuadRender>();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getType(), PSBT_POINT);
    // The second billboard_origin, "Center", is not a recognised value, so top_left stays.
    EXPECT_EQ(render->getOrigin(), PSBO_TOP_LEFT);
    EXPECT_EQ(render->getRotationType(), PSBRT_VERTEX);
    EXPECT_EQ(render->getCommonDirection(), Vec3(1, 2, 3));
    // A common_up_vector with two numbers is not read, so the default up vector remains.
    EXPECT_EQ(render->getCommonUpVector(), Vec3(0, 1, 0));
    EXPECT_EQ(render->getTextureCoordsRows(), 1);
    EXPECT_EQ(render->getTextureCoordsColumns(), 1);  // 0 counts as one cell
    EXPECT_FLOAT_EQ(render->getTextureCoordsColStep(), 1.0f);

    translate("Billboard", "billboard_type perpendicular_self\nbillboard_type oriented_self\n");
    // The last billboard_type given wins.
    EXPECT_EQ(installed<PSParticle3DQuadRender>()->getType(), PSBT_ORIENTED_SELF);
}

TEST_F(RendererTranslatorTest, BeamProperties) {
    translate("Beam",
              "update_interval 0.5\n"
              "beam_deviation 3\n"
              "number_of_segments 150\n"
              "beam_jump_segments true\n"
              "beam_texcoord_direction tcd_u\n"
              "beam_vertex_colours true\n"
              "beam_max_elements 7\n");
    auto* render = installed<PSBeamRender>();
    ASSERT_NE(render, nullptr);
    EXPECT_FLOAT_EQ(render->getUpdateInterval(), 0.5f);
    EXPECT_FLOAT_EQ(render->getDeviation(), 3.0f);
    // A segment count of 150 is capped at 100.
    EXPECT_EQ(render->getNumberOfSegments(), 100u);
    EXPECT_TRUE(render->isJump());
    EXPECT_EQ(render->getTexCoordDirection(), PSBillboardChain::TCD_U);
    EXPECT_TRUE(render->isUseVertexColours());
    EXPECT_EQ(render->getMaxChainElements(), 7u);

    // The alternate keyword beam_number_segments is accepted, but "yes" and "True" are not read as
    // true, so both flags stay off.
    translate("Beam", "beam_number_segments 4\nbeam_jump_segments yes\nuse_vertex_colours True\n");
    render = installed<PSBeamRender>();
    EXPECT_EQ(render->getNumberOfSegments(), 4u);
    EXPECT_FALSE(render->isJump());
    EXPECT_FALSE(render->isUseVertexColours());
}

TEST_F(RendererTranslatorTest, RibbonTrailProperties) {
    translate("RibbonTrail",
              "ribbontrail_length 80\n"
              "ribbontrail_width 3\n"
              "random_initial_colour false\n"
              "initial_colour 1 0 0\n"
              "ribbontrail_colour_change 0.1 0.2 0.3 0.4\n"
              "max_elements 12\n"
              "ribbontrail_vertex_colours false\n");
    auto* render = installed<PSRibbonTrailRender>();
    ASSERT_NE(render, nullptr);
    EXPECT_FLOAT_EQ(render->getTrailLength(), 80.0f);
    EXPECT_FLOAT_EQ(render->getTrailWidth(), 3.0f);
    EXPECT_FALSE(render->isRandomInitialColor());
    EXPECT_EQ(render->getInitialColor(), Vec4(1, 1, 1, 1));  // three numbers are not read
    EXPECT_EQ(render->getColorChange(), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(render->getMaxChainElements(), 12u);
    EXPECT_FALSE(render->isUseVertexColors());
}

TEST_F(RendererTranslatorTest, EntityMeshNamesBecomeModelFiles) {
    addMaterial("flare.png", false, true);
    const struct {
        const char* mesh;
        const char* model;
    } cases[] = {{"ship.mesh", "ship.c3b"}, {"a.b.mesh", "a.b.c3b"}, {"ship", "ship.c3b"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh);
        PSAbstractNode* node = translate("Entity", std::string("mesh_name ") + c.mesh, "scripts/x.pu");
        auto* render = installed<PSParticle3DModelRender>();
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(node->context, render);
        EXPECT_EQ(render->getModelFile(), c.model);
        EXPECT_EQ(render->getTextureFile(), "textures/flare.png");
        EXPECT_EQ(render->getRenderType(), "Entity");
        EXPECT_FALSE(render->isDepthTest());
        EXPECT_TRUE(render->isDepthWrite());
    }
    // With no script file given, a repeated mesh_name takes the last value.
    translate("Entity", "mesh_name first.mesh\nmesh_name second.mesh");
    ASSERT_NE(installed<PSParticle3DModelRender>(), nullptr);
    EXPECT_EQ(installed<PSParticle3DModelRender>()->getModelFile(), "second.c3b");
}

}  // namespace
}  // namespace tessel::test
