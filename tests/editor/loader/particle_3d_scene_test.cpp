// 3D particle nodes written as editor XML, compiled and loaded back.
#include <gtest/gtest.h>

#include <string>

#include "scene_file_test.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"

namespace tessel {
namespace {

class Particle3DSceneTest : public test::SceneFileTest {
protected:
    // Releases the particle singletons and loaded material folders before the base teardown runs,
    // so nothing cached by one test reaches the next.
    void TearDown() override {
        resetLoadedMaterialFolders();
        PSTranslateManager::destroyInstance();
        PSScriptCompiler::destroyInstance();
        PSMaterialCache::destroyInstance();
        SceneFileTest::TearDown();
    }
};

TEST_F(Particle3DSceneTest, ParticleNodesStartTheirScriptOrAnEmptySystem) {
    _scratch.write("scripts/fire.pu", "system fire\n{\n technique t\n {\n  emitter Point\n  {\n  }\n }\n}\n");
    _scratch.write("scripts/empty.pu", "// no system\n");
    const std::string xml = scene(R"(
      <Node Class="Node" Name="root"><Children>
        <Node Class="Particle3D" Name="fire"><Position3D ValueX="1" ValueY="2" ValueZ="3"/>
          <FileData Type="Normal" Path="scripts/fire.pu"/></Node>
        <Node Class="Particle3D" Name="missing"><FileData Type="Default" Path="scripts/nowhere.pu"/></Node>
        <Node Class="Particle3D" Name="empty"><FileData Type="Normal" Path="scripts/empty.pu"/></Node>
      </Children></Node>)");
    // Compiles the same XML on its own to inspect the flat buffer. The first child's options are
    // reinterpreted as particle options, and its file data must keep the written path, with Type
    // Normal stored as resource type 1.
    const std::vector<uint8_t> bytes = compile(xml);
    const studio::CsbRoot* compiled = studio::GetCsbRoot(bytes.data());
    const auto* options = reinterpret_cast<const studio::CsbParticle3DOptions*>(
        compiled->nodeTree()->children()->Get(0)->options()->data());
    EXPECT_EQ(options->fileData()->path()->str(), "scripts/fire.pu");
    EXPECT_EQ(options->fileData()->resourceType(), 1);

    // load compiles the XML again into scene.csb in the scratch folder and reads it back through
    // the scene loader, so the nodes checked below come from the compiled file.
    Node* root = load(xml);
    ASSERT_NE(root, nullptr);
    auto* fire = dynamic_cast<PSParticleSystem3D*>(root->getChildByName("fire"));
    ASSERT_NE(fire, nullptr);
    // Position3D's three attributes land on the node unchanged, and the system is already running
    // when the loader returns it.
    EXPECT_EQ(fire->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(fire->getState(), ParticleSystem3D::State::RUNNING);
    EXPECT_EQ(fire->getChildrenCount(), 1u);  // its technique
    // A Default-typed path to a file that does not exist and a script with no system both still
    // give a running particle system with no children, not null.
    for (const char* name : {"missing", "empty"}) {
        auto* empty = dynamic_cast<PSParticleSystem3D*>(root->getChildByName(name));
        ASSERT_NE(empty, nullptr) << name;
        EXPECT_EQ(empty->getChildrenCount(), 0u) << name;
        EXPECT_EQ(empty->getState(), ParticleSystem3D::State::RUNNING) << name;
    }
}

}  // namespace
}  // namespace tessel
