// Scenes compiled by the build (tessel_compile_scenes) load like any other.
#include <gtest/gtest.h>

#include "scene_file_test.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace tessel {
namespace {

using CompiledScenesTest = test::SceneFileTest;

// Loads a scene the build compiled, so it checks that build output and loader agree. Loading must
// register the sheet allPng.plist with the frame cache, give both sprites textures with no
// missing-resource text, and keep the background's z order of -1.
TEST_F(CompiledScenesTest, BuildCompiledScreenLoadsWithItsSheetsAndSprites) {
    Node* screen = CSLoader::createNodeFromFile(std::string(TESSEL_COMPILED_SCENES) + "/sample_screen.csb");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getName(), "screen");
    EXPECT_EQ(screen->getContentSize(), Size(768, 1024));
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isPlistLoaded("allPng.plist"));
    for (const char* name : {"background", "badge"}) {
        auto* sprite = dynamic_cast<Sprite*>(screen->getChildByName(name));
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_NE(sprite->getTexture(), nullptr) << name;
        EXPECT_EQ(studio::getMissingResourceText(sprite), "") << name;
    }
    EXPECT_EQ(screen->getChildByName("background")->getLocalZOrder(), -1);
}

}  // namespace
}  // namespace tessel
