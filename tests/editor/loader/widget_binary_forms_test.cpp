// The older binary tree nodes, applied by each widget reader to a new widget
// of its class: every value is text ("1" is the only true), keys come in
// file order, and the shared readers keep some values between reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binary_json_writer.h"
#include "scene_file_test.h"
#include "tessel/content/label.h"
#include "tessel/core/director.h"
#include "tessel/core/object_factory.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/loader/widget_reader_protocol.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/layout_parameter.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/scroll_view.h"

namespace tessel {
namespace {

using ui::Layout;
using ui::ScrollView;

class WidgetBinaryFormsTest : public test::SceneFileTest {
protected:
    // The GUIReader path is cleared so resource paths are not prefixed. The one test that sets
    // "dir/" relies on this being reset before the next test.
    void SetUp() override {
        SceneFileTest::SetUp();
        studio::GUIReader::getInstance()->setFilePath("");
    }
    // Every reader gets a zero size and adaptScreen false. The Layout/WidgetReader pair comes
    // last, to clear the size kept by the common reader too.
    void TearDown() override {
        // The shared readers keep the older form's pending size and
        // adapt-screen flag; leave them as a fresh process has them.
        const std::pair<const char*, const char*> readers[] = {
            {"Layout", "LayoutReader"},     {"ScrollView", "ScrollViewReader"}, {"ListView", "ListViewReader"},
            {"PageView", "PageViewReader"}, {"Button", "ButtonReader"},         {"CheckBox", "CheckBoxReader"},
            {"ImageView", "ImageViewReader"}, {"Layout", "WidgetReader"}};
        for (const auto& r : readers) {
            apply<ui::Widget>(r.first, r.second,
                              R"({"adaptScreen": false, "width": 0, "height": 0, "sizePercentX": 0,
                                  "sizePercentY": 0, "positionPercentX": 0, "positionPercentY": 0})");
        }
        SceneFileTest::TearDown();
    }
    // A new widget of `widgetClass` with the binary image of `json` applied
    // by `readerName`.
    template <typename T>
    T* apply(const std::string& widgetClass, const std::string& readerName, const std::string& json) {
        // The image and document live in members, and each call replaces the previous pair.
        _image = test::binaryJsonImage(json);
        _document = std::make_unique<studio::BinaryJsonDocument>();
        EXPECT_TRUE(_document->parse(_image.data(), _image.size())) << json;
        studio::BinaryJsonNode root = _document->getRoot();
        // The widget and the reader are both made by class name through the ObjectFactory. A wrong
        // type yields null from dynamic_cast, which the expectations below report by name.
        auto* widget = dynamic_cast<T*>(ObjectFactory::getInstance()->createObject(widgetClass));
        auto* reader = dynamic_cast<studio::WidgetReaderProtocol*>(ObjectFactory::getInstance()->createObject(readerName));
        EXPECT_NE(widget, nullptr) << widgetClass;
        EXPECT_NE(reader, nullptr) << readerName;
        // Null is returned after reporting, so the caller's ASSERT_NE stops the test.
        if (!widget || !reader) return nullptr;
        reader->applyBinaryProperties(widget, _document.get(), &root);
        return widget;
    }

    std::vector<uint8_t> _image;
    std::unique_ptr<studio::BinaryJsonDocument> _document;
};

// "visible" is the text "true", not "1", so it reads false. "tag" "12abc" reads as 12. An empty
// name leaves "default".
TEST_F(WidgetBinaryFormsTest, CommonKeys) {
    auto* w = apply<ui::Widget>("Layout", "WidgetReader",
                                R"({"name": "", "visible": "true", "tag": "12abc", "x": 3, "y": 4, "width": 40,
                                    "height": 30, "scaleX": 2, "touchAble": true, "ZOrder": 5,
                                    "opacity": 10, "colorR": 1, "anchorPointX": 1, "flipX": true,
                                    "layoutParameter": {"type": 2, "relativeName": "me", "align": 4,
                                                        "marginLeft": 1, "marginDown": 2}})");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getName(), "default");
    EXPECT_FALSE(w->isVisible()) << "only the text 1 is true";
    EXPECT_EQ(w->getTag(), 12);
    EXPECT_EQ(w->getPosition(), Vec2(3, 4));
    EXPECT_EQ(w->getContentSize(), Size(40, 30));
    EXPECT_FLOAT_EQ(w->getScaleX(), 2);
    EXPECT_TRUE(w->isTouchEnabled());
    EXPECT_EQ(w->getLocalZOrder(), 5);
    // The colour keys belong to the subclass readers' passes.
    EXPECT_EQ(w->getOpacity(), 255);
    EXPECT_EQ(w->getColor(), ColorRGB(255, 255, 255));
    EXPECT_FALSE(w->isFlippedX());
    // Layout parameter type 2 makes a relative parameter.
    auto* relative = dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter());
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getRelativeName(), "me");
    EXPECT_EQ(static_cast<int>(relative->getAlign()), 4);
    // The margin reads as (left, top, right, bottom): marginLeft 1 and marginDown 2 give Margin(1,
    // 0, 0, 2).
    EXPECT_EQ(relative->getMargin(), ui::Margin(1, 0, 0, 2));

    auto* linear = apply<ui::Widget>("Layout", "WidgetReader",
                                     R"({"layoutParameter": {"type": 1, "gravity": 3, "marginTop": 6}})");
    ASSERT_NE(linear, nullptr);
    auto* parameter = dynamic_cast<ui::LinearLayoutParameter*>(linear->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(static_cast<int>(parameter->getGravity()), 3);
    EXPECT_FLOAT_EQ(parameter->getMargin().top, 6);
    // Type 3 leaves the widget with no layout parameter.
    auto* none = apply<ui::Widget>("Layout", "WidgetReader", R"({"layoutParameter": {"type": 3}})");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getLayoutParameter(), nullptr);
}

TEST_F(WidgetBinaryFormsTest, PendingSizeCarriesOverToTheNextWidgetOfTheSameReader) {
    // Applying this size leaves 40x30 pending in the WidgetReader.
    auto* first = apply<ui::Widget>("Layout", "WidgetReader", R"({"width": 40, "height": 30})");
    auto* second = apply<ui::Widget>("Layout", "WidgetReader", R"({"name": "second"})");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The second widget has no size keys, yet it gets the 40x30 left by the first.
    EXPECT_EQ(second->getContentSize(), Size(40, 30));
}

TEST_F(WidgetBinaryFormsTest, Panels) {
    auto* panel = apply<Layout>("Layout", "LayoutReader",
                                R"({"width": 100, "height": 50, "clipAble": true, "colorType": 2,
                                    "bgStartColorR": 9, "bgEndColorG": 8, "vectorX": 1, "bgColorOpacity": 70,
                                    "backGroundImageData": {"path": "1.png", "plistFile": "", "resourceType": 0},
                                    "backGroundScale9Enable": true, "capInsetsWidth": 4, "layoutType": 2,
                                    "colorR": 10, "colorG": 20, "colorB": 30, "opacity": 40})");
    // The panel has scale9 enabled and colorType 2, with one start channel, one end channel and
    // one vector component set. The colour and opacity keys apply both to the background image and
    // to the panel itself.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getContentSize(), Size(100, 50));
    EXPECT_TRUE(panel->isClippingEnabled());
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(panel->getBackGroundColor(), ColorRGB(0, 0, 0)) << "no background colour keys: black";
    // Channels not given read 0: bgStartColorR 9 gives (9,0,0), bgEndColorG 8 gives (0,8,0), and
    // vectorX 1 gives (1,0).
    EXPECT_EQ(panel->getBackGroundStartColor(), ColorRGB(9, 0, 0));
    EXPECT_EQ(panel->getBackGroundEndColor(), ColorRGB(0, 8, 0));
    EXPECT_EQ(panel->getBackGroundColorVector(), Vec2(1, 0));
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 70);
    EXPECT_EQ(panel->getBackGroundImageFile(), "1.png");
    // capInsetsWidth 4, with backGroundScale9Enable true, gives Rect(0, 0, 4, 0).
    EXPECT_EQ(panel->getBackGroundImageCapInsets(), Rect(0, 0, 4, 0));
    EXPECT_EQ(panel->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(panel->getBackGroundImageColor(), ColorRGB(10, 20, 30));
    EXPECT_EQ(panel->getBackGroundImageOpacity(), 40);
    EXPECT_EQ(panel->getColor(), ColorRGB(10, 20, 30));
    EXPECT_EQ(panel->getOpacity(), 40);

    // Cap insets count only for a nine-slice background.
    auto* plain = apply<Layout>("Layout", "LayoutReader", R"({"capInsetsX": 2, "capInsetsWidth": 4})");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBackGroundImageCapInsets(), Rect());

    // "adaptScreen" stays set in the shared reader for later panels.
    auto* adapted = apply<Layout>("Layout", "LayoutReader", R"({"adaptScreen": true})");
    // Even with width and height 5, this panel takes the window size, because adaptScreen stayed
    // set.
    auto* later = apply<Layout>("Layout", "LayoutReader", R"({"width": 5, "height": 5})");
    ASSERT_NE(adapted, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(adapted->getContentSize(), Director::getInstance()->getWinSize());
    EXPECT_EQ(later->getContentSize(), Director::getInstance()->getWinSize());
}

TEST_F(WidgetBinaryFormsTest, ResourcePathsOfTwoCharactersOrFewerAreEmpty) {
    // Type 0 paths get this prefix, and type 1 paths are kept as written.
    studio::GUIReader::getInstance()->setFilePath("dir/");
    auto* shortPath = apply<Layout>("Layout", "LayoutReader",
                                    R"({"backGroundImageData": {"path": "ab", "plistFile": "", "resourceType": 1}})");
    auto* framePath = apply<Layout>("Layout", "LayoutReader",
                                    R"({"backGroundImageData": {"path": "abc", "plistFile": "", "resourceType": 1}})");
    auto* filePath = apply<Layout>("Layout", "LayoutReader",
                                   R"({"backGroundImageData": {"path": "abc", "plistFile": "", "resourceType": 0}})");
    auto* otherType = apply<Layout>("Layout", "LayoutReader",
                                    R"({"backGroundImageData": {"path": "abc", "plistFile": "", "resourceType": 3}})");
    // A two-character path is empty whatever its type. Type 3 gives an empty path even for "abc".
    ASSERT_TRUE(shortPath && framePath && filePath && otherType);
    EXPECT_EQ(shortPath->getBackGroundImageFile(), "");
    EXPECT_EQ(framePath->getBackGroundImageFile(), "abc");
    EXPECT_EQ(filePath->getBackGroundImageFile(), "dir/abc");
    EXPECT_EQ(otherType->getBackGroundImageFile(), "");
}

TEST_F(WidgetBinaryFormsTest, ScrollAndListViews) {
    auto* scroll = apply<ScrollView>("ScrollView", "ScrollViewReader", R"({"width": 100, "height": 80})");
    ASSERT_NE(scroll, nullptr);
    // With no inner size given, the inner container takes the view's 100x80.
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(100, 80)) << "no inner size: raised to the view's";
    scroll = apply<ScrollView>("ScrollView", "ScrollViewReader",
                               R"({"width": 100, "height": 80, "innerWidth": 100, "innerHeight": 300,
                                   "direction": 2, "bounceEnable": true})");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(100, 300));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(scroll->isBounceEnabled());

    auto* list = apply<ui::ListView>("ListView", "ListViewReader",
                                     R"({"width": 100, "height": 80, "direction": 1, "gravity": 5,
                                         "itemMargin": 2.5})");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getGravity(), ui::ListView::Gravity::CENTER_VERTICAL);
    EXPECT_FLOAT_EQ(list->getItemMargin(), 2.5f);
}

TEST_F(WidgetBinaryFormsTest, LeafWidgets) {
    auto* button = apply<ui::Button>("Button", "ButtonReader",
                                     R"({"scale9Enable": true, "capInsetsX": 1, "capInsetsWidth": 2,
                                         "scale9Width": 90, "scale9Height": 20,
                                         "normalData": {"path": "1.png", "plistFile": "", "resourceType": 0}})");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getNormalTextureSize(), Size(50, 50));
    // The scale9 width and height set the content size to 90x20, apart from the 50x50 normal
    // texture.
    EXPECT_EQ(button->getContentSize(), Size(90, 20));
    // capInsetsX 1 and capInsetsWidth 2 give Rect(1, 0, 2, 0).
    EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(1, 0, 2, 0));
    ASSERT_NE(button->getTitleRenderer(), nullptr) << "the title colour is set in every case";
    EXPECT_EQ(button->getTitleRenderer()->getTextColor(), ColorRGBA(255, 255, 255, 255));
    auto* titled = apply<ui::Button>("Button", "ButtonReader",
                                     R"({"text": "Go", "textColorR": 5, "fontSize": 22.5, "fontName": "Serif"})");
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->getTitleText(), "Go");
    EXPECT_EQ(titled->getTitleFontName(), "Serif");
    // Only textColorR is given, so the other channels stay 255: (5, 255, 255, 255).
    EXPECT_EQ(titled->getTitleRenderer()->getTextColor(), ColorRGBA(5, 255, 255, 255));

    // Nine-slice sizes act at once; the common width and height win at the end.
    auto* image = apply<ui::ImageView>("ImageView", "ImageViewReader",
                                       R"({"fileNameData": {"path": "2.png", "plistFile": "", "resourceType": 0},
                                           "scale9Enable": true, "scale9Width": 90, "width": 60, "height": 30,
                                           "capInsetsHeight": 3})");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getTextureFile(), "2.png");
    // scale9Width 90 is applied first, then the common width 60 and height 30 replace it.
    EXPECT_EQ(image->getContentSize(), Size(60, 30));
    // capInsetsHeight 3 alone gives Rect(0, 0, 0, 3).
    EXPECT_EQ(image->getCapInsets(), Rect(0, 0, 0, 3));

    auto* box = apply<ui::CheckBox>("CheckBox", "CheckBoxReader",
                                    R"({"name": "box", "opacity": 100,
                                        "backGroundBoxData": {"path": "3.png", "plistFile": "", "resourceType": 0}})");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "box");
    EXPECT_EQ(box->getOpacity(), 100);
    // No selected key is given, so the box stays unselected.
    EXPECT_FALSE(box->isSelected());
    // The background texture loaded from 3.png differs from the one a CheckBox made with no data
    // has.
    EXPECT_NE(box->getRendererBackground()->getTexture(),
              ui::CheckBox::create()->getRendererBackground()->getTexture());
}

}  // namespace
}  // namespace tessel
