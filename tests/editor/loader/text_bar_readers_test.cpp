// Loading bars, sliders, text atlases, bitmap-font texts and texts written
// as editor XML, compiled by the scene compiler and loaded back: each case's
// source values come back on the widget, defaults are the converters', and
// resources that are not there leave their labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scene_file_test.h"
#include "tessel/content/label.h"
#include "tessel/core/object_factory.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/node_reader_protocol.h"
#include "tessel/ui/loading_bar.h"
#include "tessel/ui/slider.h"
#include "tessel/ui/text.h"
#include "tessel/ui/text_atlas.h"
#include "tessel/ui/text_bm_font.h"
#include "tessel/ui/text_field.h"

namespace tessel {
namespace {

using ui::LoadingBar;
using ui::Slider;
using ui::Text;
using ui::TextAtlas;
using ui::TextBMFont;
using ui::TextField;

// One node of a class: its attributes and inner XML, and what must hold.
template <typename T>
struct Case {
    // Label passed to SCOPED_TRACE, so a failing check names its case.
    const char* what;
    // Raw text placed inside the Node start tag after Class and Name, such as attribute pairs.
    std::string attributes;
    // XML placed between the Node tags, such as file-data or size elements.
    std::string inner;
    // Run on the loaded widget; it holds the case's expectations.
    std::function<void(T*)> check;
};

class TextBarReadersTest : public test::SceneFileTest {
protected:
    // Copies a source image as page.png and writes a two-glyph font whose page is page.png. It
    // also writes broken.fnt, whose content is not a font. All three sit at the scratch root,
    // which is first on the search path.
    void SetUp() override {
        SceneFileTest::SetUp();
        std::filesystem::copy_file(sourceDir() + "/res/1.png", _scratch.path("page.png"));
        _scratch.write("font.fnt", R"(info face="test" size=8 bold=0
common lineHeight=10 base=8 scaleW=32 scaleH=8 pages=1 packed=0
page id=0 file="page.png"
chars count=2
char id=65   x=0     y=0     width=8     height=8     xoffset=0     yoffset=1     xadvance=9
char id=66   x=8     y=0     width=8     height=8     xoffset=1     yoffset=1     xadvance=9
)");
        _scratch.write("broken.fnt", "this is no font");
    }

    // Wraps one node named n in a scene. That node is the scene root, so run can cast load's
    // result directly to the widget type.
    static std::string node(const std::string& className, const std::string& attributes, const std::string& inner) {
        return scene("<Node Class=\"" + className + "\" Name=\"n\" " + attributes + ">" + inner + "</Node>");
    }

    template <typename T>
    void run(const std::string& className, const std::vector<Case<T>>& cases) {
        // Each case compiles to the same scene.csb name and loads it fresh, so cases do not share
        // a widget.
        for (const Case<T>& c : cases) {
            SCOPED_TRACE(c.what);
            // A null result means the class loaded as another type or the load failed.
            T* widget = dynamic_cast<T*>(load(node(className, c.attributes, c.inner)));
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->getName(), "n");
            c.check(widget);
        }
    }

    // Returns the texts getMissingResourceTexts reports for the node, in order. As the cases
    // expect them, each is a path followed by " missed", or by " has problem" for a file that
    // exists but cannot be read. An element with no path gives " missed", and an empty vector
    // means every resource was found.
    static std::vector<std::string> missed(Node* node) { return studio::getMissingResourceTexts(node); }
    using Texts = std::vector<std::string>;

    template <typename T>
    const T* rootOptions(const std::vector<uint8_t>& bytes) {
        // Reads the compiled root's node tree options as the given table type without checking it,
        // so the caller must name the options type that matches the compiled class.
        const studio::CsbRoot* root = studio::GetCsbRoot(bytes.data());
        return reinterpret_cast<const T*>(root->nodeTree()->options()->data());
    }
};

TEST_F(TextBarReadersTest, LoadingBarsRoundTrip) {
    run<LoadingBar>("LoadingBar", {
        {"file image, left to right", R"(ProgressInfo="35" ProgressType="Left_To_Right")",
         R"(<ImageFileData Type="Normal" Path="1.png"/>)",
         [](LoadingBar* b) {
             EXPECT_FLOAT_EQ(b->getPercent(), 35);
             EXPECT_EQ(b->getDirection(), 0);
             EXPECT_EQ(missed(b), Texts{});
         }},
        {"frame of a sheet", R"(ProgressType="Right_To_Left")",
         R"(<ImageFileData Type="PlistSubImage" Path="blank.png" Plist="allPng.plist"/>)",
         [](LoadingBar* b) {
             // No ProgressInfo gives 80, and Right_To_Left gives direction 1. The sheet frame
             // counts as found.
             EXPECT_FLOAT_EQ(b->getPercent(), 80);
             EXPECT_EQ(b->getDirection(), 1);
             EXPECT_EQ(missed(b), Texts{});
         }},
        {"empty direction, no image", R"(ProgressType="" ProgressInfo="150")", "",
         [](LoadingBar* b) {
             // An empty ProgressType reads as direction 1, and ProgressInfo 150 comes back as 100.
             // No image element gives a marker with an empty path.
             EXPECT_EQ(b->getDirection(), 1);
             EXPECT_FLOAT_EQ(b->getPercent(), 100);
             EXPECT_EQ(missed(b), Texts{" missed"});
         }},
        {"missing file", "", R"(<ImageFileData Type="Normal" Path="nothing.png"/>)",
         [](LoadingBar* b) {
             // With no ProgressType the direction is 0.
             EXPECT_EQ(b->getDirection(), 0);
             EXPECT_EQ(missed(b), Texts{"nothing.png missed"});
             // The scene file never turns nine-slicing on.
             EXPECT_FALSE(b->isScale9Enabled());
         }},
    });
    const std::vector<uint8_t> bytes = compile(node("LoadingBar", R"(ProgressInfo="150")",
                                                    R"(<ImageFileData Type="PlistSubImage" Path="blank.png" Plist="allPng.plist"/>)"));
    EXPECT_EQ(rootOptions<studio::CsbLoadingBarOptions>(bytes)->percent(), 150) << "stored as written";
    // The plist named by the PlistSubImage element is recorded once in the root's sprite sheet
    // list.
    const studio::CsbRoot* root = studio::GetCsbRoot(bytes.data());
    ASSERT_EQ(root->spriteSheets()->size(), 1u);
    EXPECT_EQ(root->spriteSheets()->Get(0)->str(), "allPng.plist");
}

TEST_F(TextBarReadersTest, SlidersRoundTrip) {
    // All five slot elements, each a Normal file found through the res search path.
    const std::string allImages = R"(<BackGroundData Type="Normal" Path="1.png"/>
        <BallNormalData Type="Normal" Path="2.png"/><BallPressedData Type="Normal" Path="3.png"/>
        <BallDisabledData Type="Normal" Path="4.png"/><ProgressBarData Type="Normal" Path="5.png"/>)";
    run<Slider>("Slider", {
        {"every image, enabled", R"(PercentInfo="30")", allImages,
         [](Slider* s) {
             EXPECT_EQ(s->getPercent(), 30);
             EXPECT_TRUE(s->isEnabled());
             EXPECT_TRUE(s->isBright());
             EXPECT_EQ(missed(s), Texts{});
         }},
        {"not displayed", R"(PercentInfo="70" DisplayState="False")", allImages,
         [](Slider* s) {
             EXPECT_EQ(s->getPercent(), 70);
             EXPECT_FALSE(s->isEnabled());
             EXPECT_FALSE(s->isBright());
         }},
        {"lower-case true is false", R"(DisplayState="true")", allImages,
         [](Slider* s) { EXPECT_FALSE(s->isEnabled()); }},
        {"no percentage, one image missing", "",
         R"(<BackGroundData Type="Normal" Path="1.png"/><BallNormalData Type="Normal" Path="gone.png"/>
            <BallPressedData Type="PlistSubImage" Path="blank.png" Plist="allPng.plist"/>)",
         [](Slider* s) {
             EXPECT_EQ(s->getPercent(), 0);
             // In slot order: normal ball, disabled ball, progress bar.
             EXPECT_EQ(missed(s), (Texts{"gone.png missed", " missed", " missed"}));
         }},
    });
    // An empty slider node compiles its percentage as 0, unlike the hand-built table below.
    EXPECT_EQ(rootOptions<studio::CsbSliderOptions>(compile(node("Slider", "", "")))->percent(), 0);

    // A table made elsewhere without a percentage reads the table's 50.
    flatbuffers::FlatBufferBuilder b;
    auto name = b.CreateString("s");
    auto custom = b.CreateString("");
    const studio::CsbVec2 zero(0, 0), one(1, 1);
    const studio::CsbColor white(255, 255, 255, 255);
    const studio::CsbSize size(0, 0);
    // The common options are filled by position with the name s, zero and one vectors, a white
    // colour and a zero size. The slider builder adds only these, so every image slot and the
    // percentage are absent from the table.
    auto common = studio::CreateCsbCommonOptions(b, name, 0, &zero, 0, true, 255, 0, &zero, &one, &zero, &white,
                                                 &size, false, false, false, false, 0, custom);
    studio::CsbSliderOptionsBuilder options(b);
    options.add_nodeOptions(common);
    b.Finish(options.Finish());
    // The reader is looked up in the object factory by its registered name and given the raw
    // table, which skips the scene compiler.
    auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject("SliderReader"));
    ASSERT_NE(reader, nullptr);
    auto* slider = dynamic_cast<Slider*>(reader->createNodeFromOptions(
        reinterpret_cast<const flatbuffers::Table*>(flatbuffers::GetRoot<studio::CsbSliderOptions>(b.GetBufferPointer()))));
    ASSERT_NE(slider, nullptr);
    // With no table percentage the reader gives 50. All five images are reported missing, and the
    // slider is still enabled.
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(missed(slider).size(), 5u);
}

TEST_F(TextBarReadersTest, TextAtlasesRoundTrip) {
    run<TextAtlas>("TextAtlas", {
        {"char map file", R"(LabelText="2048" CharWidth="28" CharHeight="44" StartChar="0")",
         R"(<LabelAtlasFileImage_CNB Type="PlistSubImage" Path="number_white.png" Plist="x.plist"/>)",
         [](TextAtlas* a) {
             EXPECT_EQ(a->getString(), "2048");
             EXPECT_EQ(a->getCharMapFile(), "number_white.png") << "always a file";
             EXPECT_EQ(a->getItemWidth(), 28);
             EXPECT_EQ(a->getItemHeight(), 44);
             EXPECT_EQ(a->getStartCharMap(), "0");
             // The atlas ignores any written size and is sized by its text.
             EXPECT_TRUE(a->isIgnoreSize());
             // The text 2048 has four characters, so the size is four cells of 28 wide by one 44
             // high: 112 by 44.
             EXPECT_EQ(a->getContentSize(), Size(4 * 28, 44));
             EXPECT_EQ(missed(a), Texts{});
         }},
        {"defaults, missing map", "", R"(<LabelAtlasFileImage_CNB Path="gone.png"/>)",
         [](TextAtlas* a) {
             // A missing map is reported and leaves no char map file set.
             EXPECT_EQ(missed(a), Texts{"gone.png missed"});
             EXPECT_EQ(a->getCharMapFile(), "");
         }},
        {"no map element", R"(CharWidth="28")", "", [](TextAtlas* a) { EXPECT_EQ(missed(a), Texts{" missed"}); }},
    });
    // LabelAtlas compiles to the text atlas options with the default text 0123456789 and resource
    // type 0, and adds no sprite sheet.
    const std::vector<uint8_t> bytes = compile(node("LabelAtlas", "", ""));
    const auto* options = rootOptions<studio::CsbTextAtlasOptions>(bytes);
    EXPECT_EQ(options->stringValue()->str(), "0123456789");
    EXPECT_EQ(options->charMapFileData()->resourceType(), 0);
    EXPECT_EQ(studio::GetCsbRoot(bytes.data())->spriteSheets()->size(), 0u);
}

TEST_F(TextBarReadersTest, BitmapFontTextsRoundTrip) {
    run<TextBMFont>("TextBMFont", {
        {"font file", R"(LabelText="AB")", R"(<LabelBMFontFile_CNB Type="PlistSubImage" Path="font.fnt"/>)",
         [](TextBMFont* t) {
             // A PlistSubImage type on a font file is still loaded as a file, and the name comes
             // back unchanged.
             EXPECT_EQ(t->getFntFile(), "font.fnt");
             EXPECT_EQ(t->getString(), "AB");
             EXPECT_TRUE(t->isIgnoreSize());
             // The font is read and draws both glyphs, so the width is positive.
             EXPECT_GT(t->getContentSize().width, 0);
             EXPECT_EQ(missed(t), Texts{});
         }},
        {"missing font", "", R"(<LabelBMFontFile_CNB Path="gone.fnt"/>)",
         [](TextBMFont* t) {
             // A missing font leaves the default text Fnt Text Label.
             EXPECT_EQ(t->getString(), "Fnt Text Label");
             EXPECT_EQ(missed(t), Texts{"gone.fnt missed"});
         }},
        {"font that cannot be read", R"(LabelText="AB")", R"(<LabelBMFontFile_CNB Path="broken.fnt"/>)",
         [](TextBMFont* t) {
             // A file that exists but is not a font keeps the written text and is reported as
             // having a problem rather than as missing.
             EXPECT_EQ(t->getString(), "AB");
             EXPECT_EQ(missed(t), Texts{"broken.fnt has problem"});
         }},
        {"no font element", "", "", [](TextBMFont* t) { EXPECT_EQ(missed(t), Texts{" missed"}); }},
    });
}

TEST_F(TextBarReadersTest, TextsRoundTrip) {
    run<Text>("Text", {
        {"every text option", R"(LabelText="Hello" FontSize="32" FontName="Sans" AreaWidth="120" AreaHeight="40"
            HorizontalAlignmentType="HT_Center" VerticalAlignmentType="VT_Bottom" TouchScaleChangeAble="True"
            IsCustomSize="True" OutlineEnabled="True" OutlineSize="3")",
         R"(<Size X="150" Y="60"/><CColor A="128" R="255" G="0" B="0"/><OutlineColor A="255" R="0" G="0" B="255"/>)",
         [](Text* t) {
             EXPECT_EQ(t->getString(), "Hello");
             EXPECT_EQ(t->getFontSize(), 32);
             EXPECT_EQ(t->getFontName(), "Sans");
             EXPECT_EQ(t->getTextAreaSize(), Size(120, 40));
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::CENTER);
             EXPECT_EQ(t->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
             EXPECT_TRUE(t->isTouchScaleChangeEnabled());
             // IsCustomSize True turns off size ignoring, so the Size element's 150 by 60 is kept.
             EXPECT_FALSE(t->isIgnoreSize());
             EXPECT_EQ(t->getContentSize(), Size(150, 60));
             // The common colour colours the text; the widget stays white.
             EXPECT_EQ(t->getColor(), ColorRGB::WHITE);
             EXPECT_EQ(t->getTextColor(), ColorRGBA(255, 0, 0, 128));
             // OutlineSize 3 reaches the label renderer.
             EXPECT_EQ(t->getLabelRenderer()->getOutlineSize(), 3);
         }},
        {"defaults", "", "",
         [](Text* t) {
             EXPECT_EQ(t->getString(), "Text Label");
             EXPECT_EQ(t->getFontSize(), 20);
             EXPECT_TRUE(t->isIgnoreSize()) << "sized by its text";
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::LEFT);
             EXPECT_FALSE(t->getLabelRenderer()->isShadowEnabled());
             EXPECT_EQ(missed(t), Texts{});
         }},
        {"shadow with the converter's colour and offsets", R"(ShadowEnabled="True" ShadowBlurRadius="2")", "",
         [](Text* t) {
             EXPECT_TRUE(t->getLabelRenderer()->isShadowEnabled());
             // Only the blur radius is written, and the offset comes back as 2, -2.
             EXPECT_EQ(t->getLabelRenderer()->getShadowOffset(), Size(2, -2));
         }},
        {"font file", R"(FontName="Sans")", R"(<FontResource Type="Normal" Path="fonts/DejaVuSans.ttf"/>)",
         [](Text* t) {
             // A found font resource replaces FontName with its path.
             EXPECT_EQ(t->getFontName(), "fonts/DejaVuSans.ttf");
             EXPECT_EQ(missed(t), Texts{});
         }},
        {"missing font file", R"(FontName="Sans")", R"(<FontResource Path="fonts/gone.ttf"/>)",
         [](Text* t) {
             // A missing font resource keeps FontName and is reported by its path.
             EXPECT_EQ(t->getFontName(), "Sans");
             EXPECT_EQ(missed(t), Texts{"fonts/gone.ttf missed"});
         }},
    });
    // A Label with outline enabled but no colour or size compiles an outline colour with a 255 and
    // r 0, and size 1. HT_Middle compiles as alignment 0, and the font size defaults to 20.
    const std::vector<uint8_t> bytes =
        compile(node("Label", R"(OutlineEnabled="True" HorizontalAlignmentType="HT_Middle")", ""));
    const auto* options = rootOptions<studio::CsbTextOptions>(bytes);
    ASSERT_NE(options->outlineColor(), nullptr);
    EXPECT_EQ(options->outlineColor()->a(), 255);
    EXPECT_EQ(options->outlineColor()->r(), 0);
    EXPECT_EQ(options->outlineSize(), 1);
    EXPECT_EQ(options->hAlignment(), 0);
    EXPECT_EQ(options->fontSize(), 20);
}

TEST_F(TextBarReadersTest, TextFieldsRoundTrip) {
    run<TextField>("TextField", {
        {"every field option", R"(PlaceHolderText="name" LabelText="Ann" FontName="Sans" FontSize="24"
            MaxLengthEnable="True" MaxLengthText="8" PasswordEnable="True" PasswordStyleText="#")",
         R"(<Size X="200" Y="30"/>)",
         [](TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "name");
             EXPECT_EQ(f->getString(), "Ann");
             EXPECT_EQ(f->getFontName(), "Sans");
             EXPECT_EQ(f->getFontSize(), 24);
             EXPECT_TRUE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 8);
             EXPECT_TRUE(f->isPasswordEnabled());
             EXPECT_EQ(f->getPasswordStyleText(), "#");
             // Sized by the file even without "IsCustomSize".
             EXPECT_FALSE(f->isIgnoreSize());
             EXPECT_EQ(f->getContentSize(), Size(200, 30));
         }},
        {"defaults", R"(MaxLengthEnable="True" PasswordEnable="True")", "",
         [](TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "Text Field");
             EXPECT_EQ(f->getString(), "");
             EXPECT_EQ(f->getFontSize(), 20);
             EXPECT_EQ(f->getMaxLength(), 10);
             EXPECT_EQ(f->getPasswordStyleText(), "*");
             EXPECT_EQ(missed(f), Texts{});
         }},
        {"length written but not enabled", R"(MaxLengthText="3" MaxLengthEnable="true")", "",
         [](TextField* f) { EXPECT_FALSE(f->isMaxLengthEnabled()); }},
        {"font files", R"(FontName="Sans")", R"(<FontResource Path="fonts/gone.ttf"/>)",
         [](TextField* f) {
             // A missing font resource keeps FontName Sans and is reported by its path.
             EXPECT_EQ(f->getFontName(), "Sans");
             EXPECT_EQ(missed(f), Texts{"fonts/gone.ttf missed"});
         }},
    });
    // Without MaxLengthEnable the loaded field does not apply the length, yet the compiled options
    // still hold 3.
    const std::vector<uint8_t> bytes = compile(node("TextField", R"(MaxLengthText="3")", ""));
    EXPECT_EQ(rootOptions<studio::CsbTextFieldOptions>(bytes)->maxLength(), 3) << "written all the same";
}

}  // namespace
}  // namespace tessel
