/*
 * Reads text-field widgets. XML attributes and the font resource child are gathered, with
 * defaults, into a CsbTextFieldOptions table, and applyOptions turns that table into TextField
 * settings before the base widget options. After the base options it fixes the widget to the
 * stored size. The older JSON and binary-JSON forms set the same properties on an existing widget.
 * The JSON form also resolves font names against the GUIReader file path and reads the touch area.
 */
#include "tessel/editor/loader/text_field_reader.h"

#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "tessel/content/label.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/text_field.h"

namespace studio {

using tessel::ui::TextField;

namespace {

std::string text(const flatbuffers::String* s) { return s ? s->str() : std::string(); }

// Exact C-string equality; both arguments must be non-null.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

TextFieldReader* TextFieldReader::getInstance() { return sharedReader<TextFieldReader>(); }
tessel::Ref* TextFieldReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                              flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    // These are the values written when an attribute is absent. The placeholder defaults to "Text
    // Field" and the mask to "*", while the font name and the text default to empty.
    std::string fontName, label, placeHolder = "Text Field", mask = "*";
    int fontSize = 20, maxLength = 10;
    bool password = false, maxLengthEnabled = false, customSize = false;
    ResourceValues font;
    if (objectData) {
        // Attributes are matched by exact name, and unknown names are ignored.
        for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
            const char* name = a->Name();
            const char* value = a->Value();
            if (is(name, "FontName")) fontName = value;
            else if (is(name, "FontSize")) fontSize = xmlInt(value);
            else if (is(name, "LabelText")) label = value;
            else if (is(name, "PlaceHolderText")) placeHolder = value;
            else if (is(name, "PasswordEnable")) password = xmlBool(value);
            else if (is(name, "PasswordStyleText")) mask = value;
            else if (is(name, "MaxLengthEnable")) maxLengthEnabled = xmlBool(value);
            else if (is(name, "MaxLengthText")) maxLength = xmlInt(value);
            else if (is(name, "IsCustomSize")) customSize = xmlBool(value);
        }
        for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // The font resource is read as a plain file, without its type.
            if (is(c->Name(), "FontResource")) readResourceElement(c, font, /*readType=*/false, /*isImage=*/false);
        }
    }
    // Every string and the resource are written before the table is created, as a flatbuffer table
    // requires.
    auto resource = writeResource(builder, font);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(label);
    auto placeHolderOffset = builder->CreateString(placeHolder);
    auto maskOffset = builder->CreateString(mask);
    return tableOffset(CreateCsbTextFieldOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource,
                                                 fontNameOffset, fontSize, textOffset, placeHolderOffset, password,
                                                 maskOffset, maxLengthEnabled, maxLength, customSize));
}

// The field's own settings come first and the base widget options last, so the size handling below
// runs after the base has applied its values.
void TextFieldReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* field = dynamic_cast<TextField*>(node);
    const auto* o = asTable<CsbTextFieldOptions>(options);
    if (!field || !o) return;
    field->setPlaceHolder(text(o->placeHolder()));
    field->setString(text(o->text()));
    field->setFontSize(o->fontSize());
    field->setFontName(text(o->fontName()));
    field->setMaxLengthEnabled(o->maxLengthEnable());
    // A disabled maximum length leaves the field's own limit untouched. The stored value is
    // applied only when the limit is on.
    if (o->maxLengthEnable()) field->setMaxLength(o->maxLength());
    field->setPasswordEnabled(o->passwordEnable());
    // The mask is set only in password mode.
    if (o->passwordEnable()) field->setPasswordStyleText(text(o->passwordStyleText()));
    std::string fontFile;
    // A font file found through the resource replaces the name set above. Otherwise the system
    // font name stays.
    if (findFontResource(field, o->fontResource(), fontFile)) field->setFontName(fontFile);

    const CsbCommonOptions* common = o->nodeOptions();
    WidgetReader::getInstance()->applyOptions(field, untyped(common));
    // The stored size always wins over the text's own.
    field->setUnifiedSize(false);
    field->setIgnoreSize(false);
    if (!field->isIgnoreSize()) {
        // When the renderer is a Label it may break lines without spaces, so text wraps inside the
        // fixed size.
        if (auto* renderer = dynamic_cast<tessel::Label*>(field->getRenderer())) renderer->setLineBreakWithoutSpace(true);
        // If there are no common options or no stored size, the content size stays as the base
        // options left it.
        if (const CsbSize* s = common ? common->size() : nullptr) {
            field->setContentSize(tessel::Size(s->width(), s->height()));
        }
    }
}

// If create returns null, nothing is applied and null is returned.
tessel::Node* TextFieldReader::createNodeFromOptions(const flatbuffers::Table* options) {
    TextField* field = TextField::create();
    if (field) applyOptions(field, options);
    return field;
}

bool TextFieldReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbTextFieldOptions>(options)->Verify(verifier);
}

// The base properties are applied first, then the field's own ones.
void TextFieldReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    // The placeholder changes only when the key exists, so a file without it keeps the field's
    // current placeholder.
    if (j.hasMember(options, "placeHolder")) {
        field->setPlaceHolder(j.getStringValue(options, "placeHolder", "input words here"));
    }
    field->setString(j.getStringValue(options, "text", "Text Tield"));
    field->setFontSize(j.getIntValue(options, "fontSize", 20));
    const std::string name = j.getStringValue(options, "fontName", "");
    // For example, with file path "ui/" and name "arial.ttf", "ui/arial.ttf" is used if it exists.
    // Otherwise "arial.ttf" is passed on as a system font name.
    const std::string file = GUIReader::getInstance()->getFilePath() + name;
    field->setFontName(tessel::FileUtils::getInstance()->isFileExist(file) ? file : name);
    // The touch area is set only when both dimensions are present.
    if (j.hasMember(options, "touchSizeWidth") && j.hasMember(options, "touchSizeHeight")) {
        field->setTouchSize(
            tessel::Size(j.getFloatValue(options, "touchSizeWidth"), j.getFloatValue(options, "touchSizeHeight")));
    }
    const bool maxLengthEnabled = j.getBoolValue(options, "maxLengthEnable", false);
    field->setMaxLengthEnabled(maxLengthEnabled);
    // An enabled limit without a "maxLength" key falls back to 10.
    if (maxLengthEnabled) field->setMaxLength(j.getIntValue(options, "maxLength", 10));
    const bool password = j.getBoolValue(options, "passwordEnable", false);
    field->setPasswordEnabled(password);
    if (password) field->setPasswordStyleText(j.getStringValue(options, "passwordStyleText", "*"));
    applyJsonColorProperties(field, options);
}

// Keys are applied in file order, and shared and colour keys are consumed first. Unlike the JSON
// form, fontName is used exactly as stored, and maxLength is applied even when the limit is off.
void TextFieldReader::applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                                            BinaryJsonNode* node) {
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field || !document || !node) return;
    beginBinaryProperties(field);
    const int count = node->getChildNum(document);
    for (int i = 0; i < count; ++i) {
        BinaryJsonNode child = node->getChild(document, i);
        if (applyCommonBinaryKey(field, document, &child, /*colorKeys=*/true)) continue;
        const std::string key = child.getName(document);
        const char* value = child.getValue(document);
        if (key == "placeHolder") field->setPlaceHolder(value);
        else if (key == "text") field->setString(value);
        else if (key == "fontSize") field->setFontSize(stringToInt(value));
        else if (key == "fontName") field->setFontName(value);
        else if (key == "touchSizeWidth") field->setTouchSize(tessel::Size(stringToFloat(value), field->getTouchSize().height));
        else if (key == "touchSizeHeight") field->setTouchSize(tessel::Size(field->getTouchSize().width, stringToFloat(value)));
        else if (key == "maxLengthEnable") field->setMaxLengthEnabled(stringToBool(value));
        else if (key == "maxLength") field->setMaxLength(stringToInt(value));
        else if (key == "passwordEnable") field->setPasswordEnabled(stringToBool(value));
        else if (key == "passwordStyleText") field->setPasswordStyleText(value);
    }
    endBinaryProperties(field);
}

}  // namespace studio
