/*
 * Checks how TMXMapInfo turns map XML into layers with GID arrays, tilesets, object groups and
 * property maps. The XML comes either from a string through createWithXML with a resource path, or
 * from a file through create. Each test builds its text with the tmxMap, tmxLayer and tmxTileset
 * helpers, sometimes patching it with find and replace. It then parses the text and compares the
 * result with what was written. Tests that need files on disk write them into the fixture's
 * ScratchDir and pass its paths in, and gidsOf flattens a layer's cells so a whole layer compares
 * against one vector.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/log_lines.h"
#include "support/scratch_dir.h"
#include "tessel/content/tmx_map_info.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/file_utils.h"
#include "tmx_test_support.h"

namespace tessel {
namespace {

using test::TmxEncoding;
using test::tmxLayer;
using test::tmxMap;
using test::tmxTileset;

class TMXMapInfoTest : public ::testing::Test {
protected:
    // Runs after each test: clearing the current autorelease pool and destroying the FileUtils
    // instance keep the objects and file state made by one test out of the next.
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
    }
    // Copies width × height cells from the layer's array in storage order, so a 4 × 3 layer yields
    // 12 GIDs. A layer with no array yields an empty vector, which lets an unread layer compare
    // equal to {}. The count comes from the layer's declared size, not from the data that was
    // written.
    static std::vector<uint32_t> gidsOf(const TMXLayerInfo* layer) {
        const uint32_t* tiles = layer->getTiles();
        if (!tiles) return {};
        const auto cells = static_cast<size_t>(layer->getLayerSize().width * layer->getLayerSize().height);
        return std::vector<uint32_t>(tiles, tiles + cells);
    }
    // Per-test directory: its path serves as the resource path for some parses and holds the map
    // and tileset files that the file tests write.
    testing::ScratchDir dir;
};

// Flip flags set the top bits: such GIDs are above INT_MAX.
const std::vector<uint32_t> kGids{1, 2, 0, 0x80000001u, 0x40000003u, 0x20000004u, 0xE0000002u, 16, 7, 0, 3, 5};

// The same twelve GIDs, flagged ones included, are written as XML tiles, plain base64, zlib and
// gzip, and must read back identical, so every decoder has to keep all 32 bits of each GID.
TEST_F(TMXMapInfoTest, EveryEncodingGivesTheSameGids) {
    for (TmxEncoding encoding : {TmxEncoding::Xml, TmxEncoding::Base64, TmxEncoding::Zlib, TmxEncoding::Gzip}) {
        // Failures name the encoding by its enum value, 0 for Xml through 3 for Gzip, since one
        // loop body serves all four.
        SCOPED_TRACE(static_cast<int>(encoding));
        const std::string text =
            tmxMap("orthogonal", 4, 3, 32, 32, tmxTileset(1, 32, 128, 128) + tmxLayer("layer", 4, 3, kGids, encoding));
        TMXMapInfo* info = TMXMapInfo::createWithXML(text, dir.path());
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLayers().size(), 1u);
        EXPECT_EQ(gidsOf(info->getLayers().at(0)), kGids);
    }
}

// The helper writes encoding="csv"; the expectation is no cell array at all, not an array of
// zeros.
TEST_F(TMXMapInfoTest, CommaSeparatedDataIsNotReadAndLeavesTheLayerWithoutCells) {
    const std::string text = tmxMap("orthogonal", 4, 3, 32, 32, tmxLayer("layer", 4, 3, kGids, TmxEncoding::Csv));
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr);
}

// Three 2 × 2 layers: one base64 layer that reads, plus a CSV layer and a base64 layer relabelled
// "hex" that do not. Each unread layer must stay empty and log exactly one line naming it and its
// encoding, while the read layer logs nothing.
TEST_F(TMXMapInfoTest, ALayerInAnEncodingNotReadStaysEmptyAndSaysWhichLayerAndEncoding) {
    const std::vector<uint32_t> gids{1, 2, 3, 4};
    // written is what the helper emits, encoding is the attribute value the file ends up with, and
    // read says whether the GIDs must come back.
    const struct {
        const char* layer;
        TmxEncoding written;
        const char* encoding;  // as the file names it
        bool read;
    } cases[] = {
        {"ground", TmxEncoding::Base64, "base64", true},
        {"trees", TmxEncoding::Csv, "csv", false},
        {"roofs", TmxEncoding::Base64, "hex", false},
    };
    std::string layers;
    for (const auto& c : cases) {
        std::string layer = tmxLayer(c.layer, 2, 2, gids, c.written);
        const std::string base64 = "encoding=\"base64\"";
        // Only the "roofs" case is rewritten: its base64 attribute becomes encoding="hex" while
        // the data stays base64 text. The CSV layer has no base64 attribute and keeps its own.
        if (c.encoding != std::string("base64") && layer.find(base64) != std::string::npos) {
            layer.replace(layer.find(base64), base64.size(), "encoding=\"" + std::string(c.encoding) + "\"");
        }
        layers += layer;
    }
    // Set up before the parse, so the counts below cover what createWithXML logs.
    test::LogLines log;
    TMXMapInfo* info = TMXMapInfo::createWithXML(tmxMap("orthogonal", 2, 2, 8, 8, layers), "");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(gidsOf(info->getLayers().at(i)), c.read ? gids : std::vector<uint32_t>{});
        // For "trees" this is "layer 'trees' data in encoding 'csv'".
        const std::string line = std::string("layer '") + c.layer + "' data in encoding '" + c.encoding + "'";
        EXPECT_EQ(log.count(line), c.read ? 0u : 1u);
    }
    // Two lines in all, one per unread layer, so the parse logs nothing else.
    EXPECT_EQ(log.total(), 2u);
}

TEST_F(TMXMapInfoTest, EachLayerReadsItsOwnEncoding) {
    // After a compressed layer, an XML layer and a plain base64 layer still read right.
    const std::vector<uint32_t> a{1, 2, 3, 4}, b{5, 6, 7, 8}, c{9, 10, 11, 12};
    // Gzip first, then XML, then plain base64: each layer has to take its decoding from its own
    // data attributes, with nothing carried over from the layer before.
    const std::string text = tmxMap("orthogonal", 2, 2, 8, 8,
                                    tmxLayer("a", 2, 2, a, TmxEncoding::Gzip) + tmxLayer("b", 2, 2, b, TmxEncoding::Xml) +
                                        tmxLayer("c", 2, 2, c, TmxEncoding::Base64));
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 3u);
    EXPECT_EQ(gidsOf(info->getLayers().at(0)), a);
    EXPECT_EQ(gidsOf(info->getLayers().at(1)), b);
    EXPECT_EQ(gidsOf(info->getLayers().at(2)), c);
}

// Orientation codes as the parser reports them are orthogonal 0, hexagonal 1, isometric 2 and
// staggered 3. An unknown name such as "diagonal" falls back to 0.
TEST_F(TMXMapInfoTest, MapAndLayerAttributes) {
    const struct {
        const char* name;
        int orientation;
    } cases[] = {{"orthogonal", 0}, {"isometric", 2}, {"hexagonal", 1}, {"staggered", 3}, {"diagonal", 0}};
    for (const auto& c : cases) {
        // The body is empty: a map with no tilesets or layers still parses.
        TMXMapInfo* info = TMXMapInfo::createWithXML(tmxMap(c.name, 5, 6, 16, 24, ""), "");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), c.orientation) << c.name;
        EXPECT_EQ(info->getMapSize(), Size(5, 6));
        // Tiles of 16 × 24 check that width and height are not swapped.
        EXPECT_EQ(info->getTileSize(), Size(16, 24));
    }

    // Four one-cell layers: one with defaults, one with visible="0", one with a fractional opacity
    // and an offset, and one with an out-of-range opacity.
    const std::vector<uint32_t> one{1};
    const std::string text = tmxMap("orthogonal", 1, 1, 8, 8,
                                    tmxLayer("plain", 1, 1, one, TmxEncoding::Xml) +
                                        tmxLayer("hidden", 1, 1, one, TmxEncoding::Xml, " visible=\"0\"") +
                                        tmxLayer("faint", 1, 1, one, TmxEncoding::Xml, " opacity=\"0.5\" x=\"2\" y=\"-1\"") +
                                        tmxLayer("shown", 1, 1, one, TmxEncoding::Xml, " visible=\"1\" opacity=\"7\""));
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    const auto& layers = info->getLayers();
    EXPECT_TRUE(layers.at(0)->isVisible());
    EXPECT_EQ(layers.at(0)->getOpacity(), 255);
    EXPECT_FALSE(layers.at(1)->isVisible());
    // An opacity of 0.5 × 255 = 127.5 is expected as 127, so the fraction is dropped rather than
    // rounded.
    EXPECT_EQ(layers.at(2)->getOpacity(), 127);
    // The layer's x and y come back as written, (2, -1), without scaling by tile size.
    EXPECT_EQ(layers.at(2)->getOffset(), Vec2(2, -1));
    EXPECT_TRUE(layers.at(3)->isVisible());
    EXPECT_EQ(layers.at(3)->getOpacity(), 255);  // out of range: clamped
}

// Duplicate property names: the map, a layer and the object group keep the first value, while a
// tile and an object keep the last. The map is 2 × 10 tiles of 32 pixels, 320 pixels high, and the
// object's y is measured against that height.
TEST_F(TMXMapInfoTest, PropertiesKeepTheFirstValueOnRecordsAndTheLastOnObjectsAndTiles) {
    const std::string text = tmxMap(
        "orthogonal", 2, 10, 32, 32,
        " <properties>\n  <property name=\"minStep\" type=\"int\" value=\"5\"/>\n"
        "  <property name=\"minStep\" value=\"9\"/>\n  <property name=\"colors\" value=\"1,2,3\"/>\n </properties>\n"
        " <tileset firstgid=\"3\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">\n"
        "  <image source=\"tiles.png\" width=\"64\" height=\"64\"/>\n"
        "  <tile id=\"2\">\n   <properties>\n    <property name=\"kind\" value=\"a\"/>\n"
        "    <property name=\"kind\" value=\"b\"/>\n   </properties>\n  </tile>\n </tileset>\n" +
            tmxLayer("layer", 2, 1, {3, 4}, TmxEncoding::Zlib, "",
                     "  <properties>\n   <property name=\"p\" value=\"first\"/>\n"
                     "   <property name=\"p\" value=\"second\"/>\n  </properties>\n") +
            " <objectgroup id=\"3\" name=\"things\">\n  <properties>\n   <property name=\"g\" value=\"1\"/>\n"
            "   <property name=\"g\" value=\"2\"/>\n  </properties>\n"
            "  <object id=\"1\" name=\"door\" type=\"exit\" x=\"32\" y=\"64\" width=\"8\" height=\"16\">\n"
            "   <properties>\n    <property name=\"o\" value=\"x\"/>\n    <property name=\"o\" value=\"y\"/>\n"
            "   </properties>\n  </object>\n"
            "  <object id=\"2\" x=\"10\" y=\"20\">\n   <polygon points=\"0,0 16,-8 4,12\"/>\n  </object>\n"
            "  <object id=\"3\" x=\"10\" y=\"20\">\n   <polyline points=\"1,2  3 ,4\"/>\n  </object>\n"
            " </objectgroup>\n");
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    // The type="int" property still reads as 5, and "1,2,3" stays one string rather than being
    // split.
    EXPECT_EQ(info->getProperties().at("minStep").asInt(), 5);
    EXPECT_EQ(info->getProperties().at("colors").asString(), "1,2,3");
    EXPECT_EQ(info->getLayers().at(0)->getProperties().at("p").asString(), "first");
    // Tile id 2 in a tileset whose firstgid is 3 is keyed by its GID, 3 + 2 = 5.
    EXPECT_EQ(info->getTileProperties().at(5).asValueMap().at("kind").asString(), "b");

    ASSERT_EQ(info->getObjectGroups().size(), 1u);
    const TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getGroupName(), "things");
    EXPECT_EQ(group->getProperties().at("g").asString(), "1");
    ASSERT_EQ(group->getObjects().size(), 3u);
    // Object x passes through unchanged, while y is turned to count from the bottom of the map to
    // the bottom of the object.
    const ValueMap& door = group->getObjects()[0].asValueMap();
    EXPECT_EQ(door.at("name").asString(), "door");
    EXPECT_EQ(door.at("type").asString(), "exit");
    EXPECT_FLOAT_EQ(door.at("x").asFloat(), 32);
    EXPECT_FLOAT_EQ(door.at("y").asFloat(), 240);  // 320 - 64 - 16
    EXPECT_FLOAT_EQ(door.at("width").asFloat(), 8);
    EXPECT_FLOAT_EQ(door.at("height").asFloat(), 16);
    // The object has no gid attribute, yet at() finds the key, so the parser stores "gid" with a
    // null value rather than leaving it out.
    EXPECT_TRUE(door.at("gid").isNull());
    // Property o is written as x and then y; y wins.
    EXPECT_EQ(door.at("o").asString(), "y");

    // Polygon points keep the values written, relative to the object, as integer x and y; with no
    // group offset, 16,-8 stays 16,-8.
    const ValueVector& polygon = group->getObjects()[1].asValueMap().at("points").asValueVector();
    ASSERT_EQ(polygon.size(), 3u);
    EXPECT_EQ(polygon[1].asValueMap().at("x").asInt(), 16);
    EXPECT_EQ(polygon[1].asValueMap().at("y").asInt(), -8);
    const ValueVector& polyline = group->getObjects()[2].asValueMap().at("polylinePoints").asValueVector();
    // The double blank gives an empty point; "3 " lacks its y, ",4" its x.
    ASSERT_EQ(polyline.size(), 4u);
    EXPECT_TRUE(polyline[1].asValueMap().empty());
    // A coordinate with no number gets no key at all, rather than a 0.
    EXPECT_EQ(polyline[2].asValueMap().count("y"), 0u);
    EXPECT_EQ(polyline[3].asValueMap().count("x"), 0u);
    EXPECT_EQ(polyline[3].asValueMap().at("y").asInt(), 4);
}

// The group sits at x 2, y 3 in a 2 × 2 map of 16 × 8 tiles, so the map is 16 pixels high. The
// expected numbers scale the group offset by tile size, 2 × 16 = 32 and 3 × 8 = 24. Point 5,-2
// becomes 37,22, and the object's x becomes 0 + 32. The object's y becomes 16 − (0 + 24) = −8,
// since it has no height.
TEST_F(TMXMapInfoTest, PolygonPointsAreShiftedByTheGroupOffset) {
    const std::string text = tmxMap("orthogonal", 2, 2, 16, 8,
                                    " <objectgroup name=\"g\" x=\"2\" y=\"3\">\n  <object x=\"0\" y=\"0\">\n"
                                    "   <polygon points=\"1,1 5,-2\"/>\n  </object>\n </objectgroup>\n");
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    const ValueMap& object = info->getObjectGroups().at(0)->getObjects()[0].asValueMap();
    const ValueVector& points = object.at("points").asValueVector();
    EXPECT_EQ(points[1].asValueMap().at("x").asInt(), 37);
    EXPECT_EQ(points[1].asValueMap().at("y").asInt(), 22);
    EXPECT_FLOAT_EQ(object.at("x").asFloat(), 32);
    EXPECT_FLOAT_EQ(object.at("y").asFloat(), 16 - 24);
}

// Tiles of 32 pixels with spacing 2 and margin 1 step 34 pixels. In a 137-pixel image four fit,
// the fourth ending at 1 + 3 × 34 + 32 = 135, while a fifth would end at 169. GID 6 is index 5,
// column 1 of row 1, at 1 + 34 = 35 both ways. GID 4 is index 3, at x 1 + 3 × 34 = 103 in row 0.
TEST_F(TMXMapInfoTest, TileRectanglesFollowSpacingAndMargin) {
    TMXTilesetInfo tileset;
    tileset.setFirstGid(1);
    tileset.setTileSize(Size(32, 32));
    tileset.setSpacing(2);
    tileset.setMargin(1);
    tileset.setImageSize(Size(137, 100));
    EXPECT_EQ(tileset.columns(), 4u);
    EXPECT_EQ(tileset.getRectForGID(6), Rect(35, 35, 32, 32));
    // The flip flag is masked off before the rectangle is looked up.
    EXPECT_EQ(tileset.getRectForGID(6 | kTMXTileHorizontalFlag), Rect(35, 35, 32, 32));
    EXPECT_EQ(tileset.getRectForGID(4), Rect(103, 1, 32, 32));

    // Sizes that hold no whole tile per row put every tile in the first row.
    const struct {
        float tile;
        int spacing, margin;
        float image;
    } odd[] = {{0, 0, 0, 64}, {32, -32, 0, 64}, {32, 0, 40, 64}, {32, 0, 0, 0}, {-5, 0, 0, 64}};
    // The cases are a zero tile, a spacing that cancels the tile, a margin wider than half the
    // image, a zero-size image and a negative tile.
    for (const auto& c : odd) {
        tileset.setTileSize(Size(c.tile, c.tile));
        tileset.setSpacing(c.spacing);
        tileset.setMargin(c.margin);
        tileset.setImageSize(Size(c.image, c.image));
        EXPECT_EQ(tileset.columns(), 0u);
        EXPECT_FLOAT_EQ(tileset.getRectForGID(3).origin.y, static_cast<float>(c.margin));
    }
}

// The tileset's image path resolves against the .tsx file's folder, while its firstgid comes from
// the map. The same .tsx is written in both sets/ and maps/, so the two maps reach different
// copies and the image path shows which copy was read.
TEST_F(TMXMapInfoTest, ExternalTilesetImageIsRelativeToTheTilesetFile) {
    const std::string tsx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.10\" tiledversion=\"1.10.2\" "
        "name=\"ext\" tilewidth=\"16\" tileheight=\"16\" spacing=\"1\" margin=\"2\" tilecount=\"4\" columns=\"2\">\n"
        " <image source=\"img/tiles.png\" width=\"36\" height=\"36\"/>\n"
        " <tile id=\"1\">\n  <properties>\n   <property name=\"solid\" type=\"bool\" value=\"true\"/>\n"
        "  </properties>\n </tile>\n</tileset>\n";
    dir.write("sets/ext.tsx", tsx);
    dir.write("maps/ext.tsx", tsx);
    // "%s" marks where mapWith puts the tileset's source. The inline tileset after the layer
    // checks that names in the map itself still resolve against the map.
    const std::string body = " <tileset firstgid=\"5\" source=\"%s\"/>\n" +
                             tmxLayer("layer", 2, 1, {5, 6}, TmxEncoding::Base64) +
                             " <tileset firstgid=\"9\" name=\"inline\" tilewidth=\"8\" tileheight=\"8\">\n"
                             "  <image source=\"inline.png\"/>\n </tileset>\n";
    auto mapWith = [&](const std::string& source) {
        std::string text = tmxMap("orthogonal", 2, 1, 16, 16, body);
        text.replace(text.find("%s"), 2, source);
        return text;
    };
    dir.write("maps/apart.tmx", mapWith("../sets/ext.tsx"));
    dir.write("maps/together.tmx", mapWith("ext.tsx"));

    // The ".." is expected to stay in the path as written, not be folded away.
    const struct {
        const char* map;
        std::string image;
    } cases[] = {{"maps/apart.tmx", dir.path("maps/../sets/img/tiles.png")},
                 {"maps/together.tmx", dir.path("maps/img/tiles.png")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        TMXMapInfo* info = TMXMapInfo::create(dir.path(c.map));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getTilesets().size(), 2u);
        const TMXTilesetInfo* ext = info->getTilesets().at(0);
        EXPECT_EQ(ext->getName(), "ext");
        EXPECT_EQ(ext->getFirstGid(), 5u);
        EXPECT_EQ(ext->getTileSize(), Size(16, 16));
        EXPECT_EQ(ext->getSpacing(), 1);
        EXPECT_EQ(ext->getMargin(), 2);
        EXPECT_EQ(ext->getSourceImage(), c.image);
        // The .tsx tile id 1 is keyed 5 + 1 = 6 by the map's firstgid, and the bool property reads
        // back as the string "true".
        EXPECT_EQ(info->getTileProperties().at(6).asValueMap().at("solid").asString(), "true");
        // The map's own names stay relative to the map.
        EXPECT_EQ(info->getTilesets().at(1)->getFirstGid(), 9u);
        EXPECT_EQ(info->getTilesets().at(1)->getSourceImage(), dir.path("maps/inline.png"));
        EXPECT_EQ(gidsOf(info->getLayers().at(0)), (std::vector<uint32_t>{5, 6}));
    }

    // A map read from a string resolves against its resource path.
    TMXMapInfo* fromText = TMXMapInfo::createWithXML(mapWith("ext.tsx"), dir.path("maps"));
    ASSERT_NE(fromText, nullptr);
    ASSERT_EQ(fromText->getTilesets().size(), 2u);
    // For a string, the folder comes from the resource path, dir/maps here, so ext.tsx and its
    // img/tiles.png resolve there.
    EXPECT_EQ(fromText->getTilesets().at(0)->getSourceImage(), dir.path("maps/img/tiles.png"));
}

TEST_F(TMXMapInfoTest, BrokenFilesFailOrDropWhatIsBroken) {
    // Whole-document failures.
    EXPECT_EQ(TMXMapInfo::create(dir.path("missing.tmx")), nullptr);
    EXPECT_EQ(TMXMapInfo::createWithXML("", ""), nullptr);
    EXPECT_EQ(TMXMapInfo::createWithXML("<map width=\"2\"><layer name=\"a\"></map>", ""), nullptr);
    // An unclosed layer makes the XML malformed, and a document whose root is a tileset is not a
    // map.
    EXPECT_EQ(TMXMapInfo::createWithXML("<tileset name=\"only\"/>", ""), nullptr);
    dir.write("empty.tmx", "");
    EXPECT_EQ(TMXMapInfo::create(dir.path("empty.tmx")), nullptr);

    // A tileset file that names itself, and one that names a missing file.
    dir.write("self.tsx", "<tileset source=\"self.tsx\"/>");
    // The self-naming tileset and the missing one are both dropped without stopping the parse. The
    // inline tileset after them is kept, hence exactly one tileset, with firstgid 3.
    const std::string selfMap = tmxMap("orthogonal", 1, 1, 8, 8,
                                       " <tileset firstgid=\"1\" source=\"self.tsx\"/>\n"
                                       " <tileset firstgid=\"1\" source=\"nowhere.tsx\"/>\n"
                                       " <tileset firstgid=\"3\" name=\"after\" tilewidth=\"8\" tileheight=\"8\"/>\n");
    dir.write("self.tmx", selfMap);
    TMXMapInfo* self = TMXMapInfo::create(dir.path("self.tmx"));
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->getTilesets().size(), 1u);
    EXPECT_EQ(self->getTilesets().at(0)->getFirstGid(), 3u);

    // Layers whose data cannot be used keep no cells; the others still read.
    const std::vector<uint32_t> four{1, 2, 3, 4};
    // "short" and "plainShort" each declare 3 × 2 = 6 cells but carry only 4 GIDs.
    std::string shortData = tmxLayer("short", 3, 2, four, TmxEncoding::Zlib);
    std::string notBase64 = tmxLayer("bad", 2, 2, four, TmxEncoding::Gzip);
    // find returns the start of the 19-character compression="gzip"> text, and +20 also skips the
    // newline. The eight '!' therefore overwrite the three-space indent and the first five
    // characters of the base64 text.
    notBase64.replace(notBase64.find("compression=\"gzip\">") + 20, 8, "!!!!!!!!");
    // "huge" declares 100000 × 100000 = 10^10 cells, beyond 32 bits, and "negative" declares a
    // width of −2. "long" is a 2 × 1 layer with four XML tiles, and "ok" is well formed. Each
    // layer's own width and height count here, not the map's 3 × 2.
    const std::string text =
        tmxMap("orthogonal", 3, 2, 8, 8,
               shortData + tmxLayer("plainShort", 3, 2, four, TmxEncoding::Base64) + notBase64 +
                   tmxLayer("huge", 100000, 100000, four, TmxEncoding::Base64) +
                   tmxLayer("negative", -2, 2, four, TmxEncoding::Xml) +
                   tmxLayer("long", 2, 1, four, TmxEncoding::Xml) + tmxLayer("ok", 2, 2, four, TmxEncoding::Zlib));
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    const auto& layers = info->getLayers();
    ASSERT_EQ(layers.size(), 7u);
    // The first five layers are short, plainShort, bad, huge and negative.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(layers.at(i)->getTiles(), nullptr) << layers.at(i)->getName();
    // "long" keeps its first two tiles and drops the rest.
    EXPECT_EQ(gidsOf(layers.at(5)), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(gidsOf(layers.at(6)), four);
}

// The document holds stray elements before their parents, an imagelayer, an image after a
// self-closed tileset, a polygon straight inside the object group, and data after its layer has
// closed. All of these must be skipped without failing the parse.
TEST_F(TMXMapInfoTest, ElementsOutsideTheirRecordsAreIgnored) {
    const std::string text =
        "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
        "<data><tile gid=\"3\"/></data>"
        "<tile id=\"4\"><properties><property name=\"x\" value=\"1\"/></properties></tile>"
        "<image source=\"stray.png\"/>"
        "<object x=\"1\" y=\"2\"/><polygon points=\"1,1\"/><polyline points=\"2,2\"/>"
        "<imagelayer name=\"back\"><image source=\"back.png\"/></imagelayer>"
        "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"/>"
        "<image source=\"late.png\"/>"
        "<objectgroup name=\"g\"><polygon points=\"1,1\"/></objectgroup>"
        "<layer name=\"l\" width=\"2\" height=\"1\"></layer><data encoding=\"base64\">AQAAAAIAAAA=</data>"
        "</map>";
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 1u);
    // late.png follows a tileset that has already closed, so it does not become that tileset's
    // image.
    EXPECT_EQ(info->getTilesets().at(0)->getSourceImage(), "");
    EXPECT_TRUE(info->getTileProperties().empty());
    ASSERT_EQ(info->getObjectGroups().size(), 1u);
    EXPECT_TRUE(info->getObjectGroups().at(0)->getObjects().empty());
    // The imagelayer adds no entry to getLayers, and layer l, closed before its data, keeps no
    // cells.
    ASSERT_EQ(info->getLayers().size(), 1u);
    EXPECT_EQ(info->getLayers().at(0)->getTiles(), nullptr);
}

// Tiles beyond width × height are dropped, and gid attributes as high as 4294967295 read as full
// 32-bit values, flag bits included.
TEST_F(TMXMapInfoTest, XmlTilesBeyondTheLayerAreDropped) {
    const std::string text =
        tmxMap("orthogonal", 2, 1, 8, 8, tmxLayer("l", 2, 1, {7, 8, 9, 10}, TmxEncoding::Xml) +
                                             tmxLayer("m", 2, 1, {2147483649u, 4294967295u}, TmxEncoding::Xml));
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(gidsOf(info->getLayers().at(0)), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(gidsOf(info->getLayers().at(1)), (std::vector<uint32_t>{0x80000001u, 0xFFFFFFFFu}));
}

}  // namespace
}  // namespace tessel
