/*
 * Reads panel (Layout) widgets from the editor's XML, flatbuffer and JSON forms. readPanelValues
 * walks a panel element once. It keeps the panel's own attributes and children in a PanelValues
 * and passes every other one to optional callbacks, so the scroll and list view readers can reuse
 * it for their extra fields. LayoutReader::createOptionsFromXml writes the common widget table,
 * then the image resource, then a CsbPanelOptions table. applyOptions and createNodeFromOptions
 * turn such a table back into a Layout, with the background first and the common options and size
 * last. applyJsonProperties handles the older JSON form, using default colours that depend on the
 * panel's concrete class.
 */
#include <cstring>

#include <tinyxml2.h>

#include "tessel/core/director.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/layout_readers.h"
#include "tessel/editor/loader/panel_options.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"

namespace studio {

using tessel::ui::Layout;

namespace {

// Plain strcmp, so neither argument may be null.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// "R", "G" and "B" of a colour child; its "A" is not the panel's business.
void readRgb(const tinyxml2::XMLElement* e, CsbColor& color) {
    // Channels start from the colour's current values, so a child that omits "G" keeps the
    // existing green. Each value is cut to a byte, so 300 becomes 44.
    uint8_t r = color.r(), g = color.g(), b = color.b();
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        if (is(a->Name(), "R")) r = static_cast<uint8_t>(xmlInt(a->Value()));
        else if (is(a->Name(), "G")) g = static_cast<uint8_t>(xmlInt(a->Value()));
        else if (is(a->Name(), "B")) b = static_cast<uint8_t>(xmlInt(a->Value()));
    }
    // The rebuilt colour always has alpha 255, whatever the old colour's alpha was.
    color = CsbColor(255, r, g, b);
}

const JsonValueHelper& json() { return *JsonValueHelper::getInstance(); }

// Each channel falls back on its own. With only "bgColorR": 10 present and a fallback of (150,
// 200, 255), the result is (10, 200, 255). Values are cut to a byte, as in readRgb.
tessel::ColorRGB jsonRgb(const rapidjson::Value& o, const char* r, const char* g, const char* b,
                         const tessel::ColorRGB& fallback) {
    return tessel::ColorRGB(static_cast<uint8_t>(json().getIntValue(o, r, fallback.r)),
                            static_cast<uint8_t>(json().getIntValue(o, g, fallback.g)),
                            static_cast<uint8_t>(json().getIntValue(o, b, fallback.b)));
}

}  // namespace

// A null objectData yields a default PanelValues and calls neither callback. Every attribute is
// read before any child, which the "Size" branch below depends on. Either callback may be empty.
PanelValues readPanelValues(const tinyxml2::XMLElement* objectData,
                            const std::function<void(const char* name, const char* value)>& attribute,
                            const std::function<void(const tinyxml2::XMLElement* child)>& child) {
    PanelValues v;
    if (!objectData) return v;
    // The cap inset parts are gathered first and combined once after the loop, so their attribute
    // order does not matter and any missing part is 0.
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (is(name, "ClipAble")) v.clipAble = xmlBool(value);
        else if (is(name, "ComboBoxIndex")) v.colorType = xmlInt(value);
        else if (is(name, "BackColorAlpha")) v.bgColorOpacity = static_cast<uint8_t>(xmlInt(value));
        else if (is(name, "Scale9Enable")) v.scale9Enabled = v.scale9Enabled || xmlBool(value);
        else if (is(name, "Scale9OriginX")) capX = xmlFloat(value);
        else if (is(name, "Scale9OriginY")) capY = xmlFloat(value);
        else if (is(name, "Scale9Width")) capWidth = xmlFloat(value);
        else if (is(name, "Scale9Height")) capHeight = xmlFloat(value);
        else if (attribute) attribute(name, value);
    }
    v.capInsets = CsbCapInsets(capX, capY, capWidth, capHeight);
    for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        // This works only because every attribute, Scale9Enable included, was read in the loop
        // above. A panel without nine-slicing leaves scale9Size at its default.
        if (is(name, "Size")) {
            // The nine-slice size; the common conversion reads the same child
            // for the widget's own size.
            if (v.scale9Enabled) v.scale9Size = CsbSize(xmlFloat(c->Attribute("X")), xmlFloat(c->Attribute("Y")));
        } else if (is(name, "SingleColor")) {
            readRgb(c, v.bgColor);
        } else if (is(name, "FirstColor")) {
            readRgb(c, v.bgStartColor);
        } else if (is(name, "EndColor")) {
            readRgb(c, v.bgEndColor);
        } else if (is(name, "ColorVector")) {
            // Starts from the current vector, so a missing ScaleX or ScaleY keeps its default.
            float x = v.colorVector.x(), y = v.colorVector.y();
            for (const tinyxml2::XMLAttribute* a = c->FirstAttribute(); a; a = a->Next()) {
                if (is(a->Name(), "ScaleX")) x = xmlFloat(a->Value());
                else if (is(a->Name(), "ScaleY")) y = xmlFloat(a->Value());
            }
            v.colorVector = CsbVec2(x, y);
        } else if (is(name, "FileData")) {
            // FileData is the background image resource and is never handed to the child callback.
            readResourceElement(c, v.image, /*readType=*/true, /*isImage=*/true);
        } else if (child) {
            // Any child not named above goes to the caller, such as the inner-size child of a list
            // view.
            child(c);
        }
    }
    return v;
}

// createInstance returns the same shared reader as getInstance, not a new one.
LayoutReader* LayoutReader::getInstance() { return sharedReader<LayoutReader>(); }
tessel::Ref* LayoutReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    // FlatBuffers forbids building nested objects while a table is under construction. That is why
    // the common table and the image resource are written before CsbPanelOptionsBuilder starts.
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    // No callbacks are passed, so a plain panel ignores the attributes and children it does not
    // know.
    const PanelValues v = readPanelValues(objectData, nullptr, nullptr);
    auto image = writeResource(builder, v.image);
    CsbPanelOptionsBuilder table(*builder);
    addPanelFields(table, flatbuffers::Offset<CsbCommonOptions>(common.o), image, v);
    return tableOffset(table.Finish());
}

void LayoutReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* panel = dynamic_cast<Layout*>(node);
    const auto* o = asTable<CsbPanelOptions>(options);
    // Returns without any change when the node is not a Layout or the table is null.
    if (!panel || !o) return;
    applyPanelBackground(panel, o);
    applyPanelCommonAndSize(panel, o);
}

tessel::Node* LayoutReader::createNodeFromOptions(const flatbuffers::Table* options) {
    Layout* panel = Layout::create();
    // A failed create returns null without applying anything.
    if (panel) applyOptions(panel, options);
    return panel;
}

bool LayoutReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbPanelOptions>(options)->Verify(verifier);
}

void LayoutReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    // The base widget properties go first, so the panel values below are set after them.
    WidgetReader::applyJsonProperties(widget, options);
    auto* panel = dynamic_cast<Layout*>(widget);
    if (!panel) return;
    const JsonValueHelper& j = json();

    // With adaptScreen set, the panel takes the window size and the width and height keys are
    // ignored.
    if (j.getBoolValue(options, "adaptScreen", false)) {
        panel->setContentSize(tessel::Director::getInstance()->getWinSize());
    } else {
        panel->setContentSize(tessel::Size(j.getFloatValue(options, "width", 0), j.getFloatValue(options, "height", 0)));
    }
    panel->setClippingEnabled(j.getBoolValue(options, "clipAble", false));
    const bool scale9 = j.getBoolValue(options, "backGroundScale9Enable", false);
    panel->setBackGroundImageScale9Enabled(scale9);

    // Default colours by class; a list view is also a scroll view, so it is
    // asked first.
    tessel::ColorRGB background(150, 200, 255);
    tessel::ColorRGB end(150, 200, 255);
    // PageView is tried first. A panel of none of these three classes keeps (150, 200, 255) for
    // both colours. For example, a list view with no bgColor keys gets a bgColor of (150, 150,
    // 255).
    if (dynamic_cast<tessel::ui::PageView*>(panel)) {
        background = tessel::ColorRGB(150, 150, 100);
        end = tessel::ColorRGB(255, 150, 100);
    } else if (dynamic_cast<tessel::ui::ListView*>(panel)) {
        background = end = tessel::ColorRGB(150, 150, 255);
    } else if (dynamic_cast<tessel::ui::ScrollView*>(panel)) {
        background = end = tessel::ColorRGB(255, 150, 100);
    }
    const tessel::ColorRGB bgColor = jsonRgb(options, "bgColorR", "bgColorG", "bgColorB", background);
    // The gradient start defaults to white, whatever the panel's class.
    const tessel::ColorRGB startColor = jsonRgb(options, "bgStartColorR", "bgStartColorG", "bgStartColorB",
                                                tessel::ColorRGB(255, 255, 255));
    const tessel::ColorRGB endColor = jsonRgb(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", end);
    // When absent, vectorX defaults to 0 and vectorY to -0.5.
    panel->setBackGroundColorVector(tessel::Vec2(j.getFloatValue(options, "vectorX", 0),
                                                 j.getFloatValue(options, "vectorY", -0.5f)));
    // Read before the colour calls but applied after them. It defaults to 100, unlike the image
    // opacity below, which defaults to 255.
    const int opacity = j.getIntValue(options, "bgColorOpacity", 100);
    // colorType is a raw integer, default 1, cast straight to the enum.
    panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(j.getIntValue(options, "colorType", 1)));
    // Both the gradient pair and the solid colour are set, whatever the colour type.
    panel->setBackGroundColor(startColor, endColor);
    panel->setBackGroundColor(bgColor);
    panel->setBackGroundColorOpacity(static_cast<uint8_t>(opacity));

    const rapidjson::Value& image = j.getObjectValue(options, "backGroundImageData");
    const int type = j.getIntValue(image, "resourceType", 0);
    panel->setBackGroundImage(getResourcePath(image, "path", type), textureResType(type));

    if (scale9) {
        // Cap insets are read only when nine-slicing is on. Their x and y default to 0, their
        // width and height to 1.
        panel->setBackGroundImageCapInsets(tessel::Rect(
            j.getFloatValue(options, "capInsetsX", 0), j.getFloatValue(options, "capInsetsY", 0),
            j.getFloatValue(options, "capInsetsWidth", 1), j.getFloatValue(options, "capInsetsHeight", 1)));
    }
    panel->setLayoutType(static_cast<Layout::Type>(j.getIntValue(options, "layoutType", 0)));
    panel->setBackGroundImageColor(jsonRgb(options, "colorR", "colorG", "colorB", tessel::ColorRGB(255, 255, 255)));
    panel->setBackGroundImageOpacity(static_cast<uint8_t>(j.getIntValue(options, "opacity", 255)));
    // The shared colour properties are applied last, after everything panel-specific.
    applyJsonColorProperties(panel, options);
}

}  // namespace studio
