// The older JSON widget objects, applied by each widget reader to a new
// widget of its class: defaults by key and by widget class, the resource
// paths behind the widget file's directory, and what is left untouched.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <rapidjson/document.h>

#include "scene_file_test.h"
#include "tessel/content/label.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/object_factory.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/widget_reader_protocol.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/layout_parameter.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"

namespace tessel {
namespace {

using ui::Layout;
using ui::ListView;
using ui::ScrollView;

// Fixture that makes a widget and a widget reader by class name through ObjectFactory and lets the
// reader apply one older-form JSON object to the new widget, with no widget file around it.
class WidgetJsonFormsTest : public test::SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        // Clears the widget file directory so resource paths are used as given unless a test sets
        // one, as the leaf widget test does with "ui/".
        studio::GUIReader::getInstance()->setFilePath("");
    }
    // A new widget of `widgetClass` with `json` applied by `readerName`.
    template <typename T>
    T* apply(const std::string& widgetClass, const std::string& readerName, const std::string& json) {
        // One document member is parsed again on every call; a parse error is reported together
        // with the offending text.
        _document.Parse(json.c_str());
        EXPECT_FALSE(_document.HasParseError()) << json;
        // Either cast gives null when the factory makes no object of that name or one of another
        // type; both are reported before use.
        auto* widget = dynamic_cast<T*>(ObjectFactory::getInstance()->createObject(widgetClass));
        auto* reader = dynamic_cast<studio::WidgetReaderProtocol*>(ObjectFactory::getInstance()->createObject(readerName));
        EXPECT_NE(widget, nullptr) << widgetClass;
        EXPECT_NE(reader, nullptr) << readerName;
        // Returning null lets each caller's ASSERT_NE stop the case without applying anything.
        if (!widget || !reader) return nullptr;
        reader->applyJsonProperties(widget, _document);
        return widget;
    }
    rapidjson::Document _document;
};

TEST_F(WidgetJsonFormsTest, CommonProperties) {
    struct Case {
        const char* json;
        std::function<void(ui::Widget*)> check;
    };
    // Each case pairs a JSON object with its checks; the adaptScreen case expects the window size
    // to replace the given width and height of 1.
    const Case cases[] = {
        {R"({})",
         [](ui::Widget* w) {
             // An object without a name still sets the name to "default".
             EXPECT_EQ(w->getName(), "default");
             EXPECT_EQ(w->getAnchorPoint(), Layout::create()->getAnchorPoint()) << "no anchor member leaves the anchor";
             EXPECT_TRUE(w->isVisible()) << "no visible member leaves the widget visible";
             EXPECT_EQ(w->getColor(), ColorRGB(255, 255, 255));
             // No layoutParameter member leaves the widget with none.
             EXPECT_EQ(w->getLayoutParameter(), nullptr);
         }},
        {R"({"name": "w", "tag": 3, "actiontag": 9, "touchAble": true, "x": 4, "y": 5, "scaleX": 2,
             "rotation": 30, "visible": false, "ZOrder": 6, "width": 40, "height": 20, "opacity": 511,
             "colorR": 1, "colorG": 2, "colorB": 3, "anchorPointY": 0.75, "flipX": true})",
         [](ui::Widget* w) {
             EXPECT_EQ(w->getName(), "w");
             EXPECT_EQ(w->getTag(), 3);
             EXPECT_EQ(w->getActionTag(), 9);
             EXPECT_TRUE(w->isTouchEnabled());
             EXPECT_EQ(w->getPosition(), Vec2(4, 5));
             EXPECT_FLOAT_EQ(w->getScaleX(), 2);
             // Only scaleX is given, so the y scale stays at 1.
             EXPECT_FLOAT_EQ(w->getScaleY(), 1);
             EXPECT_FLOAT_EQ(w->getRotation(), 30);
             EXPECT_FALSE(w->isVisible());
             EXPECT_EQ(w->getLocalZOrder(), 6);
             EXPECT_EQ(w->getContentSize(), Size(40, 20));
             EXPECT_EQ(w->getOpacity(), 255) << "opacity keeps its low byte";
             EXPECT_EQ(w->getColor(), ColorRGB(1, 2, 3));
             EXPECT_EQ(w->getAnchorPoint(), Vec2(Layout::create()->getAnchorPoint().x, 0.75f)) << "only y was given";
             EXPECT_TRUE(w->isFlippedX());
         }},
        {R"({"adaptScreen": true, "width": 1, "height": 1})",
         [](ui::Widget* w) { EXPECT_EQ(w->getContentSize(), Director::getInstance()->getWinSize()); }},
        {R"({"layoutParameter": {"type": 2, "relativeName": "me", "relativeToName": "you", "align": 3,
             "marginLeft": 1, "marginTop": 2, "marginRight": 3, "marginDown": 4}})",
         [](ui::Widget* w) {
             // Type 2 makes a RelativeLayoutParameter carrying both names, the alignment and the
             // four margins.
             auto* p = dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter());
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->getRelativeName(), "me");
             EXPECT_EQ(p->getRelativeToName(), "you");
             EXPECT_EQ(static_cast<int>(p->getAlign()), 3);
             // marginLeft, marginTop, marginRight and marginDown fill Margin in that order, so the
             // expected value is Margin(1, 2, 3, 4).
             EXPECT_EQ(p->getMargin(), ui::Margin(1, 2, 3, 4));
         }},
        {R"({"layoutParameter": {"type": 1, "gravity": 2, "marginLeft": 7}})",
         [](ui::Widget* w) {
             // Type 1 makes a LinearLayoutParameter; of the margins only the left one is given,
             // here 7.
             auto* p = dynamic_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter());
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(static_cast<int>(p->getGravity()), 2);
             EXPECT_FLOAT_EQ(p->getMargin().left, 7);
         }},
        {R"({"layoutParameter": {"type": 0, "marginLeft": 7}})",
         [](ui::Widget* w) { EXPECT_EQ(w->getLayoutParameter(), nullptr) << "type 0 sets no parameter"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A panel takes its size as given and has the colour step the plain
        // widget reader leaves out.
        ui::Widget* widget = apply<ui::Widget>("Layout", "LayoutReader", c.json);
        ASSERT_NE(widget, nullptr);
        c.check(widget);
    }
}

TEST_F(WidgetJsonFormsTest, PanelsTakeTheirClassDefaults) {
    struct Case {
        const char* widgetClass;
        const char* reader;
        ColorRGB background;
        ColorRGB end;
    };
    // Background and end colours each class applies when the JSON has no colour keys; only
    // PageView has an end colour that differs from its background.
    const Case cases[] = {
        {"Layout", "LayoutReader", ColorRGB(150, 200, 255), ColorRGB(150, 200, 255)},
        {"ScrollView", "ScrollViewReader", ColorRGB(255, 150, 100), ColorRGB(255, 150, 100)},
        {"ListView", "ListViewReader", ColorRGB(150, 150, 255), ColorRGB(150, 150, 255)},
        {"PageView", "PageViewReader", ColorRGB(150, 150, 100), ColorRGB(255, 150, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widgetClass);
        // Only a size is given, so every colour, the colour type, its opacity and its vector come
        // from the class defaults.
        Layout* panel = apply<Layout>(c.widgetClass, c.reader, R"({"width": 100, "height": 50})");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getBackGroundColor(), c.background);
        EXPECT_EQ(panel->getBackGroundEndColor(), c.end);
        // Start colour, colour type, colour opacity and vector are the same for all four classes;
        // only the two colours above vary.
        EXPECT_EQ(panel->getBackGroundStartColor(), ColorRGB(255, 255, 255));
        EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
        EXPECT_EQ(panel->getBackGroundColorOpacity(), 100);
        EXPECT_EQ(panel->getBackGroundColorVector(), Vec2(0, -0.5f));
        // The size is still applied on top of the defaults.
        EXPECT_EQ(panel->getContentSize(), Size(100, 50));
    }
}

TEST_F(WidgetJsonFormsTest, PanelImageColoursAndLayoutType) {
    // One panel with a nine-slice background image, a vertical layout type, tint keys, clipping,
    // and a background colour given only by its red channel with colorType 0.
    Layout* panel = apply<Layout>("Layout", "LayoutReader",
                                  R"({"backGroundImageData": {"path": "1.png", "resourceType": 0},
                                      "backGroundScale9Enable": true, "capInsetsX": 2, "layoutType": 1,
                                      "colorR": 10, "colorG": 20, "colorB": 30, "opacity": 40, "clipAble": true,
                                      "bgColorR": 0, "colorType": 0})");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackGroundImageFile(), "1.png");
    // With nine-slice on, a lone capInsetsX gives Rect(2, 0, 1, 1): the missing y reads as 0 and
    // the missing width and height as 1.
    EXPECT_EQ(panel->getBackGroundImageCapInsets(), Rect(2, 0, 1, 1));
    // layoutType 1 gives Layout::Type::VERTICAL.
    EXPECT_EQ(panel->getLayoutType(), Layout::Type::VERTICAL);
    // colorR, colorG, colorB and opacity tint the background image.
    EXPECT_EQ(panel->getBackGroundImageColor(), ColorRGB(10, 20, 30));
    EXPECT_EQ(panel->getBackGroundImageOpacity(), 40);
    EXPECT_EQ(panel->getColor(), ColorRGB(10, 20, 30)) << "the same keys colour the panel itself";
    EXPECT_EQ(panel->getOpacity(), 40);
    EXPECT_TRUE(panel->isClippingEnabled());
    // colorType 0 turns the background colour off even though bgColorR is present.
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    // bgColorR replaces only the red of Layout's default (150, 200, 255) seen in the defaults
    // test, so the colour becomes (0, 200, 255).
    EXPECT_EQ(panel->getBackGroundColor(), ColorRGB(0, 200, 255));

    // Without nine-slice the cap insets are not read.
    Layout* plain = apply<Layout>("Layout", "LayoutReader", R"({"capInsetsX": 2})");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBackGroundImageCapInsets(), Rect());
}

TEST_F(WidgetJsonFormsTest, ScrollAndListViews) {
    auto* scroll = apply<ScrollView>("ScrollView", "ScrollViewReader", R"({"width": 50, "height": 50})");
    ASSERT_NE(scroll, nullptr);
    // With no inner size keys the inner container is 200 by 200, larger than the 50 by 50 view.
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(200, 200));
    // No direction key gives VERTICAL for a scroll view, while the list view below defaults to
    // HORIZONTAL.
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_FALSE(scroll->isBounceEnabled());
    scroll = apply<ScrollView>("ScrollView", "ScrollViewReader",
                               R"({"innerWidth": 300, "innerHeight": 400, "direction": 2.7, "bounceEnable": true})");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(300, 400));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(scroll->isBounceEnabled());

    auto* list = apply<ListView>("ListView", "ListViewReader", R"({})");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::HORIZONTAL);
    // An empty object gives gravity TOP for a list.
    EXPECT_EQ(list->getGravity(), ListView::Gravity::TOP);
    // direction 1 gives VERTICAL and gravity 2 gives CENTER_HORIZONTAL; itemMargin keeps its
    // fraction here, whereas the compiled XML table stores 12.5 as 12.
    list = apply<ListView>("ListView", "ListViewReader", R"({"direction": 1, "gravity": 2, "itemMargin": 7.5})");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
    EXPECT_FLOAT_EQ(list->getItemMargin(), 7.5f);
}

TEST_F(WidgetJsonFormsTest, LeafWidgetsAndTheirImages) {
    // Plain file names sit behind the widget file's directory; frame names
    // stand as they are.
    _scratch.write("ui/face.png", tessel::testing::ScratchDir::read(sourceDir() + "/res/1.png"));
    // face.png was just written under ui/ as a copy of 1.png, and this directory lets the plain
    // name face.png resolve there.
    studio::GUIReader::getInstance()->setFilePath("ui/");
    // Loads the sheet into the frame cache so that resourceType 1 paths can be looked up as
    // frames.
    SpriteFrameCache::getInstance()->addFramesFromPlist("allPng.plist");

    auto* button = apply<ui::Button>("Button", "ButtonReader",
                                     R"({"normalData": {"path": "face.png"},
                                         "pressedData": {"path": "btn_home_p.png", "resourceType": 1},
                                         "scale9Enable": true, "capInsetsWidth": 4, "scale9Width": 90,
                                         "width": 30, "height": 20})");
    ASSERT_NE(button, nullptr);
    // The normal image is face.png from ui/, the 50 by 50 copy of 1.png.
    EXPECT_EQ(button->getNormalTextureSize(), Size(50, 50));
    EXPECT_TRUE(button->isScale9Enabled());
    // With nine-slice on, a lone capInsetsWidth gives Rect(0, 0, 4, 0): here the missing keys read
    // as 0, unlike the panel's 1 for width and height.
    EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(0, 0, 4, 0));
    EXPECT_EQ(button->getContentSize(), Size(30, 20)) << "one nine-slice size key alone is not used";
    EXPECT_EQ(button->getTitleText(), "") << "no text member, no text";
    ASSERT_NE(button->getTitleRenderer(), nullptr);
    // Without fontSize the title's system font size is 14.
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 14);
    auto* titled = apply<ui::Button>("Button", "ButtonReader",
                                     R"({"text": "Play", "textColorG": 7, "fontSize": 30, "fontName": "Serif"})");
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->getTitleText(), "Play");
    EXPECT_EQ(titled->getTitleFontName(), "Serif");
    ASSERT_NE(titled->getTitleRenderer(), nullptr);
    // Only the green channel is given; red and blue stay at 255 and alpha is 255.
    EXPECT_EQ(titled->getTitleRenderer()->getTextColor(), ColorRGBA(255, 7, 255, 255));
    EXPECT_FLOAT_EQ(titled->getTitleRenderer()->getSystemFontSize(), 30);

    auto* image = apply<ui::ImageView>("ImageView", "ImageViewReader",
                                       R"({"fileNameData": {"path": "face.png"}, "scale9Enable": true})");
    ASSERT_NE(image, nullptr);
    // The image view reports the file with the directory in front, ui/face.png.
    EXPECT_EQ(image->getTextureFile(), "ui/face.png");
    // Nine-slice on with no width or height gives an 80 by 80 content size and insets Rect(0, 0,
    // 1, 1).
    EXPECT_EQ(image->getContentSize(), Size(80, 80));
    EXPECT_EQ(image->getCapInsets(), Rect(0, 0, 1, 1));

    // An empty path loads no texture and leaves the file name empty.
    auto* empty = apply<ui::ImageView>("ImageView", "ImageViewReader", R"({"fileNameData": {"path": ""}})");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTextureFile(), "");
    EXPECT_TRUE(studio::getMissingResourceTexts(empty).empty()) << "the older forms report nothing";

    auto* box = apply<ui::CheckBox>("CheckBox", "CheckBoxReader",
                                    R"({"backGroundBoxData": {"path": "face.png"},
                                        "frontCrossData": {"path": "coin.png", "resourceType": 1},
                                        "backGroundBoxSelectedData": {"path": "face.png", "resourceType": 5}})");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isSelected()) << "the older forms carry no checked state";
    // The background box loads face.png through the ui/ directory.
    EXPECT_NE(box->getRendererBackground()->getTexture(), nullptr);
    // A fresh CheckBox gives the texture an untouched selected background has.
    EXPECT_EQ(box->getRendererBackgroundSelected()->getTexture(),
              ui::CheckBox::create()->getRendererBackgroundSelected()->getTexture())
        << "type 5 loads nothing";
}

}  // namespace
}  // namespace tessel
