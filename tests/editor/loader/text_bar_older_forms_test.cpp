// The older widget files for loading bars, sliders, text atlases,
// bitmap-font texts, texts and text fields: the same widgets read from a JSON
// widget file and from its binary tree image, with the defaults of each form.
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
#include "tessel/ui/layout.h"
#include "tessel/ui/loading_bar.h"
#include "tessel/ui/slider.h"
#include "tessel/ui/text.h"
#include "tessel/ui/text_atlas.h"
#include "tessel/ui/text_bm_font.h"
#include "tessel/ui/text_field.h"

namespace tessel {
namespace {

class OlderFormsTest : public test::SceneFileTest {
protected:
    // Copies two source images into a ui folder of the scratch tree as page.png and digits.png. It
    // also writes a one-glyph bitmap font whose page names page.png, so the readers find all three
    // under the ui/ prefix set in readOne.
    void SetUp() override {
        SceneFileTest::SetUp();
        std::filesystem::create_directories(_scratch.path("ui"));
        std::filesystem::copy_file(sourceDir() + "/res/1.png", _scratch.path("ui/page.png"));
        std::filesystem::copy_file(sourceDir() + "/res/number_white.png", _scratch.path("ui/digits.png"));
        _scratch.write("ui/font.fnt", R"(info face="test" size=8 bold=0
common lineHeight=10 base=8 scaleW=32 scaleH=8 pages=1 packed=0
page id=0 file="page.png"
chars count=1
char id=65   x=0     y=0     width=8     height=8     xoffset=0     yoffset=1     xadvance=9
)");
    }

    // One widget of `className` with `options`, the only child of a panel,
    // read from JSON (binary false) or from the binary image.
    template <typename T>
    T* readOne(const std::string& className, const std::string& options, bool binary) {
        // The widget file is a 100 by 100 panel whose only child is the widget under test.
        // className and options are pasted in as raw text, so options must itself be a valid JSON
        // object.
        const std::string file = R"({"designWidth":100,"designHeight":100,"widgetTree":{"classname":"Panel",
            "options":{"width":100,"height":100},"children":[{"classname":")" + className + R"(","options":)" +
                                 options + "}]}}";
        // A fresh reader is made for each call; only GUIReader is shared. Setting its path to ui/
        // is why a relative path like digits.png comes back as ui/digits.png.
        studio::WidgetPropertiesReader0300 reader;
        ui::Widget* root = nullptr;
        // The scene loader sets the directory the readers put before files.
        studio::GUIReader::getInstance()->setFilePath("ui/");
        if (binary) {
            // The JSON text is turned into a binary image, parsed and read from its root node. The
            // image and document are stored in members, so they live until the next readOne or the
            // end of the test rather than ending with this call.
            _image = test::binaryJsonImage(file);
            _document = std::make_unique<studio::BinaryJsonDocument>();
            EXPECT_TRUE(_document->parse(_image.data(), _image.size()));
            studio::BinaryJsonNode node = _document->getRoot();
            root = reader.createWidgetFromBinary(_document.get(), &node, "older.json");
        } else {
            // The JSON document is a member as well and is parsed again on each call.
            _json.Parse(file.c_str());
            EXPECT_FALSE(_json.HasParseError()) << file;
            root = reader.createWidgetFromJson(_json, "ui/", "older.json");
        }
        EXPECT_NE(root, nullptr);
        // A null root or a panel with no children returns null, so the caller's ASSERT_NE stops
        // the test.
        if (!root || root->getChildren().empty()) return nullptr;
        T* widget = dynamic_cast<T*>(root->getChildren().at(0));
        EXPECT_NE(widget, nullptr) << className;
        return widget;
    }

    std::vector<uint8_t> _image;
    std::unique_ptr<studio::BinaryJsonDocument> _document;
    rapidjson::Document _json;
};

// With no percent key the JSON form reads 100, and the name and direction 1 come through.
TEST_F(OlderFormsTest, LoadingBarDefaultsDifferByForm) {
    auto* json = readOne<ui::LoadingBar>("LoadingBar", R"({"name":"bar","direction":1})", false);
    ASSERT_NE(json, nullptr);
    EXPECT_FLOAT_EQ(json->getPercent(), 100);
    EXPECT_EQ(json->getDirection(), 1);
    EXPECT_EQ(json->getName(), "bar");
    // The binary form keeps the bar's own percentage without the key.
    auto* binary = readOne<ui::LoadingBar>("LoadingBar", R"({"name":"bar","direction":1})", true);
    ASSERT_NE(binary, nullptr);
    EXPECT_FLOAT_EQ(binary->getPercent(), 100);
    EXPECT_EQ(binary->getDirection(), 1);
    // Percent 40, nine-slicing and an explicit 80 by 12 size must come through the same in both
    // forms.
    for (bool b : {false, true}) {
        auto* bar = readOne<ui::LoadingBar>("LoadingBar", R"({"percent":40,"scale9Enable":true,"capInsetsX":2,
            "width":80,"height":12,"textureData":{"path":"page.png","resourceType":0}})", b);
        ASSERT_NE(bar, nullptr);
        EXPECT_FLOAT_EQ(bar->getPercent(), 40) << b;
        EXPECT_TRUE(bar->isScale9Enabled()) << b;
        EXPECT_EQ(bar->getContentSize(), Size(80, 12)) << b;
    }
    // A window-sized widget still ends at its own width and height.
    auto* adapted = readOne<ui::LoadingBar>("LoadingBar", R"({"ignoreSize":false,"adaptScreen":true,"width":30,"height":5})", false);
    ASSERT_NE(adapted, nullptr);
    EXPECT_EQ(adapted->getContentSize(), Size(30, 5));
}

TEST_F(OlderFormsTest, SliderLengthIsTheNineSliceWidth) {
    // The JSON slider with nine-slicing and no length reads a width of 290. With no percent key,
    // the percent below is 0.
    auto* json = readOne<ui::Slider>("Slider", R"({"scale9Enable":true,"percent":25})", false);
    ASSERT_NE(json, nullptr);
    EXPECT_FLOAT_EQ(json->getContentSize().width, 290);
    EXPECT_EQ(json->getPercent(), 25);
    auto* plain = readOne<ui::Slider>("Slider", R"({})", false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPercent(), 0);
    // The binary form reads the length, percent and nine-slice flag from the image.
    auto* binary = readOne<ui::Slider>("Slider", R"({"scale9Enable":true,"length":120,"percent":60})", true);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->getPercent(), 60);
    EXPECT_TRUE(binary->isScale9Enabled());
    // Only the text 1 is true in the binary form.
    auto* word = readOne<ui::Slider>("Slider", R"({"scale9Enable":"true"})", true);
    ASSERT_NE(word, nullptr);
    EXPECT_FALSE(word->isScale9Enabled());
}

TEST_F(OlderFormsTest, TextAtlasCellsAndText) {
    // LabelAtlas in JSON with only a map file and start char falls back to the text 12345678 and
    // cells of 24 by 32. The map path gets the ui/ prefix.
    auto* json = readOne<ui::TextAtlas>("LabelAtlas", R"({"charMapFileData":{"path":"digits.png"},"startCharMap":"0"})",
                                        false);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getString(), "12345678");
    EXPECT_EQ(json->getCharMapFile(), "ui/digits.png");
    EXPECT_EQ(json->getItemWidth(), 24);
    EXPECT_EQ(json->getItemHeight(), 32);
    // In the binary form numbers are strings. itemWidth "12.9" comes back as 12, so the value is
    // truncated, not rounded.
    auto* binary = readOne<ui::TextAtlas>("TextAtlas", R"({"stringValue":"42","itemWidth":"12.9","itemHeight":"44",
        "startCharMap":"0","charMapFileData":{"path":"digits.png","plistFile":"","resourceType":"0"}})", true);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->getString(), "42");
    EXPECT_EQ(binary->getItemWidth(), 12);
    EXPECT_EQ(binary->getCharMapFile(), "ui/digits.png");
    // In the older JSON form, resourceType 1 leaves the atlas with no char map file.
    auto* frame = readOne<ui::TextAtlas>("TextAtlas", R"({"charMapFileData":{"path":"digits.png","resourceType":1}})",
                                         false);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getCharMapFile(), "") << "frames are never char maps";
}

TEST_F(OlderFormsTest, BitmapFontTexts) {
    // With no text key, the JSON font text reads Text Label. The binary form takes the text A, the
    // one glyph the font file lists.
    auto* json = readOne<ui::TextBMFont>("LabelBMFont", R"({"fileNameData":{"path":"font.fnt"}})", false);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getFntFile(), "ui/font.fnt");
    EXPECT_EQ(json->getString(), "Text Label");
    auto* binary = readOne<ui::TextBMFont>("TextBMFont", R"({"text":"A","fileNameData":{"path":"font.fnt",
        "plistFile":"","resourceType":"0"}})", true);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->getFntFile(), "ui/font.fnt");
    EXPECT_EQ(binary->getString(), "A");
}

TEST_F(OlderFormsTest, TextsAndTheirAreas) {
    // hAlignment 2 reads as RIGHT. The area stays zero because only areaWidth is given.
    auto* json = readOne<ui::Text>("Label", R"({"text":"hi","fontSize":30,"areaWidth":50,"hAlignment":2})", false);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getString(), "hi");
    EXPECT_EQ(json->getFontSize(), 30);
    EXPECT_EQ(json->getTextAreaSize(), Size::ZERO) << "both area keys or none";
    EXPECT_EQ(json->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    // A TextArea class is read as a Text; with no keys it gets the text Text Label and size 20.
    auto* defaults = readOne<ui::Text>("TextArea", R"({"name":"t"})", false);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getString(), "Text Label");
    EXPECT_EQ(defaults->getFontSize(), 20);
    // In binary strings, vAlignment "1" is CENTER and touchScaleEnable "1" turns touch scaling on.
    auto* binary = readOne<ui::Text>("Text", R"({"text":"hi","areaWidth":"50","areaHeight":"20","vAlignment":"1",
        "touchScaleEnable":"1"})", true);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->getTextAreaSize(), Size(50, 20));
    EXPECT_EQ(binary->getTextVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_TRUE(binary->isTouchScaleChangeEnabled());
}

TEST_F(OlderFormsTest, TextFields) {
    // Without the enable flags, maxLength 4 and the # mask are not applied, while the touch size
    // is read regardless.
    auto* json = readOne<ui::TextField>("TextField", R"({"maxLength":4,"passwordStyleText":"#",
        "touchSizeWidth":30,"touchSizeHeight":10})", false);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getString(), "Text Tield");
    EXPECT_FALSE(json->isMaxLengthEnabled());
    EXPECT_FALSE(json->isPasswordEnabled());
    EXPECT_NE(json->getPasswordStyleText(), "#") << "the mask is read only in password mode";
    EXPECT_EQ(json->getTouchSize(), Size(30, 10));
    // A null placeHolder falls back to input words here. With max length enabled but no maxLength
    // key, the length is 10.
    auto* on = readOne<ui::TextField>("TextField", R"({"placeHolder":null,"maxLengthEnable":true,
        "passwordEnable":true,"passwordStyleText":"#"})", false);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->getPlaceHolder(), "input words here");
    EXPECT_EQ(on->getMaxLength(), 10);
    EXPECT_EQ(on->getPasswordStyleText(), "#");
    // In binary, "1" enables the max length, and maxLength "6" and touchSizeHeight "12" are read
    // from strings.
    auto* binary = readOne<ui::TextField>("TextField", R"({"placeHolder":"type","maxLengthEnable":"1",
        "maxLength":"6","touchSizeHeight":"12"})", true);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->getPlaceHolder(), "type");
    EXPECT_TRUE(binary->isMaxLengthEnabled());
    EXPECT_EQ(binary->getMaxLength(), 6);
    EXPECT_FLOAT_EQ(binary->getTouchSize().height, 12);
}

}  // namespace
}  // namespace tessel
