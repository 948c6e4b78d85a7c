// The JSON path of the scene loader: node loaders by class, the common node
// properties and their order, the file's directory and sprite sheets, nested
// scene files, and files that are not what they claim.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scene_file_test.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/animation/timelines/action_timeline_data.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace tessel {
namespace {

class JsonSceneTest : public test::SceneFileTest {
protected:
    // Writes `text` under `name` through `_scratch`, then loads it by that same name. The name's
    // directory part, as in "ui/screen.ExportJson", therefore reaches the loader.
    Node* loadJson(const std::string& name, const std::string& text) {
        _scratch.write(name, text);
        return CSLoader::createNodeFromFile(name);
    }
    // Wraps one node object as the file's "nodeTree" key. For example, tree("{}") gives
    // {"nodeTree":{}}.
    static std::string tree(const std::string& node) { return R"({"nodeTree":)" + node + "}"; }
    void copyResource(const std::string& from, const std::string& to) {
        // The empty write comes first, so the copy lands on a file that already exists.
        // overwrite_existing is required for that, because copy_file fails when its target exists
        // without it.
        _scratch.write(to, "");
        std::filesystem::copy_file(sourceDir() + "/res/" + from, _scratch.path(to),
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(JsonSceneTest, CommonNodePropertiesAreAppliedWhenTheyDifferFromTheirDefaults) {
    // The root sets every common key. The first child sets none, and the second sets only values
    // that are expected to leave the node as it was.
    Node* root = loadJson("props.json", tree(R"({"classname":"Node","options":{
        "x":10,"y":20,"scaleX":2,"scaleY":0.5,"rotation":30,"anchorPointX":0,"width":64,"height":32,
        "ZOrder":3,"visible":true,"opacity":128,"colorR":255,"colorG":0,"colorB":255,"tag":9,"actionTag":77,
        "name":"ignored"},
      "children":[{"classname":"Node","options":{}},
                  {"classname":"Node","options":{"visible":false,"opacity":511,"colorR":255,"colorG":255,"colorB":255}}]})"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPosition(), Vec2(10, 20));
    EXPECT_FLOAT_EQ(root->getScaleX(), 2);
    EXPECT_FLOAT_EQ(root->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(root->getRotation(), 30);
    // Only anchorPointX is given, so anchorPointY falls back to the file's 0.5. (0, 0.5) differs
    // from the default, so it is applied.
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_EQ(root->getContentSize(), Size(64, 32));
    EXPECT_EQ(root->getLocalZOrder(), 3);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getOpacity(), 128);
    // colorR 255, colorG 0 and colorB 255 land together as one colour.
    EXPECT_EQ(root->getColor(), ColorRGB(255, 0, 255));
    EXPECT_EQ(root->getTag(), 9);
    // Only widgets take names in this path.
    EXPECT_EQ(root->getName(), "");
    // The actionTag is not the node tag. It is carried by an ActionTimelineData that is set as the
    // node's user object.
    auto* record = dynamic_cast<studio::timeline::ActionTimelineData*>(root->getUserObject());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getActionTag(), 77);

    ASSERT_EQ(root->getChildrenCount(), 2u);
    // Children keep the order of the "children" array.
    Node* plain = root->getChildren().at(0);
    // A missing "visible" hides the node; the rest keeps the node's defaults,
    // the anchor too (0.5 is the file's default, not the node's).
    EXPECT_FALSE(plain->isVisible());
    EXPECT_EQ(plain->getAnchorPoint(), Vec2::ZERO);
    // With no "tag" key the tag stays 0.
    EXPECT_EQ(plain->getTag(), 0);
    Node* white = root->getChildren().at(1);
    // Opacity counts by its low byte: 511 is 255 and changes nothing.
    EXPECT_EQ(white->getOpacity(), 255);
    // White is expected here, the same value whether or not the colour keys were applied.
    EXPECT_EQ(white->getColor(), ColorRGB(255, 255, 255));
}

// The file sits in "ui/", but its sprite file and sheet are named bare. They only resolve if the
// loader prefixes them with the file's directory.
TEST_F(JsonSceneTest, FileDirectoryPrefixesSpriteFilesAndSheets) {
    // Resources are copied under the names the JSON below uses, all inside "ui/".
    copyResource("1.png", "ui/cell.png");
    copyResource("allPng.plist", "ui/sheet.plist");
    copyResource("allPng.png", "ui/sheet.png");
    Node* root = loadJson("ui/screen.ExportJson", R"({"tesselVersion":"3.x","textures":["sheet.plist"],
        "texturesPng":["sheet.png"],"nodeTree":{"classname":"Node","options":{"visible":true},"children":[
          {"classname":"Sprite","options":{"fileName":"cell.png","visible":true,"flipX":true}},
          {"classname":"Sprite","options":{"visible":true}},
          {"classname":"Sprite","options":{"fileName":"nothing-here.png"}}]}})");
    ASSERT_NE(root, nullptr);
    // "ui/screen.ExportJson" gives "ui/", everything up to and including the last slash. The
    // version is the "tesselVersion" string as written.
    EXPECT_EQ(CSLoader::getInstance()->getJsonDirectory(), "ui/");
    EXPECT_EQ(CSLoader::getInstance()->getJsonVersion(), "3.x");
    // The GUI reader is handed the same directory.
    EXPECT_EQ(studio::GUIReader::getInstance()->getFilePath(), "ui/");
    // All three Sprite entries become children, including the two without a usable file.
    ASSERT_EQ(root->getChildrenCount(), 3u);
    auto* cell = dynamic_cast<Sprite*>(root->getChildren().at(0));
    ASSERT_NE(cell, nullptr);
    // "cell.png" is found as "ui/cell.png" and gives a texture with a non-zero size.
    EXPECT_NE(cell->getTexture(), nullptr);
    EXPECT_GT(cell->getContentSize().width, 0);
    EXPECT_TRUE(cell->isFlippedX());
    // Without a file, or with one that is not there, an empty sprite.
    for (int i : {1, 2}) {
        // Child 1 has no fileName and child 2 names a file that does not exist. Both still load as
        // Sprite nodes.
        auto* empty = dynamic_cast<Sprite*>(root->getChildren().at(i));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    }
    // A second load of the same file, with its sheet already handled by the first load, still
    // gives a tree.
    EXPECT_NE(CSLoader::createNodeFromFile("ui/screen.ExportJson"), nullptr);
}

TEST_F(JsonSceneTest, SpriteNamesAFrameOfACachedSheetFirst) {
    // The sheet is cached before the load and the file lists no "textures" of its own. "blank.png"
    // can only be found as a frame of that cached sheet.
    SpriteFrameCache::getInstance()->addFramesFromPlist("allPng.plist");
    Node* root = loadJson("frame.json", tree(R"({"classname":"Sprite","options":{"fileName":"blank.png"}})"));
    auto* sprite = dynamic_cast<Sprite*>(root);
    ASSERT_NE(sprite, nullptr);
    // Checks that this exact cached frame is shown, not just some texture.
    EXPECT_TRUE(sprite->isFrameShown(SpriteFrameCache::getInstance()->getFrame("blank.png")));
}

TEST_F(JsonSceneTest, TileMapsKeepTheirOwnGeometry) {
    // Every common key here (position, size, visibility) is set to a value the map is expected to
    // ignore.
    Node* map = loadJson("map.json", tree(R"({"classname":"TMXTiledMap","options":{
        "tmxFile":"tiled/1.tmx","x":50,"y":60,"width":1,"height":1,"visible":false}})"));
    ASSERT_NE(dynamic_cast<TMXTiledMap*>(map), nullptr);
    // x 50 and y 60 are not applied, so the position stays zero.
    EXPECT_EQ(map->getPosition(), Vec2::ZERO);
    // "visible":false is ignored too, so the map stays visible.
    EXPECT_TRUE(map->isVisible());
    // The size comes from the map file, not from the 1 × 1 in the options.
    EXPECT_NE(map->getContentSize(), Size(1, 1));
    // Neither a file nor a text with its resource path: no node.
    EXPECT_EQ(loadJson("nomap.json", tree(R"({"classname":"TMXTiledMap","options":{"tmxString":"<map/>"}})")),
              nullptr);
}

TEST_F(JsonSceneTest, UnknownClassesDropTheirSubtreeAndUnknownComponentsAreSkipped) {
    // The children are, in order: an unknown class with its own child, a Node with tag 2, an entry
    // with no classname, a string and a number.
    Node* root = loadJson("unknown.json", tree(R"({"classname":"Node","options":{"visible":true,
        "components":[{"componentType":"Nothing"},{"componentType":"ComAudio","componentName":"a"}]},
        "children":[{"classname":"Armature","options":{},"children":[{"classname":"Node","options":{}}]},
                    {"classname":"Node","options":{"tag":2}},{"options":{}},"text",7]})"));
    ASSERT_NE(root, nullptr);
    // Of the five entries only the tag-2 Node is kept. The Armature's nested Node is dropped along
    // with it.
    ASSERT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(root->getChildren().at(0)->getTag(), 2);
    // An unknown class at the root gives no tree at all, not an empty node.
    EXPECT_EQ(loadJson("unknown-root.json", tree(R"({"classname":"Armature","options":{}})")), nullptr);
}

TEST_F(JsonSceneTest, SubGraphsLoadTheirFileOnceAndNeverThemselves) {
    // The nested file is written with tag 5, which the outer SubGraph's own options are expected
    // to replace.
    _scratch.write("inner.json", tree(R"({"classname":"Node","options":{"tag":5,"visible":true}})"));
    // There are three SubGraphs: one naming inner.json with x 3, one with no file, and one naming
    // outer.json, the file being loaded.
    Node* root = loadJson("outer.json", tree(R"({"classname":"Node","options":{"visible":true},"children":[
        {"classname":"SubGraph","options":{"fileName":"inner.json","x":3,"visible":true}},
        {"classname":"SubGraph","options":{"visible":true}},
        {"classname":"SubGraph","options":{"fileName":"outer.json","visible":true}}]})"));
    ASSERT_NE(root, nullptr);
    // All three SubGraphs remain as children, including the two that load nothing.
    ASSERT_EQ(root->getChildrenCount(), 3u);
    Node* inner = root->getChildren().at(0);
    // x 3 comes from the SubGraph, and its absent y becomes 0.
    EXPECT_EQ(inner->getPosition(), Vec2(3, 0));
    // The nested file's node, with the SubGraph's properties over it.
    EXPECT_EQ(inner->getTag(), 0);
    // No file, or a file that includes itself: an empty node.
    EXPECT_EQ(root->getChildren().at(1)->getChildrenCount(), 0u);
    EXPECT_EQ(root->getChildren().at(2)->getChildrenCount(), 0u);
    // Neither outer.json nor inner.json contains a slash, so the recorded directory is empty once
    // the load ends.
    EXPECT_EQ(CSLoader::getInstance()->getJsonDirectory(), "");
}

TEST_F(JsonSceneTest, FilesThatAreNotJsonScenesGiveNull) {
    // The cases, in order: empty text, text that is not JSON, a top-level array, a "nodeTree" that
    // is a number, a "classname" that is a number, and a tree whose "textures" entry has no
    // "texturesPng" partner.
    for (const char* text : {"", "not json", "[1,2]", "{\"nodeTree\":7}", "{\"nodeTree\":{\"classname\":3}}",
                             "{\"textures\":[\"a.plist\"],\"nodeTree\":{\"classname\":\"Node\",\"options\":{}}}"}) {
        Node* node = loadJson("bad.json", text);
        // Only the last names a tree; its sheet without a texture entry is left out.
        if (std::string(text).find("Node") != std::string::npos) EXPECT_NE(node, nullptr) << text;
        else EXPECT_EQ(node, nullptr) << text;
    }
    std::string deep;
    // Builds 200 levels of Node, each the only child of the one before. The innermost entry is an
    // empty object with no classname.
    for (int i = 0; i < 200; ++i) deep += R"({"classname":"Node","options":{},"children":[)";
    deep += "{}";
    for (int i = 0; i < 200; ++i) deep += "]}";
    Node* root = loadJson("deep.json", tree(deep));
    ASSERT_NE(root, nullptr);
    int depth = 0;
    // Counts the levels below the root by following each first child until a node has none.
    for (Node* n = root; !n->getChildren().empty(); n = n->getChildren().at(0)) ++depth;
    EXPECT_LT(depth, 200);
}

}  // namespace
}  // namespace tessel
