/*
 * Reads buttons in three forms: an XML element into a flatbuffer table, that table into a Button,
 * and JSON properties onto an existing Button. The XML path has WidgetReader write the common
 * options first. readButton then collects the attributes and child elements into ButtonValues on
 * top of its defaults. Every string and resource is serialised before CreateCsbButtonOptions,
 * because flatbuffers needs nested objects built before their table. Applying a table sets the
 * state images, the title, the enabled state and the title outline and shadow, then the common
 * widget options, and sizes the button last.
 */
#include "tessel/editor/loader/button_reader.h"

#include <cstring>

#include <tinyxml2.h>

#include "tessel/content/label.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/button.h"

namespace studio {

using tessel::ui::Button;

namespace {

// Both strings must be non-null; tinyxml2 attribute and element names always are.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The button values of one XML element with the converter's defaults.
struct ButtonValues {
    ResourceValues normal, pressed, disabled, font;
    std::string text;
    std::string fontName;
    int fontSize = 14;
    CsbColor textColor{255, 255, 255, 255};
    CsbCapInsets capInsets{0, 0, 0, 0};
    CsbSize scale9Size{0, 0};
    bool scale9Enabled = false;
    bool displayState = true;
    bool outlineEnabled = false;
    // CsbColor takes alpha first (see readColor), so the outline and shadow colours default to
    // opaque black and the text colour to opaque white.
    CsbColor outlineColor{255, 0, 0, 0};
    int outlineSize = 1;
    bool shadowEnabled = false;
    CsbColor shadowColor{255, 0, 0, 0};
    float shadowOffsetX = 2.0f;
    float shadowOffsetY = -2.0f;
    int shadowBlurRadius = 0;
};

// "A", "R", "G", "B" over the colour so far; `withAlpha` false keeps alpha 255.
CsbColor readColor(const tinyxml2::XMLElement* e, const CsbColor& start, bool withAlpha) {
    uint8_t a = start.a(), r = start.r(), g = start.g(), b = start.b();
    for (const tinyxml2::XMLAttribute* at = e->FirstAttribute(); at; at = at->Next()) {
        // Values outside 0..255 wrap modulo 256 when narrowed, so 300 becomes 44.
        const auto byte = static_cast<uint8_t>(xmlInt(at->Value()));
        // When withAlpha is false, an "A" attribute matches none of the branches and is ignored.
        // Any other attribute name also leaves the colour as it was.
        if (withAlpha && is(at->Name(), "A")) a = byte;
        else if (is(at->Name(), "R")) r = byte;
        else if (is(at->Name(), "G")) g = byte;
        else if (is(at->Name(), "B")) b = byte;
    }
    return CsbColor(withAlpha ? a : 255, r, g, b);
}

ButtonValues readButton(const tinyxml2::XMLElement* objectData) {
    ButtonValues v;
    // A null element yields the defaults alone.
    if (!objectData) return v;
    // The four cap-inset parts come from separate attributes and are combined only after every
    // attribute has been read. Missing parts stay 0.
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        // Unknown attributes are ignored. A repeated attribute overwrites the earlier one.
        if (is(name, "Scale9Enable")) v.scale9Enabled = xmlBool(value);
        else if (is(name, "Scale9OriginX")) capX = xmlFloat(value);
        else if (is(name, "Scale9OriginY")) capY = xmlFloat(value);
        else if (is(name, "Scale9Width")) capWidth = xmlFloat(value);
        else if (is(name, "Scale9Height")) capHeight = xmlFloat(value);
        else if (is(name, "ButtonText")) v.text = value;
        else if (is(name, "FontName")) v.fontName = value;
        else if (is(name, "FontSize")) v.fontSize = xmlInt(value);
        else if (is(name, "OutlineSize")) v.outlineSize = xmlInt(value);
        else if (is(name, "ShadowBlurRadius")) v.shadowBlurRadius = xmlInt(value);
        else if (is(name, "DisplayState")) v.displayState = xmlBool(value);
        else if (is(name, "OutlineEnabled")) v.outlineEnabled = xmlBool(value);
        else if (is(name, "ShadowEnabled")) v.shadowEnabled = xmlBool(value);
        else if (is(name, "ShadowOffsetX")) v.shadowOffsetX = xmlFloat(value);
        else if (is(name, "ShadowOffsetY")) v.shadowOffsetY = xmlFloat(value);
    }
    v.capInsets = CsbCapInsets(capX, capY, capWidth, capHeight);
    for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        // All attributes are read before any child, so Scale9Enable is known here wherever it
        // appears in the element. When nine-slice is off, the Size child is dropped and scale9Size
        // stays 0 by 0.
        if (is(name, "Size")) {
            if (v.scale9Enabled) v.scale9Size = CsbSize(xmlFloat(c->Attribute("X")), xmlFloat(c->Attribute("Y")));
        } else if (is(name, "TextColor")) {
            // Text colour keeps alpha 255 whatever the XML holds.
            v.textColor = readColor(c, v.textColor, /*withAlpha=*/false);
        } else if (is(name, "NormalFileData")) {
            readResourceElement(c, v.normal, true, true);
        } else if (is(name, "PressedFileData")) {
            readResourceElement(c, v.pressed, true, true);
        } else if (is(name, "DisabledFileData")) {
            readResourceElement(c, v.disabled, true, true);
        } else if (is(name, "FontResource")) {
            readResourceElement(c, v.font, true, /*isImage=*/false);
        } else if (is(name, "OutlineColor")) {
            v.outlineColor = readColor(c, v.outlineColor, /*withAlpha=*/true);
        } else if (is(name, "ShadowColor")) {
            v.shadowColor = readColor(c, v.shadowColor, /*withAlpha=*/true);
        }
    }
    return v;
}

}  // namespace

ButtonReader* ButtonReader::getInstance() { return sharedReader<ButtonReader>(); }
tessel::Ref* ButtonReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    const ButtonValues v = readButton(objectData);
    auto normal = writeResource(builder, v.normal);
    auto pressed = writeResource(builder, v.pressed);
    auto disabled = writeResource(builder, v.disabled);
    auto font = writeResource(builder, v.font);
    auto text = builder->CreateString(v.text);
    auto fontName = builder->CreateString(v.fontName);
    // The colour, inset and size structs are passed by address and stored inline in the table.
    return tableOffset(CreateCsbButtonOptions(
        *builder, flatbuffers::Offset<CsbCommonOptions>(common.o), normal, pressed, disabled, font, text, fontName,
        v.fontSize, &v.textColor, &v.capInsets, &v.scale9Size, v.scale9Enabled, v.displayState, v.outlineEnabled,
        &v.outlineColor, v.outlineSize, v.shadowEnabled, &v.shadowColor, v.shadowOffsetX, v.shadowOffsetY,
        v.shadowBlurRadius));
}

void ButtonReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* button = dynamic_cast<Button*>(node);
    const auto* o = asTable<CsbButtonOptions>(options);
    if (!button || !o) return;

    button->setScale9Enabled(o->scale9Enabled());
    // The three state images skip empty paths, whereas the check box reader looks those up too.
    loadWidgetResource(button, o->normalData(), /*skipEmptyPath=*/true,
                       [button](const std::string& name, int type) {
                           button->loadTextureNormal(name, textureResType(type));
                       });
    loadWidgetResource(button, o->pressedData(), true,
                       [button](const std::string& name, int type) {
                           button->loadTexturePressed(name, textureResType(type));
                       });
    loadWidgetResource(button, o->disabledData(), true, [button](const std::string& name, int type) {
        button->loadTextureDisabled(name, textureResType(type));
    });
    // A missing text field clears the title rather than keeping an earlier one.
    button->setTitleText(o->text() ? o->text()->str() : std::string());
    // Only the RGB part of the stored text colour is used.
    if (const CsbColor* c = o->textColor()) button->setTitleColor(tessel::ColorRGB(c->r(), c->g(), c->b()));
    button->setTitleFontSize(static_cast<float>(o->fontSize()));
    button->setTitleFontName(o->fontName() ? o->fontName()->str() : std::string());
    // A font file that exists wins over the font name; its type is not read.
    std::string fontFile;
    // When the font resource is found, it replaces the font name that was just set.
    if (findFontResource(button, o->fontResource(), fontFile)) button->setTitleFontName(fontFile);

    // The display state drives both brightness and whether the button accepts input.
    button->setBright(o->displayState());
    button->setEnabled(o->displayState());

    // The title exists by now: the colour made it.
    if (tessel::Label* title = button->getTitleRenderer()) {
        // An outline needs both the flag and a stored colour. Likewise, a shadow needs both its
        // flag and its colour.
        if (o->outlineEnabled() && o->outlineColor()) {
            const CsbColor* c = o->outlineColor();
            title->enableOutline(tessel::ColorRGBA(c->r(), c->g(), c->b(), c->a()), o->outlineSize());
        }
        if (o->shadowEnabled() && o->shadowColor()) {
            const CsbColor* c = o->shadowColor();
            title->enableShadow(tessel::ColorRGBA(c->r(), c->g(), c->b(), c->a()),
                                tessel::Size(o->shadowOffsetX(), o->shadowOffsetY()), o->shadowBlurRadius());
        }
    }

    const CsbCommonOptions* common = o->nodeOptions();
    // Applied after the title and before sizing, so the content size set below is the final one.
    WidgetReader::getInstance()->applyOptions(button, untyped(common));

    // With nine-slice on, unified and ignore size are turned off and the stored nine-slice size is
    // set last. With nine-slice off, the size from the common options is set again. Without common
    // options no size is set.
    if (o->scale9Enabled()) {
        button->setUnifiedSize(false);
        button->setIgnoreSize(false);
        if (const CsbCapInsets* c = o->capInsets()) {
            button->setCapInsets(tessel::Rect(c->x(), c->y(), c->width(), c->height()));
        }
        if (const CsbSize* s = o->scale9Size()) button->setContentSize(tessel::Size(s->width(), s->height()));
    } else if (const CsbSize* s = common ? common->size() : nullptr) {
        button->setContentSize(tessel::Size(s->width(), s->height()));
    }
}

tessel::Node* ButtonReader::createNodeFromOptions(const flatbuffers::Table* options) {
    Button* button = Button::create();
    // A failed create returns null without applying anything.
    if (button) applyOptions(button, options);
    return button;
}

bool ButtonReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbButtonOptions>(options)->Verify(verifier);
}

void ButtonReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    // Base widget properties are always applied; a widget that is not a Button stops after them.
    WidgetReader::applyJsonProperties(widget, options);
    auto* button = dynamic_cast<Button*>(widget);
    if (!button) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    const bool scale9 = j.getBoolValue(options, "scale9Enable", false);
    button->setScale9Enabled(scale9);

    const rapidjson::Value& normal = j.getObjectValue(options, "normalData");
    const int normalType = j.getIntValue(normal, "resourceType", 0);
    button->loadTextureNormal(getResourcePath(normal, "path", normalType), textureResType(normalType));
    const rapidjson::Value& pressed = j.getObjectValue(options, "pressedData");
    const int pressedType = j.getIntValue(pressed, "resourceType", 0);
    button->loadTexturePressed(getResourcePath(pressed, "path", pressedType), textureResType(pressedType));
    const rapidjson::Value& disabled = j.getObjectValue(options, "disabledData");
    const int disabledType = j.getIntValue(disabled, "resourceType", 0);
    button->loadTextureDisabled(getResourcePath(disabled, "path", disabledType), textureResType(disabledType));

    if (scale9) {
        button->setCapInsets(tessel::Rect(j.getFloatValue(options, "capInsetsX", 0), j.getFloatValue(options, "capInsetsY", 0),
                                          j.getFloatValue(options, "capInsetsWidth", 0),
                                          j.getFloatValue(options, "capInsetsHeight", 0)));
        // The content size changes only when both width and height are present; the cap insets
        // default to 0.
        if (j.hasMember(options, "scale9Width") && j.hasMember(options, "scale9Height")) {
            button->setContentSize(tessel::Size(j.getFloatValue(options, "scale9Width", 0),
                                                j.getFloatValue(options, "scale9Height", 0)));
        }
    }
    const rapidjson::Value* text = JsonValueHelper::member(options, "text");
    // A missing or non-string text leaves the title unchanged. Passing the length keeps any
    // embedded NUL characters.
    if (text && text->IsString()) button->setTitleText(std::string(text->GetString(), text->GetStringLength()));
    // Each channel defaults to 255, and larger values wrap when narrowed to a byte.
    button->setTitleColor(tessel::ColorRGB(static_cast<uint8_t>(j.getIntValue(options, "textColorR", 255)),
                                           static_cast<uint8_t>(j.getIntValue(options, "textColorG", 255)),
                                           static_cast<uint8_t>(j.getIntValue(options, "textColorB", 255))));
    // The default font size of 14 matches the XML default in ButtonValues.
    button->setTitleFontSize(static_cast<float>(j.getIntValue(options, "fontSize", 14)));
    const char* fontName = j.getStringValue(options, "fontName", "");
    button->setTitleFontName(fontName ? fontName : "");
    // Colour properties are applied last, after textures and title.
    applyJsonColorProperties(button, options);
}

}  // namespace studio
