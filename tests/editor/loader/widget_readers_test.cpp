// Widget scenes written as editor XML, compiled by the scene compiler and
// loaded back: each reader's properties, its defaults, its resources and
// their "%s missed" labels, and the tables the converters write.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scene_file_test.h"
#include "support/frame_capture.h"
#include "support/png_writer.h"
#include "tessel/content/label.h"
#include "tessel/core/object_factory.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/node_reader_protocol.h"
#include "tessel/editor/animation/timelines/object_extension_data.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/layout_component.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"

namespace tessel {
namespace {

using ui::Button;
using ui::CheckBox;
using ui::ImageView;
using ui::Layout;
using ui::ListView;
using ui::PageView;
using ui::ScrollView;

// Fixture for the editor XML path: a node is written as XML, wrapped by scene(), and built by
// load(), or compiled by compile() so its binary tables can be read directly.
class WidgetReadersTest : public test::SceneFileTest {
protected:
    // Loads one node of `className` with the given attributes and inner XML.
    template <typename T>
    T* loadOne(const std::string& className, const std::string& attributes, const std::string& inner = "") {
        // The node's class is written first, then the raw attribute text, then the inner XML
        // between the tags.
        Node* node = load(scene("<Node Class=\"" + className + "\" " + attributes + ">" + inner + "</Node>"));
        EXPECT_NE(node, nullptr);
        // A node of another class casts to null; the EXPECT reports it and the null goes back so
        // the caller's ASSERT_NE stops the case.
        T* widget = dynamic_cast<T*>(node);
        EXPECT_NE(widget, nullptr) << "a " << className << " was expected";
        return widget;
    }
    // The class options table of the root node of a compiled scene.
    template <typename T>
    const T* rootOptions(const std::vector<uint8_t>& bytes) {
        // Reads the bytes as the compiled root and takes the raw options bytes of its top node.
        const studio::CsbRoot* root = studio::GetCsbRoot(bytes.data());
        // The bytes are reinterpreted as table T with no check, so the caller must pick the
        // options type that matches the node's class.
        return reinterpret_cast<const T*>(root->nodeTree()->options()->data());
    }
    // Labels are the texts the loader attached for resources it could not load, each ending in "
    // missed".
    static std::vector<std::string> missed(Node* node) { return studio::getMissingResourceTexts(node); }
};

TEST_F(WidgetReadersTest, CommonWidgetOptionsRoundTrip) {
    // Attributes for every common option; FlipY uses lower-case true, which the checks below
    // expect to leave the node unflipped.
    auto* w = loadOne<ui::Widget>("Widget", R"(Name="w" Tag="7" ActionTag="42" ZOrder="3" Alpha="200"
        RotationSkewX="10" RotationSkewY="20" FlipX="True" FlipY="true" TouchEnable="True" VisibleForFrame="True"
        UserData="data" CallBackType="Click" CallBackName="onTap" LeftMargin="4" HorizontalEdge="LeftEdge")",
                                      R"(<Position X="12.5" Y="-4"/><Scale ScaleX="2" ScaleY="0.5"/>
        <AnchorPoint ScaleX="0.25" ScaleY="0.75"/><CColor A="9" R="10" G="20" B="30"/><Size X="100" Y="50"/>)");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getName(), "w");
    EXPECT_EQ(w->getTag(), 7);
    EXPECT_EQ(w->getActionTag(), 42);
    EXPECT_EQ(w->getLocalZOrder(), 3);
    EXPECT_EQ(w->getOpacity(), 200) << "opacity is Alpha, not the colour's A";
    EXPECT_EQ(w->getColor(), ColorRGB(10, 20, 30));
    EXPECT_EQ(w->getPosition(), Vec2(12.5f, -4));
    EXPECT_FLOAT_EQ(w->getScaleX(), 2);
    EXPECT_FLOAT_EQ(w->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(w->getRotationSkewX(), 10);
    EXPECT_FLOAT_EQ(w->getRotationSkewY(), 20);
    EXPECT_EQ(w->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(w->getContentSize(), Size(100, 50));
    EXPECT_TRUE(w->isFlippedX());
    EXPECT_FALSE(w->isFlippedY()) << "only the text True is true";
    EXPECT_TRUE(w->isTouchEnabled());
    EXPECT_TRUE(w->isVisible());
    // The loaded widget keeps its table size rather than ignoring it.
    EXPECT_FALSE(w->isIgnoreSize());
    EXPECT_TRUE(w->isLayoutComponentEnabled());
    // Colour and opacity cascading are on even though the XML sets neither.
    EXPECT_TRUE(w->isCascadeColorEnabled());
    EXPECT_TRUE(w->isCascadeOpacityEnabled());
    EXPECT_EQ(w->getCallbackType(), "Click");
    EXPECT_EQ(w->getCallbackName(), "onTap");
    // UserData and ActionTag are also kept in an ObjectExtensionData set as the widget's user
    // object.
    auto* data = dynamic_cast<studio::ObjectExtensionData*>(w->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 42);
    EXPECT_EQ(data->getCustomProperty(), "data");
    // LeftMargin and HorizontalEdge configure a LayoutComponent attached under its component name.
    auto* layout = dynamic_cast<ui::LayoutComponent*>(w->getComponent(ui::LayoutComponent::kComponentName));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getHorizontalEdge(), ui::LayoutComponent::HorizontalEdge::Left);
    EXPECT_FLOAT_EQ(layout->getLeftMargin(), 4);

    // Missing anchor, colour and scale take the converter's defaults.
    auto* plain = loadOne<ui::Widget>("Widget", "");
    ASSERT_NE(plain, nullptr);
    // The anchor defaults to (0, 0) here, whereas the older JSON form leaves the widget's own
    // anchor.
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(plain->getColor(), ColorRGB(255, 255, 255));
    EXPECT_FLOAT_EQ(plain->getScaleX(), 1);
    // No Alpha means full opacity.
    EXPECT_EQ(plain->getOpacity(), 255);
}

TEST_F(WidgetReadersTest, IgnoreSizeInTheTableStillEndsOff) {
    // The converter always writes false; a table that says true (an older
    // editor's) still leaves the widget sized by its table.
    flatbuffers::FlatBufferBuilder b;
    // The strings are made before the table because flatbuffers requires nested objects to be
    // built before the table that refers to them.
    auto name = b.CreateString("w");
    auto custom = b.CreateString("");
    const studio::CsbVec2 zero(0, 0), one(1, 1);
    const studio::CsbColor white(255, 255, 255, 255);
    const studio::CsbSize size(30, 40);
    // Only ignoreSize is labelled; the table also carries the 30 by 40 size the widget is expected
    // to keep.
    b.Finish(studio::CreateCsbCommonOptions(b, name, 0, &zero, 0, true, 255, 0, &zero, &one, &zero, &white, &size,
                                            false, false, /*ignoreSize=*/true, false, 0, custom));
    // The reader is made by name through ObjectFactory and used without a compiled scene.
    auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject("WidgetReader"));
    ASSERT_NE(reader, nullptr);
    // The finished buffer's root is passed as a plain table, as createNodeFromOptions takes it.
    Node* node = reader->createNodeFromOptions(
        reinterpret_cast<const flatbuffers::Table*>(flatbuffers::GetRoot<studio::CsbCommonOptions>(b.GetBufferPointer())));
    auto* w = dynamic_cast<ui::Widget*>(node);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isIgnoreSize());
    EXPECT_EQ(w->getContentSize(), Size(30, 40));
}

TEST_F(WidgetReadersTest, PanelsRoundTrip) {
    struct Case {
        const char* what;
        std::string attributes;
        std::string inner;
        std::function<void(Layout*)> check;
    };
    // Each case gives attributes, inner XML and checks; the last case expects a frame of a missing
    // sheet to be reported by the sheet's name, not the frame's.
    const Case cases[] = {
        {"defaults", "", R"(<Size X="300" Y="200"/>)",
         [](Layout* p) {
             EXPECT_FALSE(p->isClippingEnabled());
             EXPECT_EQ(p->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
             // With no BackColorAlpha the background colour opacity is 255, while the older JSON
             // panels default to 100.
             EXPECT_EQ(p->getBackGroundColorOpacity(), 255);
             // Vector (0, -0.5) is the default when no ColorVector is written.
             EXPECT_EQ(p->getBackGroundColorVector(), Vec2(0, -0.5f));
             EXPECT_EQ(p->getBackGroundColor(), ColorRGB(0, 0, 0));
             EXPECT_EQ(p->getBackGroundStartColor(), ColorRGB(0, 0, 0));
             EXPECT_EQ(p->getContentSize(), Size(300, 200));
             EXPECT_EQ(p->getBackGroundImageFile(), "");
             EXPECT_TRUE(missed(p).empty()) << "an empty image path reports nothing";
         }},
        {"solid colour", R"(ComboBoxIndex="1" BackColorAlpha="100" ClipAble="True")",
         R"(<SingleColor A="0" R="10" G="20" B="30"/>)",
         [](Layout* p) {
             // ComboBoxIndex 1 selects a solid background; its opacity comes from BackColorAlpha,
             // not from SingleColor's A of 0.
             EXPECT_TRUE(p->isClippingEnabled());
             EXPECT_EQ(p->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
             EXPECT_EQ(p->getBackGroundColor(), ColorRGB(10, 20, 30));
             EXPECT_EQ(p->getBackGroundColorOpacity(), 100);
         }},
        {"gradient", R"(ComboBoxIndex="2" ClipAble="true")",
         R"(<FirstColor R="1" G="2" B="3"/><EndColor R="4" G="5" B="6"/><ColorVector ScaleX="1" ScaleY="0"/>)",
         [](Layout* p) {
             // ClipAble in lower case leaves clipping off.
             EXPECT_FALSE(p->isClippingEnabled());
             // ComboBoxIndex 2 selects a gradient from FirstColor to EndColor along ColorVector.
             EXPECT_EQ(p->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
             EXPECT_EQ(p->getBackGroundStartColor(), ColorRGB(1, 2, 3));
             EXPECT_EQ(p->getBackGroundEndColor(), ColorRGB(4, 5, 6));
             EXPECT_EQ(p->getBackGroundColorVector(), Vec2(1, 0));
         }},
        {"image file and widget colour", R"(Alpha="128")",
         R"(<FileData Type="Normal" Path="1.png"/><CColor R="9" G="8" B="7"/>)",
         [](Layout* p) {
             EXPECT_EQ(p->getBackGroundImageFile(), "1.png");
             // The texture of 1.png measures 50 by 50.
             EXPECT_EQ(p->getBackGroundImageTextureSize(), Size(50, 50));
             // CColor and Alpha apply to the panel node itself.
             EXPECT_EQ(p->getColor(), ColorRGB(9, 8, 7));
             EXPECT_EQ(p->getOpacity(), 128);
             EXPECT_TRUE(missed(p).empty());
         }},
        {"sheet frame", "", R"(<FileData Type="PlistSubImage" Path="blank.png" Plist="allPng.plist"/>)",
         [](Layout* p) {
             // A PlistSubImage is named by its frame; the plist is not part of the file name.
             EXPECT_EQ(p->getBackGroundImageFile(), "blank.png");
             EXPECT_TRUE(missed(p).empty());
         }},
        {"nine-slice", R"(Scale9Enable="True" Scale9OriginX="5" Scale9OriginY="6" Scale9Width="7" Scale9Height="8")",
         R"(<Size X="120" Y="40"/><FileData Type="Normal" Path="1.png"/>)",
         [](Layout* p) {
             EXPECT_TRUE(p->isBackGroundImageScale9Enabled());
             // The four Scale9 attributes map to Rect(origin x, origin y, width, height).
             EXPECT_EQ(p->getBackGroundImageCapInsets(), Rect(5, 6, 7, 8));
             // With nine-slice on, the content size still comes from the Size child.
             EXPECT_EQ(p->getContentSize(), Size(120, 40));
         }},
        {"missing file", "", R"(<FileData Type="Normal" Path="nope.png"/><Size X="10" Y="10"/>)",
         [](Layout* p) {
             // An image that cannot be found leaves the file name empty and adds one label with
             // its path.
             EXPECT_EQ(p->getBackGroundImageFile(), "");
             EXPECT_EQ(missed(p), std::vector<std::string>{"nope.png missed"});
             EXPECT_EQ(p->getContentSize(), Size(10, 10)) << "the panel is still built";
         }},
        {"frame of a missing sheet", "", R"(<FileData Type="PlistSubImage" Path="x.png" Plist="gone.plist"/>)",
         [](Layout* p) { EXPECT_EQ(missed(p), std::vector<std::string>{"gone.plist missed"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Layout is the class here; the older name Panel is checked after the loop.
        Layout* panel = loadOne<Layout>("Layout", c.attributes, c.inner);
        ASSERT_NE(panel, nullptr);
        c.check(panel);
    }
    // The older class name reaches the same reader.
    EXPECT_NE(loadOne<Layout>("Panel", R"(Name="p")"), nullptr);
}

TEST_F(WidgetReadersTest, PanelTableKeepsTheNineSliceSizeApartFromTheCommonSize) {
    // A "Size" child without nine-slice on is the common size only.
    const auto bytes = compile(scene(R"(<Node Class="Layout"><Size X="120" Y="40"/></Node>)"));
    const auto* o = rootOptions<studio::CsbPanelOptions>(bytes);
    ASSERT_NE(o->scale9Size(), nullptr);
    // The nine-slice size is written but stays zero, since Scale9Enable is absent.
    EXPECT_EQ(o->scale9Size()->width(), 0);
    // The Size child lands in the common options instead.
    EXPECT_EQ(o->nodeOptions()->size()->width(), 120);
    ASSERT_NE(o->colorVector(), nullptr);
    // The converter writes the default colour vector and a background alpha of 255 even when the
    // XML has neither.
    EXPECT_FLOAT_EQ(o->colorVector()->y(), -0.5f);
    ASSERT_NE(o->bgColor(), nullptr);
    EXPECT_EQ(o->bgColor()->a(), 255);
}

TEST_F(WidgetReadersTest, ScrollViewsRoundTrip) {
    struct Case {
        std::string attributes;
        std::string inner;
        Size innerSize;
        ScrollView::Direction direction;
        bool bounce;
    };
    // Without InnerNodeSize the inner container is 200 by 300; a Width alone keeps that height of
    // 300; an unknown direction word gives NONE; lower-case true leaves bounce off.
    const Case cases[] = {
        {"", R"(<Size X="100" Y="100"/>)", Size(200, 300), ScrollView::Direction::NONE, false},
        {R"(ScrollDirectionType="Vertical" IsBounceEnabled="True")",
         R"(<Size X="100" Y="100"/><InnerNodeSize Width="100" Height="800"/>)", Size(100, 800),
         ScrollView::Direction::VERTICAL, true},
        {R"(ScrollDirectionType="Horizontal")", R"(<Size X="100" Y="100"/><InnerNodeSize Width="900"/>)",
         Size(900, 300), ScrollView::Direction::HORIZONTAL, false},
        {R"(ScrollDirectionType="Vertical_Horizontal" IsBounceEnabled="true")",
         R"(<Size X="100" Y="100"/><InnerNodeSize Width="400" Height="400"/>)", Size(400, 400),
         ScrollView::Direction::BOTH, false},
        {R"(ScrollDirectionType="Diagonal")", R"(<Size X="100" Y="100"/>)", Size(200, 300),
         ScrollView::Direction::NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + c.inner);
        // ComboBoxIndex 1 is added to every case so the panel part can be checked as solid.
        auto* view = loadOne<ScrollView>("ScrollView", c.attributes + R"( ComboBoxIndex="1")", c.inner);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getInnerContainerSize(), c.innerSize);
        EXPECT_EQ(view->getDirection(), c.direction);
        EXPECT_EQ(view->isBounceEnabled(), c.bounce);
        // The view keeps its own 100 by 100 size whatever the inner size.
        EXPECT_EQ(view->getContentSize(), Size(100, 100));
        EXPECT_EQ(view->getBackGroundColorType(), Layout::BackGroundColorType::SOLID) << "the panel part";
    }
    // Children go into the inner container.
    Node* root = load(scene(R"(<Node Class="ScrollView" Name="s"><Size X="100" Y="100"/>
        <InnerNodeSize Width="100" Height="500"/><Children><Node Class="Button" Name="b"/></Children></Node>)"));
    auto* view = dynamic_cast<ScrollView*>(root);
    ASSERT_NE(view, nullptr);
    // The button is found by name in the inner container.
    EXPECT_NE(view->getInnerContainer()->getChildByName("b"), nullptr);
}

TEST_F(WidgetReadersTest, ListViewsRoundTripWithTheirItems) {
    // A list made directly gives the direction and gravity that unknown words are expected to
    // leave.
    ListView* fresh = ListView::create();
    struct Case {
        std::string attributes;
        ScrollView::Direction direction;
        ListView::Gravity gravity;
        float margin;
    };
    // A horizontal list takes its gravity from VerticalType and a vertical one from
    // HorizontalType; ItemMargin 12.5 loads as 12.
    const Case cases[] = {
        {"", ScrollView::Direction::HORIZONTAL, ListView::Gravity::TOP, 0},
        {R"(VerticalType="Align_Bottom")", ScrollView::Direction::HORIZONTAL, ListView::Gravity::BOTTOM, 0},
        {R"(VerticalType="Align_VerticalCenter" ItemMargin="12.5")", ScrollView::Direction::HORIZONTAL,
         ListView::Gravity::CENTER_VERTICAL, 12},
        {R"(DirectionType="Vertical")", ScrollView::Direction::VERTICAL, ListView::Gravity::LEFT, 0},
        {R"(DirectionType="Vertical" HorizontalType="Align_Right")", ScrollView::Direction::VERTICAL,
         ListView::Gravity::RIGHT, 0},
        {R"(DirectionType="Vertical" HorizontalType="Align_HorizontalCenter" ItemMargin="5")",
         ScrollView::Direction::VERTICAL, ListView::Gravity::CENTER_HORIZONTAL, 5},
        // Words it does not know keep what the list was made with.
        {R"(DirectionType="Vertical" HorizontalType="Align_Middle")", ScrollView::Direction::VERTICAL,
         fresh->getGravity(), 0},
        {R"(DirectionType="Sideways" VerticalType="Align_Bottom")", fresh->getDirection(), fresh->getGravity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Every case also turns bouncing on and gives an inner size.
        auto* list = loadOne<ListView>("ListView", c.attributes + R"( IsBounceEnabled="True")",
                                       R"(<Size X="200" Y="100"/><InnerNodeSize Width="200" Height="400"/>)");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getDirection(), c.direction);
        EXPECT_EQ(list->getGravity(), c.gravity);
        // The margin is compared as a float, but the table stores whole numbers, so 12.5 arrives
        // as 12.
        EXPECT_FLOAT_EQ(list->getItemMargin(), c.margin);
        EXPECT_TRUE(list->isBounceEnabled());
    }
    // Widget children become items in file order; other nodes are left out.
    Node* root = load(scene(R"(<Node Class="ListView" DirectionType="Vertical"><Size X="200" Y="100"/><Children>
        <Node Class="Button" Name="a"/><Node Class="Node" Name="plain"/><Node Class="ImageView" Name="b"/>
        </Children></Node>)"));
    auto* list = dynamic_cast<ListView*>(root);
    ASSERT_NE(list, nullptr);
    // The plain Node is not an item, which leaves the Button and the ImageView.
    ASSERT_EQ(list->getItems().size(), 2u);
    EXPECT_EQ(list->getItem(0)->getName(), "a");
    EXPECT_EQ(list->getItem(1)->getName(), "b");
    // The plain node is not a child of the list either.
    EXPECT_EQ(list->getChildByName("plain"), nullptr);

    // The list's direction is never stored in slot 13.
    const auto bytes = compile(scene(R"(<Node Class="ListView" ScrollDirectionType="Vertical" ItemMargin="12.5"/>)"));
    const auto* o = rootOptions<studio::CsbListViewOptions>(bytes);
    // The direction field stays 0 and directionType is written as an empty string, because
    // DirectionType is absent.
    EXPECT_EQ(o->direction(), 0);
    // An ItemMargin of 12.5 is stored as 12.
    EXPECT_EQ(o->itemMargin(), 12);
    ASSERT_NE(o->directionType(), nullptr);
    EXPECT_EQ(o->directionType()->str(), "");
}

TEST_F(WidgetReadersTest, PageViewsTakePanelsAsPages) {
    // Collects each object the load callback is called with.
    std::vector<Ref*> seen;
    // Compiled to a file so it can be loaded with createNodeFromBinaryFileWithCallback.
    compileToFile("pages.csb", scene(R"(<Node Class="PageView" Name="pv" ComboBoxIndex="1" ClipAble="True">
        <Size X="300" Y="200"/><SingleColor R="1" G="2" B="3"/><Children>
        <Node Class="Layout" Name="p1"/><Node Class="Button" Name="notAPage"/><Node Class="Panel" Name="p2"/>
        </Children></Node>)"));
    Node* root = CSLoader::createNodeFromBinaryFileWithCallback("pages.csb", [&](Ref* r) { seen.push_back(r); });
    auto* view = dynamic_cast<PageView*>(root);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getName(), "pv");
    EXPECT_EQ(view->getContentSize(), Size(300, 200));
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_EQ(view->getBackGroundColor(), ColorRGB(1, 2, 3));
    // Layout and the older Panel become pages in file order; the Button does not.
    ASSERT_EQ(view->getPages().size(), 2u);
    EXPECT_EQ(view->getPage(0)->getName(), "p1");
    EXPECT_EQ(view->getPage(1)->getName(), "p2");
    EXPECT_EQ(seen.size(), 3u) << "the load callback also sees the child no page view takes";
}

TEST_F(WidgetReadersTest, ButtonsRoundTrip) {
    struct Case {
        const char* what;
        std::string attributes;
        std::string inner;
        std::function<void(Button*)> check;
    };
    // Cases cover image files and frames, missing resources, nine-slice, titles with system or
    // file fonts, and a nine-slice button with no Size child, which is expected to end at size
    // zero.
    const Case cases[] = {
        {"files", R"(DisplayState="True")",
         R"(<Size X="80" Y="30"/><NormalFileData Type="Normal" Path="1.png"/>
            <PressedFileData Type="Default" Path="2.png"/><DisabledFileData Type="Normal" Path="3.png"/>)",
         [](Button* b) {
             EXPECT_EQ(b->getNormalTextureSize(), Size(50, 50));
             // DisplayState True makes the button enabled and bright.
             EXPECT_TRUE(b->isEnabled());
             EXPECT_TRUE(b->isBright());
             EXPECT_EQ(b->getContentSize(), Size(80, 30));
             // The Default and Normal images add no labels.
             EXPECT_TRUE(missed(b).empty());
         }},
        {"frames", "",
         R"(<NormalFileData Type="MarkedSubImage" Path="btn_home.png" Plist="allPng.plist"/>
            <PressedFileData Type="PlistSubImage" Path="btn_home_p.png" Plist="allPng.plist"/>)",
         [](Button* b) {
             // MarkedSubImage is read as a frame of the sheet, giving the normal image a width.
             EXPECT_GT(b->getNormalTextureSize().width, 0);
             EXPECT_TRUE(missed(b).empty()) << "an empty disabled image reports nothing";
         }},
        {"missing images and font", R"(DisplayState="true")",
         R"(<NormalFileData Type="Normal" Path="gone.png"/><DisabledFileData Path="1.png"/>
            <FontResource Type="Normal" Path="fonts/none.ttf"/>)",
         [](Button* b) {
             // Labels follow the order of the checks, the normal image first and then the font
             // file; the disabled image without a Type adds none.
             EXPECT_EQ(missed(b), (std::vector<std::string>{"gone.png missed", "fonts/none.ttf missed"}));
             EXPECT_FALSE(b->isEnabled()) << "DisplayState other than True disables";
             EXPECT_FALSE(b->isBright());
         }},
        {"nine-slice", R"(Scale9Enable="True" Scale9OriginX="1" Scale9OriginY="2" Scale9Width="3" Scale9Height="4")",
         R"(<Size X="120" Y="40"/><NormalFileData Type="Normal" Path="1.png"/>)",
         [](Button* b) {
             EXPECT_TRUE(b->isScale9Enabled());
             // Nine-slice keeps the button from ignoring its size, so the Size child applies.
             EXPECT_FALSE(b->isIgnoreSize());
             // Scale9OriginX, Scale9OriginY, Scale9Width and Scale9Height become the normal
             // renderer's cap insets.
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect(1, 2, 3, 4));
             EXPECT_EQ(b->getContentSize(), Size(120, 40));
         }},
        {"title in a system font", R"(ButtonText="Go" FontSize="20" FontName="Arial")",
         R"(<TextColor A="0" R="1" G="2" B="3"/>)",
         [](Button* b) {
             EXPECT_EQ(b->getTitleText(), "Go");
             EXPECT_EQ(b->getTitleFontName(), "Arial");
             ASSERT_NE(b->getTitleRenderer(), nullptr);
             // The TextColor's A of 0 arrives as 255.
             EXPECT_EQ(b->getTitleRenderer()->getTextColor(), ColorRGBA(1, 2, 3, 255));
             EXPECT_FLOAT_EQ(b->getTitleRenderer()->getSystemFontSize(), 20);
             // No ShadowEnabled means no shadow.
             EXPECT_FALSE(b->getTitleRenderer()->isShadowEnabled());
         }},
        {"title font file with outline and shadow",
         R"(ButtonText="Go" FontName="Arial" OutlineEnabled="True" OutlineSize="3" ShadowEnabled="True")",
         R"(<FontResource Type="Normal" Path="fonts/DejaVuSans.ttf"/><OutlineColor A="255" R="9" G="0" B="0"/>)",
         [](Button* b) {
             EXPECT_EQ(b->getTitleFontName(), "fonts/DejaVuSans.ttf") << "an existing font file wins";
             ASSERT_NE(b->getTitleRenderer(), nullptr);
             EXPECT_FLOAT_EQ(b->getTitleRenderer()->getTTFConfig().fontSize, 14) << "the converter's size";
             // OutlineSize carries through to the TTF config.
             EXPECT_EQ(b->getTitleRenderer()->getTTFConfig().outlineSize, 3);
             EXPECT_TRUE(b->getTitleRenderer()->isShadowEnabled());
             // With no offset given, the shadow is offset by (2, -2).
             EXPECT_EQ(b->getTitleRenderer()->getShadowOffset(), Size(2, -2));
             EXPECT_TRUE(missed(b).empty());
         }},
        {"no title text still makes a white title", "", "",
         [](Button* b) {
             EXPECT_EQ(b->getTitleText(), "");
             ASSERT_NE(b->getTitleRenderer(), nullptr);
             // An empty title still has a renderer, coloured white.
             EXPECT_EQ(b->getTitleRenderer()->getTextColor(), ColorRGBA(255, 255, 255, 255));
         }},
        {"nine-slice without a size", R"(Scale9Enable="True")", R"(<NormalFileData Type="Normal" Path="1.png"/>)",
         [](Button* b) { EXPECT_EQ(b->getContentSize(), Size(0, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Button* button = loadOne<Button>("Button", c.attributes, c.inner);
        ASSERT_NE(button, nullptr);
        c.check(button);
    }
    EXPECT_NE(loadOne<Button>("TextButton", ""), nullptr) << "the older class name";
}

TEST_F(WidgetReadersTest, ButtonTableKeepsConverterDefaultsApartFromTableDefaults) {
    const auto bytes = compile(scene(R"(<Node Class="Button" OutlineEnabled="True" ShadowEnabled="True">
        <TextColor A="0" R="1" G="2" B="3"/><FontResource Type="PlistSubImage" Path="f.ttf" Plist="fonts.plist"/>
        <NormalFileData Type="PlistSubImage" Path="btn.png" Plist="sheet.plist"/></Node>)"));
    // The root is a Button, so its options are read as button options.
    const auto* o = rootOptions<studio::CsbButtonOptions>(bytes);
    EXPECT_EQ(o->fontSize(), 14) << "the converter's default is stored";
    ASSERT_NE(o->textColor(), nullptr);
    // The text colour's alpha is stored as 255 although the XML has A of 0; its red of 1 is kept.
    EXPECT_EQ(o->textColor()->a(), 255);
    EXPECT_EQ(o->textColor()->r(), 1);
    ASSERT_NE(o->outlineColor(), nullptr);
    EXPECT_EQ(o->outlineColor()->a(), 255);
    // OutlineEnabled without OutlineColor or OutlineSize stores a black outline with full alpha
    // and size 1.
    EXPECT_EQ(o->outlineColor()->r(), 0);
    EXPECT_EQ(o->outlineSize(), 1);
    // Shadow offsets of (2, -2) are stored without the XML giving them.
    EXPECT_FLOAT_EQ(o->shadowOffsetX(), 2);
    EXPECT_FLOAT_EQ(o->shadowOffsetY(), -2);
    // No DisplayState attribute is stored as true.
    EXPECT_TRUE(o->displayState());
    // A PlistSubImage font is stored with resource type 1.
    EXPECT_EQ(o->fontResource()->resourceType(), 1);
    // Sheets of images are listed; a font's never is.
    const studio::CsbRoot* root = studio::GetCsbRoot(bytes.data());
    // Only the image's sheet is listed; fonts.plist is not.
    ASSERT_EQ(root->spriteSheets()->size(), 1u);
    EXPECT_EQ(root->spriteSheets()->Get(0)->str(), "sheet.plist");
}

TEST_F(WidgetReadersTest, CheckBoxesRoundTrip) {
    // All five check box images as Normal files.
    const std::string allImages = R"(<NormalBackFileData Type="Normal" Path="1.png"/>
        <PressedBackFileData Type="Normal" Path="2.png"/><NodeNormalFileData Type="Normal" Path="3.png"/>
        <DisableBackFileData Type="Normal" Path="4.png"/><NodeDisableFileData Type="Normal" Path="5.png"/>)";
    struct Case {
        std::string attributes;
        std::string inner;
        bool selected;
        bool enabled;
        std::vector<std::string> labels;
    };
    // Lower-case true leaves a box unchecked and disabled; the labels hold one " missed" for each
    // empty image path and a named label for a file that is absent.
    const Case cases[] = {
        {R"(CheckedState="True" DisplayState="True")", allImages, true, true, {}},
        {"", allImages, false, true, {}},
        {R"(CheckedState="true" DisplayState="true")", allImages, false, false, {}},
        // Empty paths are looked up too: each missing image is reported.
        {R"(CheckedState="True")", R"(<NormalBackFileData Type="Normal" Path="1.png"/>
            <NodeNormalFileData Type="PlistSubImage" Path="coin.png" Plist="allPng.plist"/>)",
         true, true, {" missed", " missed", " missed"}},
        {"", R"(<NormalBackFileData Type="Normal" Path="gone.png"/>)", false, true,
         {"gone.png missed", " missed", " missed", " missed", " missed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + c.inner);
        // Every case adds a 40 by 40 Size child.
        auto* box = loadOne<CheckBox>("CheckBox", c.attributes, c.inner + R"(<Size X="40" Y="40"/>)");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isSelected(), c.selected);
        EXPECT_EQ(box->isEnabled(), c.enabled);
        // Brightness follows the enabled state in every case.
        EXPECT_EQ(box->isBright(), c.enabled);
        EXPECT_EQ(missed(box), c.labels);
        EXPECT_EQ(box->getContentSize(), Size(40, 40));
    }
    // An unchecked box is stored as an explicit false over the table's true.
    const auto bytes = compile(scene(R"(<Node Class="CheckBox"/>)"));
    const auto* o = rootOptions<studio::CsbCheckBoxOptions>(bytes);
    // The unchecked default is written as false.
    EXPECT_FALSE(o->selectedState());
    ASSERT_NE(o->frontCrossDisabledData(), nullptr);
    // An image absent from the XML is still written, with an empty path.
    EXPECT_EQ(o->frontCrossDisabledData()->path()->str(), "");
}

TEST_F(WidgetReadersTest, ImageViewsRoundTrip) {
    struct Case {
        const char* what;
        std::string attributes;
        std::string inner;
        std::function<void(ImageView*)> check;
    };
    const Case cases[] = {
        {"file", "", R"(<FileData Type="Normal" Path="1.png"/><Size X="50" Y="50"/>)",
         [](ImageView* v) {
             EXPECT_EQ(v->getTextureFile(), "1.png");
             // A Normal file loads as a local texture at its 50 by 50 size.
             EXPECT_EQ(v->getResourceType(), tessel::ui::TextureResType::LOCAL);
             EXPECT_EQ(v->getRendererSize(), Size(50, 50));
             EXPECT_TRUE(missed(v).empty());
         }},
        {"frame", "", R"(<FileData Type="PlistSubImage" Path="blank.png" Plist="allPng.plist"/>)",
         [](ImageView* v) {
             EXPECT_EQ(v->getTextureFile(), "blank.png");
             // A PlistSubImage loads as a frame of the sheet.
             EXPECT_EQ(v->getResourceType(), tessel::ui::TextureResType::PLIST);
             EXPECT_TRUE(missed(v).empty());
         }},
        {"nine-slice", R"(Scale9Enable="True" Scale9OriginX="5" Scale9Width="10")",
         R"(<Size X="120" Y="40"/><FileData Type="Normal" Path="1.png"/>)",
         [](ImageView* v) {
             EXPECT_TRUE(v->isScale9Enabled());
             EXPECT_FALSE(v->isIgnoreSize());
             EXPECT_EQ(v->getContentSize(), Size(120, 40));
             // Only the x origin and width are given; the missing y and height read as 0.
             EXPECT_EQ(v->getCapInsets(), Rect(5, 0, 10, 0));
         }},
        {"no nine-slice keeps the common size", "", R"(<Size X="70" Y="20"/><FileData Type="Normal" Path="1.png"/>)",
         [](ImageView* v) {
             EXPECT_FALSE(v->isScale9Enabled());
             // Without nine-slice the Size child is kept as the content size.
             EXPECT_EQ(v->getContentSize(), Size(70, 20));
         }},
        {"no image", "", "", [](ImageView* v) { EXPECT_EQ(missed(v), std::vector<std::string>{" missed"}); }},
        {"frame not cached, sheet and texture exist", "",
         R"(<FileData Type="PlistSubImage" Path="no_such_frame.png" Plist="allPng.plist"/>)",
         [](ImageView* v) {
             // A frame name not found in a loaded sheet leaves no file name and a label with an
             // empty path, not the frame's name.
             EXPECT_EQ(v->getTextureFile(), "");
             EXPECT_EQ(missed(v), std::vector<std::string>{" missed"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageView* view = loadOne<ImageView>("ImageView", c.attributes, c.inner);
        ASSERT_NE(view, nullptr);
        c.check(view);
    }
}

TEST_F(WidgetReadersTest, ResourceTypesOtherThanFileAndFrameLoadNothing) {
    // The converter only writes 0 and 1; a table from elsewhere may say 2.
    flatbuffers::FlatBufferBuilder b;
    auto name = b.CreateString("v");
    auto custom = b.CreateString("");
    const studio::CsbVec2 zero(0, 0), one(1, 1);
    const studio::CsbColor white(255, 255, 255, 255);
    const studio::CsbSize size(10, 10);
    // Common options with name v and a 10 by 10 size.
    auto common = studio::CreateCsbCommonOptions(b, name, 0, &zero, 0, true, 255, 0, &zero, &one, &zero, &white, &size,
                                                 false, false, false, false, 0, custom);
    // A resource with path 1.png, an empty plist and type 2.
    auto resource = studio::CreateCsbResource(b, b.CreateString("1.png"), b.CreateString(""), 2);
    b.Finish(studio::CreateCsbImageViewOptions(b, common, resource));
    auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject("ImageViewReader"));
    ASSERT_NE(reader, nullptr);
    auto* view = dynamic_cast<ImageView*>(reader->createNodeFromOptions(
        reinterpret_cast<const flatbuffers::Table*>(flatbuffers::GetRoot<studio::CsbImageViewOptions>(b.GetBufferPointer()))));
    ASSERT_NE(view, nullptr);
    // Type 2 loads nothing: the file name stays empty and a label with an empty path is added.
    EXPECT_EQ(view->getTextureFile(), "");
    EXPECT_EQ(missed(view), std::vector<std::string>{" missed"});
    // The common options are still applied.
    EXPECT_EQ(view->getName(), "v");
}

TEST_F(WidgetReadersTest, SceneWithEveryWidgetKindLoadsBack) {
    // One child of each reader's class under a Layout root, with an item in the list and a page in
    // the page view.
    Node* root = load(scene(R"(<Node Class="Layout" Name="screen"><Size X="768" Y="1024"/><Children>
        <Node Class="Widget" Name="widget"/>
        <Node Class="Button" Name="button"><NormalFileData Type="Normal" Path="1.png"/></Node>
        <Node Class="CheckBox" Name="check"/>
        <Node Class="ImageView" Name="image"><FileData Type="Normal" Path="2.png"/></Node>
        <Node Class="ScrollView" Name="scroll"/>
        <Node Class="ListView" Name="list"><Children><Node Class="Button" Name="item"/></Children></Node>
        <Node Class="PageView" Name="pages"><Children><Node Class="Layout" Name="page"/></Children></Node>
        </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<Layout*>(root), nullptr);
    EXPECT_NE(dynamic_cast<ui::Widget*>(root->getChildByName("widget")), nullptr);
    EXPECT_NE(dynamic_cast<Button*>(root->getChildByName("button")), nullptr);
    EXPECT_NE(dynamic_cast<CheckBox*>(root->getChildByName("check")), nullptr);
    EXPECT_NE(dynamic_cast<ImageView*>(root->getChildByName("image")), nullptr);
    EXPECT_NE(dynamic_cast<ScrollView*>(root->getChildByName("scroll")), nullptr);
    auto* list = dynamic_cast<ListView*>(root->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    // The button inside the list is taken as an item.
    EXPECT_EQ(list->getItems().size(), 1u);
    auto* pages = dynamic_cast<PageView*>(root->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    // The layout inside the page view is taken as a page.
    EXPECT_EQ(pages->getPages().size(), 1u);
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

// What a loaded widget screen draws: the root panel's solid background, an
// image view, a button and a nine-slice panel background, each where the
// file puts it.
TEST_F(WidgetReadersTest, LoadedWidgetsDrawWhereTheFilePutsThem) {
    // Builds the pixels of a 16 by 16 RGBA image filled with one opaque colour.
    auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
        return pixels;
    };
    // Three solid images are written to the scratch directory, each named for its colour.
    ASSERT_TRUE(testing::writePng(_scratch.path("green.png"), 16, 16, 4, solid(0, 255, 0)));
    ASSERT_TRUE(testing::writePng(_scratch.path("blue.png"), 16, 16, 4, solid(0, 0, 255)));
    ASSERT_TRUE(testing::writePng(_scratch.path("yellow.png"), 16, 16, 4, solid(255, 255, 0)));
    // A 64 by 48 root with a solid (200, 0, 0) background holds an image view, a button and a
    // nine-slice panel, each placed by Position and sized by Size.
    Node* root = load(scene(R"(<Node Class="Layout" Name="root" ComboBoxIndex="1">
        <Size X="64" Y="48"/><SingleColor R="200" G="0" B="0"/><Children>
        <Node Class="ImageView" Name="image"><Position X="40" Y="8"/><Size X="16" Y="16"/>
          <FileData Type="Normal" Path="green.png"/></Node>
        <Node Class="Button" Name="button"><Position X="4" Y="24"/><Size X="16" Y="16"/>
          <NormalFileData Type="Normal" Path="blue.png"/></Node>
        <Node Class="Layout" Name="panel" Scale9Enable="True" Scale9OriginX="4" Scale9OriginY="4" Scale9Width="8"
              Scale9Height="8"><Position X="22" Y="2"/><Size X="14" Y="20"/>
          <FileData Type="Normal" Path="yellow.png"/></Node>
        </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    Scene* screen = Scene::create();
    screen->addChild(root);
    // The root is put in a scene and run so that it is drawn.
    director()->runWithScene(screen);
    // Two frames are stepped before the frame is saved and read.
    stepFrame();
    stepFrame();
    // Saves the drawn frame as a PNG for inspection.
    testing::saveFramePng("widget_readers_screen.png", kWidth, kHeight, 8);
    using Rgba = std::array<uint8_t, 4>;
    // Each probe lies inside its node's rectangle from Position to Position plus Size, which holds
    // with the (0, 0) anchor loaded widgets get: the image view spans 40 to 56 by 8 to 24, so (48,
    // 16) is inside.
    EXPECT_EQ(readPixel(2, 46), (Rgba{200, 0, 0, 255})) << "root background";
    EXPECT_EQ(readPixel(48, 16), (Rgba{0, 255, 0, 255})) << "image view";
    // The button spans 4 to 20 by 24 to 40, which holds (12, 32).
    EXPECT_EQ(readPixel(12, 32), (Rgba{0, 0, 255, 255})) << "button";
    // The panel spans 22 to 36 by 2 to 22; its yellow image, stretched by nine-slice, still covers
    // (29, 12).
    EXPECT_EQ(readPixel(29, 12), (Rgba{255, 255, 0, 255})) << "nine-slice panel background";
    // The panel's top edge is at y 22, so y 23 shows the root background again.
    EXPECT_EQ(readPixel(29, 23), (Rgba{200, 0, 0, 255})) << "above the panel";
}

}  // namespace
}  // namespace tessel
