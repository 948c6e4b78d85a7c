/*
 * Reads text widgets. XML attributes and the child elements for the font file, outline colour and
 * shadow colour are gathered into a CsbTextOptions table with defaults. applyOptions sets the
 * text, font, area, alignment, outline and shadow on a Text node, then applies the base widget
 * options. Around that call it saves and restores the node colour so that the common colour goes
 * to the text instead. The older JSON and binary-JSON forms set the basic text properties on an
 * existing widget. They resolve font names with olderFontName and do not read outline or shadow.
 */
#include "tessel/editor/loader/text_reader.h"

#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/text.h"

namespace studio {

using tessel::ui::Text;

namespace {

std::string text(const flatbuffers::String* s) { return s ? s->str() : std::string(); }

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// "A", "R", "G", "B" of a colour element over the colour so far.
void readColor(const tinyxml2::XMLElement* element, CsbColor& color) {
    uint8_t a = color.a(), r = color.r(), g = color.g(), b = color.b();
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const uint8_t value = static_cast<uint8_t>(xmlInt(attribute->Value()));
        if (is(attribute->Name(), "A")) a = value;
        else if (is(attribute->Name(), "R")) r = value;
        else if (is(attribute->Name(), "G")) g = value;
        else if (is(attribute->Name(), "B")) b = value;
    }
    // The colour is rebuilt whole, and channels without an attribute keep their earlier values.
    color = CsbColor(a, r, g, b);
}

// CsbColor is built alpha first, while ColorRGBA takes alpha last, so the channels are reordered
// here.
tessel::ColorRGBA rgba(const CsbColor& c) { return tessel::ColorRGBA(c.r(), c.g(), c.b(), c.a()); }

// A font name of the older forms: the file beside the widget file when there
// is one, else the name as it stands (a system font).
std::string olderFontName(const std::string& name) {
    // With file path "ui/" and name "arial.ttf", the result is "ui/arial.ttf" if that file exists,
    // otherwise "arial.ttf".
    const std::string file = GUIReader::getInstance()->getFilePath() + name;
    return tessel::FileUtils::getInstance()->isFileExist(file) ? file : name;
}

}  // namespace

TextReader* TextReader::getInstance() { return sharedReader<TextReader>(); }
tessel::Ref* TextReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                         flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    // These are the defaults when attributes are absent: empty font name, "Text Label", size 20,
    // no area, alignments 0, outline size 1 and a shadow offset of (2, -2).
    std::string fontName, label = "Text Label";
    int fontSize = 20, areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0;
    int outlineSize = 1, shadowBlurRadius = 0;
    bool touchScale = false, customSize = false, outline = false, shadow = false;
    float shadowOffsetX = 2, shadowOffsetY = -2;
    // Both colours start with alpha 255 and the other channels at 0, in the constructor's a, r, g,
    // b order.
    CsbColor outlineColor(255, 0, 0, 0), shadowColor(255, 0, 0, 0);
    ResourceValues font;
    if (objectData) {
        for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
            const char* name = a->Name();
            const char* value = a->Value();
            if (is(name, "FontName")) fontName = value;
            else if (is(name, "FontSize")) fontSize = xmlInt(value);
            else if (is(name, "LabelText")) label = value;
            else if (is(name, "AreaWidth")) areaWidth = xmlInt(value);
            else if (is(name, "AreaHeight")) areaHeight = xmlInt(value);
            else if (is(name, "HorizontalAlignmentType")) {
                if (is(value, "HT_Left")) hAlignment = 0;
                else if (is(value, "HT_Center")) hAlignment = 1;
                else if (is(value, "HT_Right")) hAlignment = 2;
            } else if (is(name, "VerticalAlignmentType")) {
                if (is(value, "VT_Top")) vAlignment = 0;
                else if (is(value, "VT_Center")) vAlignment = 1;
                else if (is(value, "VT_Bottom")) vAlignment = 2;
            } else if (is(name, "TouchScaleChangeAble")) touchScale = xmlBool(value);
            else if (is(name, "IsCustomSize")) customSize = xmlBool(value);
            else if (is(name, "OutlineEnabled")) outline = xmlBool(value);
            else if (is(name, "OutlineSize")) outlineSize = xmlInt(value);
            else if (is(name, "ShadowEnabled")) shadow = xmlBool(value);
            else if (is(name, "ShadowOffsetX")) shadowOffsetX = xmlFloat(value);
            else if (is(name, "ShadowOffsetY")) shadowOffsetY = xmlFloat(value);
            else if (is(name, "ShadowBlurRadius")) shadowBlurRadius = xmlInt(value);
        }
        for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // Each colour element updates its colour over the default, so a partial element such
            // as only "R" keeps the other channels.
            if (is(c->Name(), "FontResource")) readResourceElement(c, font, /*readType=*/false, /*isImage=*/false);
            else if (is(c->Name(), "OutlineColor")) readColor(c, outlineColor);
            else if (is(c->Name(), "ShadowColor")) readColor(c, shadowColor);
        }
    }
    // All offsets are written before the table. The colours are structs and are copied inline
    // through their pointers.
    auto resource = writeResource(builder, font);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(label);
    return tableOffset(CreateCsbTextOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource,
                                            fontNameOffset, fontSize, textOffset, areaWidth, areaHeight, hAlignment,
                                            vAlignment, touchScale, customSize, outline, &outlineColor, outlineSize,
                                            shadow, &shadowColor, shadowOffsetX, shadowOffsetY, shadowBlurRadius));
}

// The text settings come first and the base widget options after them. Around the base call the
// node colour is saved and restored, and the size is fixed last.
void TextReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* label = dynamic_cast<Text*>(node);
    const auto* o = asTable<CsbTextOptions>(options);
    if (!label || !o) return;
    label->setTouchScaleChangeEnabled(o->touchScaleEnable());
    label->setString(text(o->text()));
    label->setFontSize(o->fontSize());
    label->setFontName(text(o->fontName()));
    // An area of 0 by 0 means none, so the label keeps its own area.
    if (o->areaWidth() != 0 || o->areaHeight() != 0) {
        label->setTextAreaSize(tessel::Size(static_cast<float>(o->areaWidth()), static_cast<float>(o->areaHeight())));
    }
    // The stored numbers are cast straight to the enums, so the 0, 1 and 2 written for left/top,
    // centre and right/bottom must match the enum values.
    label->setTextHorizontalAlignment(static_cast<tessel::TextHAlignment>(o->hAlignment()));
    label->setTextVerticalAlignment(static_cast<tessel::TextVAlignment>(o->vAlignment()));
    std::string fontFile;
    // A font file found through the resource replaces the system font name set above.
    if (findFontResource(label, o->fontResource(), fontFile)) label->setFontName(fontFile);
    // Outline and shadow are turned on only when they are both enabled and their colour is present
    // in the table.
    if (o->outlineEnabled() && o->outlineColor()) label->enableOutline(rgba(*o->outlineColor()), o->outlineSize());
    if (o->shadowEnabled() && o->shadowColor()) {
        label->enableShadow(rgba(*o->shadowColor()), tessel::Size(o->shadowOffsetX(), o->shadowOffsetY()),
                            o->shadowBlurRadius());
    }

    // The common colour is the text's colour; the widget keeps its own.
    const tessel::ColorRGB nodeColor = label->getColor();
    const CsbCommonOptions* common = o->nodeOptions();
    WidgetReader::getInstance()->applyOptions(label, untyped(common));
    // The node colour is restored after the base call. For example, with a red common colour the
    // node keeps its earlier colour and the text turns red.
    label->setColor(nodeColor);
    if (const CsbColor* c = common ? common->color() : nullptr) label->setTextColor(rgba(*c));

    label->setUnifiedSize(false);
    // A custom size clears ignore-size, so the stored size below is used. Without a custom size
    // the label follows its text.
    label->setIgnoreSize(!o->isCustomSize());
    if (!label->isIgnoreSize()) {
        // If there is no stored size, the content size stays as the base options left it.
        if (const CsbSize* s = common ? common->size() : nullptr) {
            label->setContentSize(tessel::Size(s->width(), s->height()));
        }
    }
}

// If create returns null, nothing is applied and null is returned.
tessel::Node* TextReader::createNodeFromOptions(const flatbuffers::Table* options) {
    Text* label = Text::create();
    if (label) applyOptions(label, options);
    return label;
}

bool TextReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbTextOptions>(options)->Verify(verifier);
}

// Unlike the table form, this form sets no outline, shadow or custom size.
void TextReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    auto* label = dynamic_cast<Text*>(widget);
    if (!label) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    label->setTouchScaleChangeEnabled(j.getBoolValue(options, "touchScaleEnable", false));
    label->setString(j.getStringValue(options, "text", "Text Label"));
    label->setFontSize(j.getIntValue(options, "fontSize", 20));
    // The font name is looked up beside the widget file first and otherwise used as a system font
    // name.
    label->setFontName(olderFontName(j.getStringValue(options, "fontName", "")));
    // The area is set only when both dimensions exist.
    if (j.hasMember(options, "areaWidth") && j.hasMember(options, "areaHeight")) {
        label->setTextAreaSize(
            tessel::Size(j.getFloatValue(options, "areaWidth"), j.getFloatValue(options, "areaHeight")));
    }
    // Each alignment changes only when its key is present.
    if (j.hasMember(options, "hAlignment")) {
        label->setTextHorizontalAlignment(static_cast<tessel::TextHAlignment>(j.getIntValue(options, "hAlignment")));
    }
    if (j.hasMember(options, "vAlignment")) {
        label->setTextVerticalAlignment(static_cast<tessel::TextVAlignment>(j.getIntValue(options, "vAlignment")));
    }
    applyJsonColorProperties(label, options);
}

// Keys are applied in file order after the shared and colour keys are consumed. Unlike the text
// field reader, fontName is resolved through olderFontName here too.
void TextReader::applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                                       BinaryJsonNode* node) {
    auto* label = dynamic_cast<Text*>(widget);
    if (!label || !document || !node) return;
    beginBinaryProperties(label);
    const int count = node->getChildNum(document);
    for (int i = 0; i < count; ++i) {
        BinaryJsonNode child = node->getChild(document, i);
        if (applyCommonBinaryKey(label, document, &child, /*colorKeys=*/true)) continue;
        const std::string key = child.getName(document);
        const char* value = child.getValue(document);
        if (key == "touchScaleEnable") {
            label->setTouchScaleChangeEnabled(stringToBool(value));
        } else if (key == "text") {
            label->setString(value);
        } else if (key == "fontSize") {
            label->setFontSize(stringToInt(value));
        } else if (key == "fontName") {
            label->setFontName(olderFontName(value));
        } else if (key == "areaWidth") {
            // Each area key keeps the other dimension. Width 120 after height 40 gives an area of
            // 120 by 40.
            label->setTextAreaSize(tessel::Size(stringToFloat(value), label->getTextAreaSize().height));
        } else if (key == "areaHeight") {
            label->setTextAreaSize(tessel::Size(label->getTextAreaSize().width, stringToFloat(value)));
        } else if (key == "hAlignment") {
            label->setTextHorizontalAlignment(static_cast<tessel::TextHAlignment>(stringToInt(value)));
        } else if (key == "vAlignment") {
            label->setTextVerticalAlignment(static_cast<tessel::TextVAlignment>(stringToInt(value)));
        }
    }
    endBinaryProperties(label);
}

}  // namespace studio
