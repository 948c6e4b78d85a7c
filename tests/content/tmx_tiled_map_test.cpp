/*
 * Checks TMXTiledMap, which builds one TMXLayer child per visible layer from TMX text or a file,
 * and fills each layer's texture atlas with one quad per drawable cell. The tests cover layer
 * lookup and properties, cell positions per orientation, vertex z, tileset choice, layers that
 * cannot draw, external tilesets and how flip flags render. The fixture extends SpriteTest for its
 * GL context, director, frame stepping and pixel reads, and writes two PNGs into its scratch
 * directory in SetUp. load passes that directory as the resource path, so "tiles.png" and
 * "corner.png" resolve there.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/sprite_test_support.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/content/tmx_layer.h"
#include "tessel/content/tmx_map_info.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/file_utils.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"
#include "tmx_test_support.h"

namespace tessel {
namespace {

using test::TmxEncoding;
using test::tmxLayer;
using test::tmxMap;
using test::tmxTileset;
using Rgba = std::array<uint8_t, 4>;

// Colours of corner.png's two regions, compared with the pixels read back.
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

class TMXTiledMapTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A 64 x 64 sheet of four 32 x 32 tiles, and a 16 x 16 tile that is
        // red in its top-left quarter and blue elsewhere.
        std::vector<uint8_t> sheet;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Tile index 0 to 3 in row-major order of the 2 × 2 sheet, so each tile gets its
                // own colour; for example, tile 1 is (60, 195, 128).
                const int tile = (y / 32) * 2 + x / 32;
                sheet.insert(sheet.end(), {uint8_t(60 * tile), uint8_t(255 - 60 * tile), 128, 255});
            }
        }
        ASSERT_TRUE(testing::writePng(dir.path("tiles.png"), 64, 64, 4, sheet));
        std::vector<uint8_t> corner;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Red wherever both x and y are under 8, which fills the quarter at the start of
                // both rows and columns.
                const Rgba& c = x < 8 && y < 8 ? kRed : kBlue;
                corner.insert(corner.end(), c.begin(), c.end());
            }
        }
        ASSERT_TRUE(testing::writePng(dir.path("corner.png"), 16, 16, 4, corner));
    }
    void TearDown() override {
        // Textures loaded from this test's PNGs are dropped from the cache before the base fixture
        // tears down, and FileUtils goes last.
        TextureCache::getInstance()->removeAllTextures();
        SpriteTest::TearDown();
        FileUtils::destroyInstance();
    }

    TMXTiledMap* load(const std::string& text) { return TMXTiledMap::createWithXML(text, dir.path()); }

    // Quads are read by atlas index; the tests expect them in cell order, row by row from the
    // top-left.
    static const SpriteQuad& quad(TMXLayer* layer, int index) {
        return layer->getTextureAtlas()->getQuads()[index];
    }

    testing::ScratchDir dir;
};

// Of four layers, one is hidden and gets no child; the rest take tags and local z 0, 1 and 2 in
// file order. Of the two layers named "layer", getLayer returns the first.
TEST_F(TMXTiledMapTest, ALevelMapAnswersLayersPropertiesAndGids) {
    // As the game's levels are made: a layer named "layer", colours and
    // step counts as map properties.
    std::vector<uint32_t> cells(12, 1);
    cells[5] = 0x80000003u;
    cells[6] = 0;
    const std::string text = tmxMap(
        "orthogonal", 4, 3, 32, 32,
        " <properties>\n  <property name=\"minStep\" type=\"int\" value=\"5\"/>\n"
        "  <property name=\"hint\" value=\"1,2;3,0\"/>\n </properties>\n" +
            tmxTileset(1, 32, 64, 64) + tmxLayer("layer", 4, 3, cells, TmxEncoding::Zlib) +
            tmxLayer("ghost", 4, 3, cells, TmxEncoding::Base64, " visible=\"0\"") +
            tmxLayer("top", 4, 3, cells, TmxEncoding::Xml) + tmxLayer("layer", 4, 3, cells, TmxEncoding::Gzip));
    TMXTiledMap* map = load(text);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(map->getChildren().at(i)->getTag(), i);
        EXPECT_EQ(map->getChildren().at(i)->getLocalZOrder(), i);
    }
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 3");
    EXPECT_EQ(map->getMapSize(), Size(4, 3));
    // The content size is 4 × 32 by 3 × 32 pixels.
    EXPECT_EQ(map->getContentSize(), Size(128, 96));

    TMXLayer* layer = map->getLayer("layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer, map->getChildren().at(0));
    EXPECT_EQ(map->getLayer("top"), map->getChildren().at(1));
    EXPECT_EQ(map->getLayer("ghost"), nullptr);
    // Lookup is case-sensitive, and a hidden layer is not found by name.
    EXPECT_EQ(map->getLayer("Layer"), nullptr);

    // Properties are held as strings even when typed int, and asInt converts on read.
    EXPECT_EQ(map->getProperty("minStep").getType(), Value::Type::STRING);
    EXPECT_EQ(map->getProperty("minStep").asInt(), 5);
    EXPECT_EQ(map->getProperty("hint").asString(), "1,2;3,0");
    EXPECT_TRUE(map->getProperty("absent").isNull());

    // flags starts at 1 so the check below sees it overwritten. Cell 5 is column 1 of row 1 in a
    // 4-wide layer, written as GID 3 with the horizontal flag; the GID comes back without the
    // flag.
    uint32_t flags = 1;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1), &flags), 3u);
    EXPECT_EQ(flags, kTMXTileHorizontalFlag);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 1), &flags), 0u);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 2)), 1u);
    // Each point outside the 4 × 3 layer gives 0, including negative ones and one far beyond the
    // layer.
    for (const Vec2& outside : {Vec2(4, 0), Vec2(0, 3), Vec2(-1, 0), Vec2(0, -1), Vec2(1e9f, 1e9f)}) {
        EXPECT_EQ(layer->getTileGIDAt(outside, &flags), 0u);
    }
    // Twelve cells minus the one empty cell.
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 11);
    EXPECT_EQ(layer->getDescription(), "<TMXLayer | tag = 0, size = 32,32>");
}

// Only three of the 80 cells are set. With a bottom-left origin, cell (0, 0) sits at y (8 − 1) ×
// 32 = 224, and cell (9, 7) at x 9 × 32 = 288, y 0.
TEST_F(TMXTiledMapTest, OrthogonalCellsBecomeQuadsInRowOrder) {
    std::vector<uint32_t> cells(80, 0);
    cells[0] = 1;
    cells[3] = 4;
    cells[79] = 2;
    TMXTiledMap* map = load(tmxMap("orthogonal", 10, 8, 32, 32,
                                   tmxTileset(1, 32, 64, 64) + tmxLayer("l", 10, 8, cells, TmxEncoding::Base64)));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), Size(320, 256));
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 0)), Vec2(0, 224));
    EXPECT_EQ(layer->getPositionAt(Vec2(9, 7)), Vec2(288, 0));
    ASSERT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_EQ(layer->getTileSet()->getImageSize(), Size(64, 64));

    // Row order from the top-left: cells 0, 3 and 79.
    EXPECT_EQ(quad(layer, 0).bl.position, Vec3(0, 224, 0));
    EXPECT_EQ(quad(layer, 0).tr.position, Vec3(32, 256, 0));
    // Cell 3 is column 3 of row 0, at x 3 × 32 = 96.
    EXPECT_EQ(quad(layer, 1).bl.position, Vec3(96, 224, 0));
    EXPECT_EQ(quad(layer, 2).bl.position, Vec3(288, 0, 0));
    // GID 4 is the sheet's bottom-right tile: u and v from 0.5 to 1.
    EXPECT_FLOAT_EQ(quad(layer, 1).tl.texCoord.u, 0.5f);
    // tl has the smaller v, so v counts down from the top of the image.
    EXPECT_FLOAT_EQ(quad(layer, 1).tl.texCoord.v, 0.5f);
    EXPECT_FLOAT_EQ(quad(layer, 1).br.texCoord.u, 1.0f);
    EXPECT_FLOAT_EQ(quad(layer, 1).br.texCoord.v, 1.0f);
}

// Each case is a 4 × 3 layer of 32 × 16 tiles, offset one tile each way. In the orthogonal case,
// cell (2, 1) sits at x 2 × 32 = 64 and y (3 − 1 − 1) × 16 = 16, and the layer moves 32 right and
// 16 down. In the isometric case, cell (2, 1) sits at x 16 × (4 + 2 − 1 − 1) = 64 and y 8 × (6 − 2
// − 1 − 2) = 8.
TEST_F(TMXTiledMapTest, CellPositionsAndLayerOffsetsFollowTheOrientation) {
    const struct {
        const char* orientation;
        Vec2 cell, expected, offset;
    } cases[] = {
        {"orthogonal", Vec2(2, 1), Vec2(64, 16), Vec2(32, -16)},
        {"isometric", Vec2(2, 1), Vec2(64, 8), Vec2(0, -16)},
        {"isometric", Vec2(0, 0), Vec2(48, 32), Vec2(0, -16)},
        {"hexagonal", Vec2(1, 1), Vec2(24, 8), Vec2(0, 0)},
        {"hexagonal", Vec2(2, 0), Vec2(48, 32), Vec2(0, 0)},
        {"staggered", Vec2(1, 1), Vec2(48, 8), Vec2(48, -8)},
        {"staggered", Vec2(1, 2), Vec2(32, 0), Vec2(48, -8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + " " + std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
        // A 4 x 3 layer of 32 x 16 tiles, offset by (1, 1) tiles.
        TMXTiledMap* map = load(tmxMap(c.orientation, 4, 3, 32, 16,
                                       tmxTileset(1, 32, 64, 64) +
                                           tmxLayer("l", 4, 3, std::vector<uint32_t>(12, 1), TmxEncoding::Xml,
                                                    " x=\"1\" y=\"1\"")));
        ASSERT_NE(map, nullptr);
        TMXLayer* layer = map->getLayer("l");
        EXPECT_EQ(layer->getLayerOrientation(), map->getMapOrientation());
        // In staggered maps, odd rows shift half a tile right, so cell (1, 1) sits at x 32 + 16 =
        // 48. In hexagonal maps, columns step 3/4 of a tile, so cell (1, 1) sits at x 24, and odd
        // columns sit half a tile lower, at y 16 − 8 = 8.
        EXPECT_EQ(layer->getPositionAt(c.cell), c.expected);
        EXPECT_EQ(layer->getPosition(), c.offset);
    }
}

// ts_vertexz "automatic" gives each row its own z, while any other value is a fixed z for every
// quad.
TEST_F(TMXTiledMapTest, VertexZIsFixedOrFollowsTheRow) {
    const std::string properties8 = "  <properties>\n   <property name=\"ts_vertexz\" value=\"automatic\"/>\n"
                                    "   <property name=\"ts_alpha_func\" value=\"0.5\"/>\n  </properties>\n";
    const std::string fixed = "  <properties>\n   <property name=\"ts_vertexz\" value=\"-5\"/>\n  </properties>\n";
    std::vector<uint32_t> cells(16, 0);
    cells[0] = 1;   // row 0
    cells[15] = 1;  // row 7
    TMXTiledMap* map = load(tmxMap("orthogonal", 2, 8, 8, 8,
                                   tmxTileset(1, 8, 64, 64) +
                                       tmxLayer("auto", 2, 8, cells, TmxEncoding::Xml, "", properties8) +
                                       tmxLayer("fixed", 2, 8, cells, TmxEncoding::Xml, "", fixed)));
    ASSERT_NE(map, nullptr);
    TMXLayer* automatic = map->getLayer("auto");
    EXPECT_TRUE(automatic->isUsingAutomaticVertexZ());
    // In a map 8 rows high, row 0 gets −(8 − 0) = −8 and row 7 gets −(8 − 7) = −1.
    EXPECT_FLOAT_EQ(quad(automatic, 0).tl.position.z, -8);
    EXPECT_FLOAT_EQ(quad(automatic, 1).tl.position.z, -1);
    // The automatic layer, which also sets ts_alpha_func, draws with the alpha-test shader.
    EXPECT_EQ(automatic->getGLProgramState(),
              GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
    TMXLayer* fixedLayer = map->getLayer("fixed");
    EXPECT_FALSE(fixedLayer->isUsingAutomaticVertexZ());
    EXPECT_FLOAT_EQ(quad(fixedLayer, 0).bl.position.z, -5);
    EXPECT_FLOAT_EQ(quad(fixedLayer, 1).br.position.z, -5);
    // The property keeps its string text after being used as a number.
    EXPECT_EQ(fixedLayer->getProperty("ts_vertexz").asString(), "-5");
}

TEST_F(TMXTiledMapTest, ALayerDrawsFromOneTilesetOnly) {
    // GID 2 lies below the chosen (second) tileset and is not drawn.
    const std::string text =
        tmxMap("orthogonal", 3, 1, 32, 32,
               tmxTileset(1, 32, 64, 64) + tmxTileset(5, 32, 64, 64) + tmxLayer("l", 3, 1, {5, 2, 6}, TmxEncoding::Xml));
    TMXTiledMap* map = load(text);
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("l");
    // The layer's tileset is the second one, firstgid 5, so GIDs 5 and 6 make the two quads; GID 2
    // still answers from the cell data.
    EXPECT_EQ(layer->getTileSet()->getFirstGid(), 5u);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 2u);
}

// A missing image, CSV data, all-empty cells, a zero tile width and 10^10 cells each leave a layer
// with no quads. Every one of these layers is still a child, and lookups still work wherever the
// data was read.
TEST_F(TMXTiledMapTest, LayersThatCannotDrawStillAnswerForTheirCells) {
    const std::vector<uint32_t> cells{1, 2, 3, 4};
    const std::string text = tmxMap(
        "orthogonal", 2, 2, 32, 32,
        tmxTileset(1, 32, 64, 64, "missing.png") + tmxLayer("noImage", 2, 2, cells, TmxEncoding::Xml) +
            tmxLayer("csv", 2, 2, cells, TmxEncoding::Csv) + tmxLayer("empty", 2, 2, {0, 0, 0, 0}, TmxEncoding::Zlib) +
            " <tileset firstgid=\"9\" name=\"flat\" tilewidth=\"0\" tileheight=\"32\">\n"
            "  <image source=\"tiles.png\"/>\n </tileset>\n" +
            tmxLayer("flat", 2, 2, {9, 9, 9, 9}, TmxEncoding::Gzip) +
            tmxLayer("huge", 100000, 100000, cells, TmxEncoding::Base64));
    TMXTiledMap* map = load(text);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 5u);
    for (const char* name : {"noImage", "csv", "empty", "flat", "huge"}) {
        TMXLayer* layer = map->getLayer(name);
        ASSERT_NE(layer, nullptr) << name;
        EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0) << name;
    }
    // Cell (1, 1) is index 3 of a 2-wide layer, which holds GID 4.
    EXPECT_EQ(map->getLayer("noImage")->getTileGIDAt(Vec2(1, 1)), 4u);
    // CSV data is not read, so a cell written as 4 answers 0.
    EXPECT_EQ(map->getLayer("csv")->getTileGIDAt(Vec2(1, 1)), 0u);
    EXPECT_EQ(map->getLayer("flat")->getTileGIDAt(Vec2(0, 1)), 9u);
    // The huge layer's data was not kept, so its cells answer 0.
    EXPECT_EQ(map->getLayer("huge")->getTileGIDAt(Vec2(1, 0)), 0u);

    // Nothing to draw is no reason to fail a frame.
    Scene* scene = Scene::create();
    scene->addChild(map);
    director()->runWithScene(scene);
    // Drawing a frame with these layers must not fail.
    stepFrame();

    // Empty text, a missing file and unclosed XML give no map.
    EXPECT_EQ(TMXTiledMap::createWithXML("", dir.path()), nullptr);
    EXPECT_EQ(TMXTiledMap::create(dir.path("nowhere.tmx")), nullptr);
    EXPECT_EQ(TMXTiledMap::createWithXML("<map><layer name=\"x\">", dir.path()), nullptr);
}

// The .tsx in sets/ names ../tiles.png, which resolves against sets/ to the PNG that SetUp wrote
// at the scratch root. The two quads show that the image loaded.
TEST_F(TMXTiledMapTest, AnExternalTilesetInAnotherFolderFindsItsImage) {
    dir.write("sets/tiles.tsx",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.10\" tiledversion=\"1.10.2\" "
              "name=\"tiles\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"4\" columns=\"2\">\n"
              " <image source=\"../tiles.png\" width=\"64\" height=\"64\"/>\n</tileset>\n");
    dir.write("maps/level.tmx", tmxMap("orthogonal", 2, 1, 32, 32,
                                       " <tileset firstgid=\"1\" source=\"../sets/tiles.tsx\"/>\n" +
                                           tmxLayer("layer", 2, 1, {1, 4}, TmxEncoding::Zlib)));
    TMXTiledMap* map = TMXTiledMap::create(dir.path("maps/level.tmx"));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(layer->getTileSet()->getImageSize(), Size(64, 64));
}

TEST_F(TMXTiledMapTest, FlipFlagsTurnAndMirrorTheTileOnScreen) {
    // The eight flag combinations in a 4 x 2 layer of 16 x 16 cells; the
    // tile's red quarter is top-left when unflipped. Expected quarter of the
    // red: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right. A
    // diagonal flip mirrors across the top-left to bottom-right diagonal,
    // before the other two flags.
    const uint32_t H = kTMXTileHorizontalFlag, V = kTMXTileVerticalFlag, D = kTMXTileDiagonalFlag;
    // Cells 0 to 3 have no diagonal flag, and cells 4 to 7 have it. Mirroring across that diagonal
    // leaves the top-left quarter in place, so both rows expect the same quarters.
    const std::vector<uint32_t> cells{1, 1 | H, 1 | V, 1 | H | V, 1 | D, 1 | D | H, 1 | D | V, 1 | D | H | V};
    const int expectedQuarter[] = {0, 1, 2, 3, 0, 1, 2, 3};
    TMXTiledMap* map = load(tmxMap("orthogonal", 4, 2, 16, 16,
                                   " <tileset firstgid=\"1\" name=\"c\" tilewidth=\"16\" tileheight=\"16\">\n"
                                   "  <image source=\"corner.png\" width=\"16\" height=\"16\"/>\n </tileset>\n" +
                                       tmxLayer("layer", 4, 2, cells, TmxEncoding::Gzip)));
    ASSERT_NE(map, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(map);
    director()->runWithScene(scene);
    stepFrame();

    // kWidth × kHeight RGBA bytes, bottom row first, as glReadPixels returns them.
    std::vector<uint8_t> pixels(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // When the variable is set, the frame is saved with its rows reversed so the PNG reads
    // top-down.
    if (const char* out = std::getenv("TESSEL_SCREENSHOT_DIR")) {
        std::vector<uint8_t> topDown(pixels.size());
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(&pixels[(kHeight - 1 - y) * kWidth * 4], kWidth * 4, &topDown[y * kWidth * 4]);
        }
        testing::writePng(std::string(out) + "/tmx_flips.png", kWidth, kHeight, 4, topDown);
    }

    for (int i = 0; i < 8; ++i) {
        // Cell i sits in column i % 4 and row i / 4 from the top. GL counts y upward, so top-row
        // cells start at y 16 and bottom-row cells at 0.
        const int left = (i % 4) * 16;
        const int bottom = (1 - i / 4) * 16;
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Samples 4 pixels in from each quarter's outer edges, away from the line at 8 where
            // red meets blue. Quarters 0 and 1 form the upper half, sampled at y 12.
            const int x = left + (quarter % 2 ? 12 : 4);
            const int y = bottom + (quarter < 2 ? 12 : 4);
            const Rgba p = readPixel(x, y);
            const Rgba& expected = quarter == expectedQuarter[i] ? kRed : kBlue;
            EXPECT_EQ(p, expected) << "cell " << i << " quarter " << quarter;
        }
    }
}

}  // namespace
}  // namespace tessel
