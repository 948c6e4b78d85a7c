/*
 * Loads every .tmx level under res/tiled in the source tree named by TESSEL_SOURCE_DIR. Each level
 * must parse through the tiled map and carry its step and colour-order properties. Its "layer"
 * must match the map's size, hold a GID from 1 to 6 in every cell, and have one atlas quad per
 * cell.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/sprite_test_support.h"
#include "tessel/content/tmx_layer.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/file_utils.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {
namespace {

// The game's level pictures as shipped in res/tiled: each loads as a map
// whose layer "layer" holds one colour GID (1 to 6) per cell and whose map
// properties carry the minimum step count.
class LevelMapsTest : public test::SpriteTest {
protected:
    // Cached textures are dropped before the base teardown, and the file utilities instance is
    // destroyed last, so no level's textures or file state carry into the next test.
    void TearDown() override {
        TextureCache::getInstance()->removeAllTextures();
        SpriteTest::TearDown();
        FileUtils::destroyInstance();
    }
};

TEST_F(LevelMapsTest, EveryShippedLevelLoadsThroughTheTiledMap) {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path dir = std::filesystem::path(source) / "res" / "tiled";
    std::vector<std::string> maps;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".tmx") maps.push_back(entry.path().string());
    }
    // At least nine levels must be found, so an empty or wrong directory fails instead of passing
    // with no maps.
    ASSERT_GE(maps.size(), 9u);
    for (const std::string& path : maps) {
        SCOPED_TRACE(path);
        TMXTiledMap* map = TMXTiledMap::create(path);
        ASSERT_NE(map, nullptr);
        EXPECT_GT(map->getProperty("step_number_min").asInt(), 0);
        EXPECT_FALSE(map->getProperty("color_order").asString().empty());
        TMXLayer* layer = map->getLayer("layer");
        ASSERT_NE(layer, nullptr);
        const Size size = layer->getLayerSize();
        EXPECT_EQ(size, map->getMapSize());
        int cells = 0;
        for (int y = 0; y < static_cast<int>(size.height); ++y) {
            for (int x = 0; x < static_cast<int>(size.width); ++x) {
                const uint32_t gid = layer->getTileGIDAt(Vec2(static_cast<float>(x), static_cast<float>(y)));
                EXPECT_GE(gid, 1u);
                EXPECT_LE(gid, 6u);
                ++cells;
            }
        }
        EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), cells);
        // Clearing the pool after each map frees it before the next one loads.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace
}  // namespace tessel
