// The older widget files, JSON and binary image: sprite sheets, design
// sizes, the classes of the tree and how children are attached.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "binary_json_writer.h"
#include "scene_file_test.h"
#include "tessel/core/director.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/loader/widget_properties_reader.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"

namespace tessel {
namespace {

// Fixture that reads one widget file text through WidgetPropertiesReader0300, either as parsed
// JSON or as the binary image of that same text. The image, the binary document and the JSON
// document are members, so each outlives the read that used it and is replaced by the next read in
// the same test.
class WidgetFileTest : public test::SceneFileTest {
protected:
    // The file read both ways: the JSON text and its binary image.
    ui::Widget* read(const std::string& text, bool binary, const std::string& directory = "",
                     const std::string& fileName = "file.json") {
        studio::WidgetPropertiesReader0300 reader;
        if (binary) {
            // The binary case starts from the same JSON text, so one string drives both forms and
            // the loops below can compare their results.
            _image = test::binaryJsonImage(text);
            _document = std::make_unique<studio::BinaryJsonDocument>();
            // An image the binary document cannot parse gives null before the reader is called.
            if (!_document->parse(_image.data(), _image.size())) return nullptr;
            studio::BinaryJsonNode root = _document->getRoot();
            // Only the JSON call takes a directory; the binary call has none, which the sheet test
            // relies on when it passes "ignored/".
            return reader.createWidgetFromBinary(_document.get(), &root, fileName);
        }
        // Parse errors are not checked here; the reader gets whatever document results.
        _json.Parse(text.c_str());
        return reader.createWidgetFromJson(_json, directory, fileName);
    }

    std::vector<uint8_t> _image;
    std::unique_ptr<studio::BinaryJsonDocument> _document;
    rapidjson::Document _json;
};

TEST_F(WidgetFileTest, DesignSizeIsStoredAndGivenToARootWithoutSize) {
    // Read before the loop so the width-0 case can compare the stored design size with the window
    // size.
    const Size window = Director::getInstance()->getWinSize();
    // Every check runs once per form, and SCOPED_TRACE names the form in any failure.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        // A root whose options hold no size takes the design size, and the older class name Panel
        // still yields a Layout.
        ui::Widget* root = read(R"({"designWidth":480,"designHeight":320,
            "widgetTree":{"classname":"Panel","options":{},"children":[]}})", binary, "", "sized.json");
        ASSERT_NE(dynamic_cast<ui::Layout*>(root), nullptr);
        EXPECT_EQ(root->getContentSize(), Size(480, 320));
        // The reader keeps the design size in the GUIReader singleton, keyed by the file name
        // given to read.
        EXPECT_EQ(studio::GUIReader::getInstance()->getFileDesignSize("sized.json"), Size(480, 320));

        // A width of 0 stores the window size, yet the root takes (0, height).
        root = read(R"({"designWidth":0,"designHeight":320,"widgetTree":{"classname":"Layout","options":{}}})",
                    binary, "", "unsized.json");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getContentSize(), Size(0, 320));
        EXPECT_EQ(studio::GUIReader::getInstance()->getFileDesignSize("unsized.json"), window);
    }
}

TEST_F(WidgetFileTest, BinaryDesignKeysCountOnlyBeforeTheTree) {
    // Here the design keys come after widgetTree, and the binary read is expected to ignore them,
    // so the stored design size is the window's and not 480 by 320.
    ui::Widget* root = read(R"({"widgetTree":{"classname":"Layout","options":{}},"designWidth":480,
                               "designHeight":320})", true, "", "late.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(studio::GUIReader::getInstance()->getFileDesignSize("late.json"), Director::getInstance()->getWinSize());
    // An empty object has no tree, and the binary read gives null for it.
    EXPECT_EQ(read("{}", true), nullptr);
}

TEST_F(WidgetFileTest, SheetsAreLoadedFromTheFileDirectoryInJsonAndAsWrittenInBinary) {
    // The sheet and its texture are copied under ui/ so that ui/allPng.plist names a real file in
    // the scratch directory.
    std::filesystem::create_directories(_scratch.path("ui"));
    for (const char* file : {"allPng.plist", "allPng.png"}) {
        std::filesystem::copy_file(sourceDir() + "/res/" + file, _scratch.path(std::string("ui/") + file));
    }
    // The JSON form puts the directory before the texture name, so "allPng.plist" read with "ui/"
    // is cached as ui/allPng.plist.
    read(R"({"textures":["allPng.plist"],"widgetTree":{"classname":"Layout","options":{}}})", false, "ui/");
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isPlistLoaded("ui/allPng.plist"));
    // Dropping the frames makes the next check depend on the binary read alone.
    SpriteFrameCache::getInstance()->removeFramesOfPlist("ui/allPng.plist");
    // The binary form ignores the directory argument and loads the name as written.
    read(R"({"textures":["ui/allPng.plist"],"widgetTree":{"classname":"Layout","options":{}}})", true, "ignored/");
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isPlistLoaded("ui/allPng.plist"));
}

TEST_F(WidgetFileTest, ClassesMapToTheirModernWidgetsAndChildrenAttachByParentKind) {
    // Five children: a page view holding a panel and a button, a list view holding two button
    // classes, an unknown class with a child, a bare string and a button.
    const char* file = R"({"designWidth":100,"designHeight":100,"widgetTree":{"classname":"Panel","options":{},
        "children":[
          {"classname":"PageView","options":{},"children":[{"classname":"Panel","options":{}},
                                                           {"classname":"Button","options":{}}]},
          {"classname":"ListView","options":{},"children":[{"classname":"Button","options":{}},
                                                           {"classname":"TextButton","options":{}}]},
          {"classname":"NoSuchWidget","options":{},"children":[{"classname":"Button","options":{}}]},
          "not an object",
          {"classname":"Button","options":{}}]}})";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        ui::Widget* root = read(file, binary);
        ASSERT_NE(dynamic_cast<ui::Layout*>(root), nullptr);
        // The unknown class and the string add nothing, so the root keeps three children in file
        // order: page view, list view, button.
        ASSERT_EQ(root->getChildrenCount(), 3u);
        auto* pages = dynamic_cast<ui::PageView*>(root->getChildren().at(0));
        ASSERT_NE(pages, nullptr);
        // Only layouts become pages.
        EXPECT_EQ(pages->getPages().size(), 1u);
        auto* list = dynamic_cast<ui::ListView*>(root->getChildren().at(1));
        ASSERT_NE(list, nullptr);
        // TextButton is accepted as a list item and, as the next check shows, is made as a Button.
        ASSERT_EQ(list->getItems().size(), 2u);
        EXPECT_NE(dynamic_cast<ui::Button*>(list->getItems().at(1)), nullptr);
        EXPECT_NE(dynamic_cast<ui::Button*>(root->getChildren().at(2)), nullptr);
    }
}

TEST_F(WidgetFileTest, DeepTreesAreCut) {
    std::string tree;
    // Ten levels more than the reader's limit, so the cut is visible.
    const int depth = studio::WidgetPropertiesReader0300::kMaxWidgetDepth + 10;
    // Each level opens a Layout whose only child is the next level; the second loop closes them
    // all.
    for (int i = 0; i < depth; ++i) tree += R"({"classname":"Layout","options":{},"children":[)";
    for (int i = 0; i < depth; ++i) tree += "]}";
    // Only the JSON form is tried here.
    ui::Widget* root = read(R"({"widgetTree":)" + tree + "}", false);
    ASSERT_NE(root, nullptr);
    int levels = 1;
    // Counts the chain of first children, with the root as level one, until a node has no
    // children.
    for (Node* n = root; !n->getChildren().empty(); n = n->getChildren().at(0)) ++levels;
    // The tree keeps exactly kMaxWidgetDepth levels; deeper levels are dropped while the read
    // still returns a root.
    EXPECT_EQ(levels, studio::WidgetPropertiesReader0300::kMaxWidgetDepth);
}

}  // namespace
}  // namespace tessel
