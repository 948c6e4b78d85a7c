/*
 * Checks that the script reader returns a particle system for every path it is given. A parsed
 * script gives a system named after the script with one technique child. A script with no system,
 * a missing file and an empty path each give an unnamed system with no techniques, and each must
 * still start. TearDown clears the loaded material folders and destroys the translate manager,
 * script compiler and material cache before purging the director, clearing the autorelease pool
 * and destroying FileUtils, so the next test finds no cached scripts or materials.
 */
#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/particle_3d_reader_support.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"

namespace tessel::test {
namespace {

class Particle3DReaderTest : public ::testing::Test {
protected:
    void TearDown() override {
        resetLoadedMaterialFolders();
        PSTranslateManager::destroyInstance();
        PSScriptCompiler::destroyInstance();
        PSMaterialCache::destroyInstance();
        Director::getInstance()->purgeDirector();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
    }

    // Counts only the children that are themselves PSParticleSystem3D nodes, which this test takes
    // to be the techniques. Any other kind of child is skipped, so the good script gives 1 and the
    // other cases give 0.
    static std::size_t techniqueCount(PSParticleSystem3D* system) {
        std::size_t count = 0;
        for (Node* child : system->getChildren()) count += dynamic_cast<PSParticleSystem3D*>(child) ? 1 : 0;
        return count;
    }

    testing::ScratchDir dir;
};

TEST_F(Particle3DReaderTest, ScriptsGiveTheirSystemAndAnythingElseAnEmptyOne) {
    const std::string good = dir.write("scripts/good.pu",
                                       "system fire\n{\n technique t\n {\n  emitter Point\n  {\n   emission_rate 20\n  }\n }\n}\n");
    const std::string empty = dir.write("scripts/empty.pu", "// nothing here\n");
    struct Case {
        std::string path;
        std::size_t techniques;
        const char* name;
    };
    // The empty path goes through the same reader as a real file, and it must still come back as a
    // non-null system with an empty name.
    for (const Case& c : {Case{good, 1, "fire"}, Case{empty, 0, ""}, Case{dir.path("scripts/missing.pu"), 0, ""},
                          Case{"", 0, ""}}) {
        PSParticleSystem3D* system = studio::createParticle3DFromScript(c.path);
        ASSERT_NE(system, nullptr) << c.path;
        EXPECT_EQ(techniqueCount(system), c.techniques) << c.path;
        EXPECT_EQ(system->getName(), c.name) << c.path;
        // The reader starts what it made; an empty system starts as well.
        system->startParticleSystem();
        EXPECT_EQ(system->getState(), ParticleSystem3D::State::RUNNING) << c.path;
    }
}

}  // namespace
}  // namespace tessel::test
