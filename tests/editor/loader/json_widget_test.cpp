// Widgets inside older files: JSON scene widgets built through their readers
// and placed from their parent's anchor by file version, and children of
// layouts in older widget files moved by the parent's anchor.
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include "scene_file_test.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/animation/timelines/action_timeline_data.h"
#include "tessel/editor/loader/widget_properties_reader.h"
#include "tessel/ui/button.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"

namespace tessel {
namespace {

// Loads widget trees from JSON scenes through the same CSLoader path used for plain nodes.
class JsonWidgetTest : public test::SceneFileTest {
protected:
    Node* loadJson(const std::string& name, const std::string& text) {
        _scratch.write(name, text);
        return CSLoader::createNodeFromFile(name);
    }
    // A button holding an image at (10, 10), under a file version.
    Node* buttonWithImage(const std::string& version, const std::string& imageOptions) {
        // The version string goes into "tesselVersion". `imageOptions` is spliced in raw as the
        // image's "options", so it must be a complete JSON object.
        return loadJson("v.json", R"({"tesselVersion":")" + version + R"(","nodeTree":{"classname":"Button",
            "options":{"classname":"Button","name":"b","ignoreSize":false,"width":100,"height":50,"anchorPointX":0.5,"anchorPointY":0.5,
                       "rotationSkewX":15,"actionTag":7},
            "children":[{"classname":"ImageView","options":)" + imageOptions + "}]}}");
    }
};

TEST_F(JsonWidgetTest, WidgetsAreBuiltByTheirReadersWithTheirNames) {
    Node* root = buttonWithImage("3.x", R"({"classname":"ImageView","name":"img","x":10,"y":10})");
    auto* button = dynamic_cast<ui::Button*>(root);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getName(), "b");
    // The button keeps the 100 × 50 from its "width" and "height".
    EXPECT_EQ(button->getContentSize(), Size(100, 50));
    EXPECT_FLOAT_EQ(button->getRotationSkewX(), 15);
    // As with plain nodes, the actionTag is carried by an ActionTimelineData user object.
    auto* record = dynamic_cast<studio::timeline::ActionTimelineData*>(button->getUserObject());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getActionTag(), 7);
    // "3.x" keeps positions as stored.
    Node* image = button->getChildByName("img");
    ASSERT_NE(dynamic_cast<ui::ImageView*>(image), nullptr);
    EXPECT_EQ(image->getPosition(), Vec2(10, 10));
}

TEST_F(JsonWidgetTest, OlderVersionsMoveWidgetChildrenOfNonLayoutsByTheParentAnchor) {
    // "2.1" and an empty version are both expected to follow the older placement.
    for (const std::string version : {"2.1", ""}) {
        SCOPED_TRACE(version);
        Node* root = buttonWithImage(version, R"({"classname":"ImageView","name":"img","x":10,"y":10})");
        ASSERT_NE(root, nullptr);
        Node* image = root->getChildByName("img");
        ASSERT_NE(image, nullptr);
        // The image moves by the parent's anchor share of its size: (10 + 0.5 × 100, 10 + 0.5 ×
        // 50) = (60, 35).
        EXPECT_EQ(image->getPosition(), Vec2(60, 35));
    }
    // With positionType 1 it is the percent position that is checked.
    Node* percent = buttonWithImage("2.1", R"({"classname":"ImageView","name":"img","x":10,"y":10,
        "positionType":1,"positionPercentX":0.1,"positionPercentY":0.2})");
    auto* image = dynamic_cast<ui::Widget*>(percent->getChildByName("img"));
    ASSERT_NE(image, nullptr);
    // The same anchor shift in percent terms: 0.1 + 0.5 = 0.6 and 0.2 + 0.5 = 0.7.
    EXPECT_EQ(image->getPositionPercent(), Vec2(0.6f, 0.7f));
    // Children of layouts stay where they are.
    Node* panel = loadJson("p.json", R"({"nodeTree":{"classname":"Panel","options":{"classname":"Panel",
        "width":100,"height":50,"anchorPointX":0.5,"anchorPointY":0.5},
        "children":[{"classname":"ImageView","options":{"classname":"ImageView","name":"img","x":10,"y":10}}]}})");
    // The Panel has the button's size and anchor, and the file gives no version, yet its child
    // keeps (10, 10).
    ASSERT_NE(dynamic_cast<ui::Layout*>(panel), nullptr);
    EXPECT_EQ(panel->getChildByName("img")->getPosition(), Vec2(10, 10));
}

TEST_F(JsonWidgetTest, WidgetFilesMoveChildrenOfLayoutsByTheParentAnchor) {
    // A widget file has a "widgetTree" root instead of "nodeTree". It is read here by the widget
    // reader directly, without CSLoader.
    rapidjson::Document file;
    file.Parse(R"({"widgetTree":{"classname":"Panel","options":{"width":100,"height":50,
        "anchorPointX":0.5,"anchorPointY":0.5},
        "children":[{"classname":"Button","options":{"name":"b","x":10,"y":10}}]}})");
    studio::WidgetPropertiesReader0300 reader;
    ui::Widget* root = reader.createWidgetFromJson(file, "", "moved.json");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getChildByName("b"), nullptr);
    // Here a Panel's child does move, by the same (10 + 50, 10 + 25). This is the reverse of the
    // scene-file rule for layouts.
    EXPECT_EQ(root->getChildByName("b")->getPosition(), Vec2(60, 35));
}

}  // namespace
}  // namespace tessel
