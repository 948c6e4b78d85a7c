/*
 * Tests the hooks through which PSParticleSystem3D::create loads scripts. setPSScriptLoaders
 * installs a folder loader and a script translator. materialsFolderForScript derives the materials
 * folder from a script path. loadMaterialsFolderOnce remembers which folders are loaded until
 * resetLoadedMaterialFolders clears them. The fixture installs hooks that record their calls, and
 * it clears both the records and the loaded set before and after each test.
 */
#include <string>
#include <vector>

#include "ps_test_support.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel {
namespace test {
namespace {

std::vector<std::string> g_loadedFolders;
std::vector<std::string> g_translatedScripts;

void recordFolder(const std::string& folder) { g_loadedFolders.push_back(folder); }
// Records every translated path and reports success only for paths containing "good", so a test
// can make create fail or succeed through the file name alone.
bool recordScript(PSParticleSystem3D*, const std::string& fullPath) {
    g_translatedScripts.push_back(fullPath);
    return fullPath.find("good") != std::string::npos;
}

class ScriptLoadingTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        resetLoadedMaterialFolders();
        g_loadedFolders.clear();
        g_translatedScripts.clear();
        // The hooks hold plain function pointers to the recorders above; TearDown removes them by
        // passing null for both.
        setPSScriptLoaders(&recordFolder, &recordScript);
    }
    void TearDown() override {
        setPSScriptLoaders(nullptr, nullptr);
        resetLoadedMaterialFolders();
        ParticleTest::TearDown();
    }
};

TEST_F(ScriptLoadingTest, TheMaterialsFolderSitsBesideTheScriptsFolder) {
    struct Case {
        const char* script;
        const char* folder;
    };
    // The materials folder replaces the script's parent folder: "a/b/scripts/x.script" gives
    // "a/b/materials", and "a//x.pu" gives "a/materials". A script with no parent folder, such as
    // "x.pu" or "/x.pu", gives plain "materials".
    for (const Case& c : {Case{"a/b/scripts/x.script", "a/b/materials"}, Case{"/res/scripts/x.pu", "/res/materials"},
                          Case{"scripts/x.pu", "materials"}, Case{"x.pu", "materials"}, Case{"/x.pu", "materials"},
                          Case{"a//x.pu", "a/materials"}}) {
        EXPECT_EQ(materialsFolderForScript(c.script), c.folder) << c.script;
    }
}

TEST_F(ScriptLoadingTest, EachMaterialsFolderLoadsOncePerProcess) {
    // Absolute paths resolve to themselves whether the files exist or not.
    EXPECT_EQ(PSParticleSystem3D::create("/a/b/scripts/bad.script"), nullptr);
    PSParticleSystem3D* system = PSParticleSystem3D::create("/a/b/scripts/good.script");
    EXPECT_NE(system, nullptr);
    EXPECT_NE(PSParticleSystem3D::create("/c/scripts/good.script"), nullptr);
    // The failing bad.script still loaded /a/b/materials, and the good script in the same folder
    // did not load it a second time. So folders are loaded whatever the translation returns.
    EXPECT_EQ(g_loadedFolders, (std::vector<std::string>{"/a/b/materials", "/c/materials"}));
    EXPECT_EQ(g_translatedScripts.size(), 3u);  // every system translates its script
    // After a reset the first call reports a load, and a repeat call for the same folder reports
    // none.
    resetLoadedMaterialFolders();
    EXPECT_TRUE(loadMaterialsFolderOnce("/a/b/materials"));
    EXPECT_FALSE(loadMaterialsFolderOnce("/a/b/materials"));
}

}  // namespace
}  // namespace test
}  // namespace tessel
