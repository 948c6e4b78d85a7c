// Widget tables written by something other than the scene compiler: only
// the common options present. The files pass the verifier, and each reader
// keeps the widget's own value wherever its table is silent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_file_test.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"

namespace tessel {
namespace {

using WidgetTablesTest = test::SceneFileTest;

// A one-node file of `className` whose options table holds slot 0 only.
std::vector<uint8_t> bareWidgetFile(const std::string& className) {
    flatbuffers::FlatBufferBuilder b;
    auto name = b.CreateString("bare");
    auto custom = b.CreateString("");
    const studio::CsbVec2 zero(0, 0), one(1, 1);
    const studio::CsbColor white(255, 255, 255, 255);
    const studio::CsbSize size(30, 20);
    auto common = studio::CreateCsbCommonOptions(b, name, 0, &zero, 0, true, 255, 0, &zero, &one, &zero, &white,
                                                 &size, false, false, false, false, 0, custom);
    // Every widget table has the common options in slot 0 (vtable entry 4).
    const flatbuffers::uoffset_t start = b.StartTable();
    b.AddOffset(4, common);
    const flatbuffers::Offset<studio::CsbAnyOptions> data(b.EndTable(start));
    auto options = studio::CreateCsbNodeOptions(b, data);
    auto children = b.CreateVector(std::vector<flatbuffers::Offset<studio::CsbNodeTree>>{});
    auto tree = studio::CreateCsbNodeTree(b, b.CreateString(className), children, options, b.CreateString(""));
    auto sheets = b.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>{});
    b.Finish(studio::CreateCsbRoot(b, 0, sheets, 0, tree));
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

TEST_F(WidgetTablesTest, TablesWithOnlyTheCommonOptionsLoad) {
    struct Case {
        const char* className;
        std::vector<std::string> labels;
    };
    // ("Widget" is left out: its data is the common table itself.) Image
    // views and check boxes report an absent image as an empty one.
    const Case cases[] = {
        {"Layout", {}},
        {"ScrollView", {}}, {"ListView", {}},
        {"PageView", {}},   {"Button", {}},
        {"ImageView", {" missed"}}, {"CheckBox", {" missed", " missed", " missed", " missed", " missed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        writeBytes("bare.csb", bareWidgetFile(c.className));
        Node* node = CSLoader::createNodeFromFile("bare.csb");
        auto* widget = dynamic_cast<ui::Widget*>(node);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->getName(), "bare");
        EXPECT_EQ(studio::getMissingResourceTexts(widget), c.labels);
    }

    // Absent scalars read their table defaults.
    writeBytes("bare.csb", bareWidgetFile("CheckBox"));
    auto* box = dynamic_cast<ui::CheckBox*>(CSLoader::createNodeFromFile("bare.csb"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isSelected()) << "selectedState defaults to true in the table";
    EXPECT_TRUE(box->isEnabled());
    writeBytes("bare.csb", bareWidgetFile("Layout"));
    auto* panel = dynamic_cast<ui::Layout*>(CSLoader::createNodeFromFile("bare.csb"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 255);
    EXPECT_EQ(panel->getBackGroundColorVector(), ui::Layout::create()->getBackGroundColorVector())
        << "no vector in the table: the panel's own";
    EXPECT_EQ(panel->getContentSize(), Size(30, 20));
    writeBytes("bare.csb", bareWidgetFile("Button"));
    auto* button = dynamic_cast<ui::Button*>(CSLoader::createNodeFromFile("bare.csb"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled()) << "displayState defaults to true in the table";
}

}  // namespace
}  // namespace tessel
