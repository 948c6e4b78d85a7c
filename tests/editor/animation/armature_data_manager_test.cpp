// The armature registry: files read once until unloaded, names replaced by
// later files, and the sprite sheets that configuration files name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editor/loader/binary_json_writer.h"
#include "support/headless_director.h"
#include "support/scratch_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/sprite_frame_ref_helper.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace tessel {
namespace test {
namespace {

using studio::ArmatureDataManager;
using studio::SpriteFrameRefHelper;

// Runs with a headless director so sheets and their textures can load. Each test gets a scratch
// folder holding a copy of a three-frame sheet as art/parts.plist and art/parts.png.
class ArmatureRegistryTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        // TESSEL_TEST_DATA must name the folder of test assets; without it the test stops here.
        const char* data = std::getenv("TESSEL_TEST_DATA");
        ASSERT_NE(data, nullptr);
        const std::string sheet = std::string(data) + "/armature/armature_parts";
        _dir.write("art/parts.plist", tessel::testing::ScratchDir::read(sheet + ".plist"));
        _dir.write("art/parts.png", tessel::testing::ScratchDir::read(sheet + ".png"));
    }
    void TearDown() override {
        // The registry is destroyed before the director's own teardown runs.
        ArmatureDataManager::destroyInstance();
        HeadlessDirectorTest::TearDown();
    }

    static ArmatureDataManager* registry() { return ArmatureDataManager::getInstance(); }
    std::string write(const std::string& name, const std::string& text) { return _dir.write(name, text); }
    // Builds a configuration with an armature, an animation and a texture that all share one name,
    // plus the given config_file_path list, which defaults to no sheets.
    static std::string armature(const std::string& name, const std::string& sheets = "[]") {
        return R"({"armature_data": [{"name": ")" + name + R"("}], "animation_data": [{"name": ")" + name +
               R"("}], "texture_data": [{"name": ")" + name + R"("}], "config_file_path": )" + sheets + "}";
    }

    tessel::testing::ScratchDir _dir;
};

TEST_F(ArmatureRegistryTest, AFileIsReadOnceUntilItIsUnloaded) {
    const std::string path = write("hero.json", armature("first"));
    registry()->addArmatureFileInfo(path);
    // The file is rewritten and the same path added again. Nothing is reread, so "first" stays and
    // "second" never appears.
    write("hero.json", armature("second"));
    registry()->addArmatureFileInfo(path);
    EXPECT_NE(registry()->getArmatureData("first"), nullptr);
    EXPECT_EQ(registry()->getArmatureData("second"), nullptr);

    // Unloading removes every record the file brought: the armature, the animation and the
    // texture.
    registry()->removeArmatureFileInfo(path);
    EXPECT_EQ(registry()->getArmatureData("first"), nullptr);
    EXPECT_EQ(registry()->getAnimationData("first"), nullptr);
    EXPECT_EQ(registry()->getTextureData("first"), nullptr);
    registry()->addArmatureFileInfo(path);
    EXPECT_NE(registry()->getArmatureData("second"), nullptr);
    // A file never loaded unloads as nothing.
    registry()->removeArmatureFileInfo(_dir.path("never.json"));
    EXPECT_NE(registry()->getArmatureData("second"), nullptr);
}

TEST_F(ArmatureRegistryTest, TheLaterFileWinsAndUnloadingEitherRemovesTheName) {
    // Iteration 0 unloads the earlier file and iteration 1 the later one; either way the shared
    // name disappears.
    for (int unload = 0; unload < 2; ++unload) {
        const std::string one = write("one.json", armature("shared"));
        const std::string two = write("two.json", armature("shared"));
        registry()->addArmatureFileInfo(one);
        studio::ArmatureData* first = registry()->getArmatureData("shared");
        registry()->addArmatureFileInfo(two);
        EXPECT_NE(registry()->getArmatureData("shared"), first);
        registry()->removeArmatureFileInfo(unload == 0 ? one : two);
        EXPECT_EQ(registry()->getArmatureData("shared"), nullptr) << unload;
        // Both files are then removed so the next iteration reads them afresh. Removing a file
        // already unloaded does nothing.
        registry()->removeArmatureFileInfo(one);
        registry()->removeArmatureFileInfo(two);
    }
}

TEST_F(ArmatureRegistryTest, SheetsLoadOnlyWhenTheyExistAndAreNoParticleDefinition) {
    write("art/fire.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>particleLifespan</key><real>1</real><key>frames</key><dict/></dict></plist>)");
    write("art/fire.png", tessel::testing::ScratchDir::read(_dir.path("art/parts.png")));
    write("art/lonely.plist", tessel::testing::ScratchDir::read(_dir.path("art/parts.plist")));
    const std::string path =
        write("hero.json", armature("hero", R"(["art/parts.json", "art/fire", "art/lonely", null, "art/parts"])"));
    registry()->addArmatureFileInfo(path);

    SpriteFrameRefHelper* helper = SpriteFrameRefHelper::getInstance();
    // The sheet is keyed by its .plist path even though the list names it with .json or with no
    // extension.
    const auto* frames = helper->framesOf(_dir.path("art/parts.plist"));
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->size(), 3u);
    EXPECT_EQ(helper->framesOf(_dir.path("art/fire.plist")), nullptr);
    EXPECT_EQ(helper->framesOf(_dir.path("art/lonely.plist")), nullptr);
    SpriteFrame* arm = SpriteFrameCache::getInstance()->getFrame("arm.png");
    ASSERT_NE(arm, nullptr);
    // Clearing the autorelease pool drops temporary references, so the count shows only lasting
    // owners.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // The cache and the registry hold it.
    EXPECT_EQ(arm->getReferenceCount(), 2u);

    // A second file naming the same sheet retains its frames no further;
    // the first unload lets them go although the second still names it.
    const std::string other = write("other.json", armature("other", R"(["art/parts.png"])"));
    registry()->addArmatureFileInfo(other);
    EXPECT_EQ(arm->getReferenceCount(), 2u);
    // The test keeps its own reference so the frame is still readable after the registry lets go.
    arm->retain();
    registry()->removeArmatureFileInfo(path);
    // Only the test's reference remains, and the cache no longer holds the frame.
    EXPECT_EQ(arm->getReferenceCount(), 1u);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getFrame("arm.png"), nullptr);
    arm->release();
}

TEST_F(ArmatureRegistryTest, FramesTheCacheLacksAreKeptAsNullEntries) {
    // The binary form checks no files: a sheet whose image is missing adds
    // no frames to the cache, and the registry keeps a null for each name.
    write("art/noimage.plist", tessel::testing::ScratchDir::read(_dir.path("art/parts.plist")));
    // The sheet is named by its image path and found as art/noimage.plist, whose image is missing.
    const std::vector<uint8_t> image = binaryJsonImage(R"({"config_file_path": ["art/noimage.png", ""]})");
    registry()->addArmatureFileInfo(write("hero.csb", std::string(image.begin(), image.end())));
    const auto* frames = SpriteFrameRefHelper::getInstance()->framesOf(_dir.path("art/noimage.plist"));
    ASSERT_NE(frames, nullptr);
    // One null for each of the three frame names in the plist.
    EXPECT_EQ(*frames, (std::vector<SpriteFrame*>(3, nullptr)));
    registry()->removeArmatureFileInfo(_dir.path("hero.csb"));
    // Unloading the file also drops the sheet's entry.
    EXPECT_EQ(SpriteFrameRefHelper::getInstance()->framesOf(_dir.path("art/noimage.plist")), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
