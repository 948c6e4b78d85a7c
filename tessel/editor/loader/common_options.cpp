/*
 * Reads the properties all nodes share from one XML node element into plain values, and writes
 * those values as the common-options and layout tables of the binary scene format. At load time it
 * turns a layout record back into the node's layout component. It also reads blend functions and
 * resource elements and writes resources. On a resource element naming a sprite-sheet frame,
 * readResource also records the sheet in the converter context. Reading fills a defaulted
 * CommonOptionsValues from attributes first, then from child elements.
 */
#include "tessel/editor/loader/common_options.h"

#include <cstring>

#include <tinyxml2.h>

#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/csd_converter_context.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/scene/node.h"
#include "tessel/ui/layout_component.h"

namespace studio {

namespace {

// Exact, case-sensitive comparison of two C strings.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The else-if chain takes the first matching name, so each attribute sets at most one field;
// unknown names fall through untouched. Numeric values narrowed to uint8_t wrap modulo 256, so an
// "Alpha" of 300 is stored as 44.
void readAttribute(CommonOptionsValues& v, const char* name, const char* value, bool widget) {
    LayoutComponentValues& l = v.layout;
    // Widgets parse "ActionTag" with atol cast to int, plain nodes with xmlInt; the callback names
    // are read only for widgets and otherwise match no branch.
    if (is(name, "Name")) v.name = value;
    else if (is(name, "ActionTag")) v.actionTag = widget ? static_cast<int>(std::atol(value)) : xmlInt(value);
    else if (is(name, "RotationSkewX")) v.rotationSkewX = xmlFloat(value);
    else if (is(name, "RotationSkewY")) v.rotationSkewY = xmlFloat(value);
    else if (is(name, "FlipX")) v.flipX = xmlBool(value);
    else if (is(name, "FlipY")) v.flipY = xmlBool(value);
    else if (is(name, "VisibleForFrame")) v.visible = xmlBool(value);
    else if (is(name, "TouchEnable")) v.touchEnabled = xmlBool(value);
    else if (is(name, "ZOrder")) v.zOrder = xmlInt(value);
    else if (is(name, "Alpha")) v.alpha = static_cast<uint8_t>(xmlInt(value));
    else if (is(name, "Tag")) v.tag = xmlInt(value);
    else if (is(name, "UserData")) v.customProperty = value;
    else if (is(name, "FrameEvent")) v.frameEvent = value;
    else if (widget && is(name, "CallBackType")) v.callBackType = value;
    else if (widget && is(name, "CallBackName")) v.callBackName = value;
    else if (is(name, "PositionPercentXEnabled")) l.positionPercentXEnabled = xmlBool(value);
    else if (is(name, "PositionPercentYEnabled")) l.positionPercentYEnabled = xmlBool(value);
    else if (is(name, "PercentWidthEnabled")) l.percentWidthEnabled = xmlBool(value);
    else if (is(name, "PercentHeightEnabled")) l.percentHeightEnabled = xmlBool(value);
    else if (is(name, "StretchWidthEnable")) l.stretchWidthEnabled = xmlBool(value);
    else if (is(name, "StretchHeightEnable")) l.stretchHeightEnabled = xmlBool(value);
    else if (is(name, "HorizontalEdge")) l.horizontalEdge = value;
    else if (is(name, "VerticalEdge")) l.verticalEdge = value;
    else if (is(name, "LeftMargin")) l.leftMargin = xmlFloat(value);
    else if (is(name, "RightMargin")) l.rightMargin = xmlFloat(value);
    else if (is(name, "TopMargin")) l.topMargin = xmlFloat(value);
    else if (is(name, "BottomMargin")) l.bottomMargin = xmlFloat(value);
    // "Rotation", "Visible" and every other attribute are not common options.
}

// Sets `x` and `y` from the attributes of that name that the element has.
void readPair(const tinyxml2::XMLElement* e, const char* xName, const char* yName, float& x, float& y) {
    // An attribute that is missing leaves the default in place; if a name repeats, its last value
    // wins.
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        if (is(a->Name(), xName)) x = xmlFloat(a->Value());
        else if (is(a->Name(), yName)) y = xmlFloat(a->Value());
    }
}

// Each known child fills one pair of fields; unknown children are ignored. "AnchorPoint" reads its
// values from "ScaleX" and "ScaleY", just as "Scale" does.
void readChild(CommonOptionsValues& v, const tinyxml2::XMLElement* child) {
    const char* name = child->Name();
    if (is(name, "Position")) readPair(child, "X", "Y", v.positionX, v.positionY);
    else if (is(name, "Scale")) readPair(child, "ScaleX", "ScaleY", v.scaleX, v.scaleY);
    else if (is(name, "AnchorPoint")) readPair(child, "ScaleX", "ScaleY", v.anchorX, v.anchorY);
    else if (is(name, "Size")) readPair(child, "X", "Y", v.width, v.height);
    else if (is(name, "PrePosition")) readPair(child, "X", "Y", v.layout.positionPercentX, v.layout.positionPercentY);
    else if (is(name, "PreSize")) readPair(child, "X", "Y", v.layout.percentWidth, v.layout.percentHeight);
    else if (is(name, "CColor")) {
        // Each colour channel goes through the same uint8_t wrap as "Alpha"; any channel not given
        // keeps 255.
        for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a; a = a->Next()) {
            const auto byte = static_cast<uint8_t>(xmlInt(a->Value()));
            if (is(a->Name(), "A")) v.colorA = byte;
            else if (is(a->Name(), "R")) v.colorR = byte;
            else if (is(a->Name(), "G")) v.colorG = byte;
            else if (is(a->Name(), "B")) v.colorB = byte;
        }
    }
}

}  // namespace

// A null element yields the defaults, for example scale (1, 1), alpha 255, visible true and an
// anchor of (0, 0).
CommonOptionsValues readCommonOptions(const tinyxml2::XMLElement* objectData, bool widget) {
    CommonOptionsValues v;
    if (!objectData) return v;
    for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
        readAttribute(v, a->Name(), a->Value(), widget);
    }
    for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
        readChild(v, c);
    }
    return v;
}

// FlatBuffers needs every string and sub-table finished before the enclosing table starts, so the
// layout record and all strings are created first and the common table comes last.
flatbuffers::Offset<CsbCommonOptions> writeCommonOptions(flatbuffers::FlatBufferBuilder* builder,
                                                          const CommonOptionsValues& v, bool widget) {
    const LayoutComponentValues& l = v.layout;
    auto horizontalEdge = builder->CreateString(l.horizontalEdge);
    auto verticalEdge = builder->CreateString(l.verticalEdge);
    auto layout = CreateCsbLayoutComponent(*builder, l.positionPercentXEnabled, l.positionPercentYEnabled,
                                           l.positionPercentX, l.positionPercentY, l.percentWidthEnabled,
                                           l.percentHeightEnabled, l.percentWidth, l.percentHeight,
                                           l.stretchWidthEnabled, l.stretchHeightEnabled, horizontalEdge,
                                           verticalEdge, l.leftMargin, l.rightMargin, l.topMargin, l.bottomMargin);
    auto name = builder->CreateString(v.name);
    auto frameEvent = builder->CreateString(v.frameEvent);
    auto customProperty = builder->CreateString(v.customProperty);
    // For plain nodes these offsets stay null, so the callback fields are left out of the table
    // rather than written as empty strings.
    flatbuffers::Offset<flatbuffers::String> callBackType, callBackName;
    if (widget) {
        callBackType = builder->CreateString(v.callBackType);
        callBackName = builder->CreateString(v.callBackName);
    }
    // Vectors, colour and size are inline structs: they are passed by address and copied into the
    // table as it is built.
    const CsbVec2 rotationSkew(v.rotationSkewX, v.rotationSkewY);
    const CsbVec2 position(v.positionX, v.positionY);
    const CsbVec2 scale(v.scaleX, v.scaleY);
    const CsbVec2 anchor(v.anchorX, v.anchorY);
    const CsbColor color(v.colorA, v.colorR, v.colorG, v.colorB);
    const CsbSize size(v.width, v.height);
    return CreateCsbCommonOptions(*builder, name, v.actionTag, &rotationSkew, v.zOrder, v.visible, v.alpha, v.tag,
                                  &position, &scale, &anchor, &color, &size, v.flipX, v.flipY,
                                  /*ignoreSize=*/false, v.touchEnabled, frameEvent, customProperty, callBackType,
                                  callBackName, layout);
}

// A missing or unknown edge name gives 0; "LeftEdge", "RightEdge" and "BothEdge" give 1, 2 and 3.
int horizontalEdgeValue(const flatbuffers::String* edge) {
    if (!edge) return 0;
    if (is(edge->c_str(), "LeftEdge")) return 1;
    if (is(edge->c_str(), "RightEdge")) return 2;
    if (is(edge->c_str(), "BothEdge")) return 3;
    return 0;
}

// Same mapping for the vertical edge: "BottomEdge" 1, "TopEdge" 2, "BothEdge" 3, anything else 0.
int verticalEdgeValue(const flatbuffers::String* edge) {
    if (!edge) return 0;
    if (is(edge->c_str(), "BottomEdge")) return 1;
    if (is(edge->c_str(), "TopEdge")) return 2;
    if (is(edge->c_str(), "BothEdge")) return 3;
    return 0;
}

void applyLayoutComponentOptions(tessel::Node* node, const CsbCommonOptions* options) {
    using tessel::ui::LayoutComponent;
    const CsbLayoutComponent* l = options ? options->layoutComponent() : nullptr;
    // A node without a layout record gets no component at all, not a defaulted one.
    if (!node || !l) return;
    LayoutComponent* c = LayoutComponent::getOrAttach(node);
    if (!c) return;
    // Enable flags are set before their values, and edges before margins; keep that order when
    // adding setters.
    c->setPositionPercentXEnabled(l->positionPercentXEnabled());
    c->setPositionPercentYEnabled(l->positionPercentYEnabled());
    c->setPositionPercentX(l->positionPercentX());
    c->setPositionPercentY(l->positionPercentY());
    c->setPercentWidthEnabled(l->percentWidthEnabled());
    c->setPercentHeightEnabled(l->percentHeightEnabled());
    c->setPercentWidth(l->percentWidth());
    c->setPercentHeight(l->percentHeight());
    c->setStretchWidthEnabled(l->stretchWidthEnabled());
    c->setStretchHeightEnabled(l->stretchHeightEnabled());
    // The 0 to 3 codes from the helpers above are cast straight to the component's edge enums.
    c->setHorizontalEdge(static_cast<LayoutComponent::HorizontalEdge>(horizontalEdgeValue(l->horizontalEdge())));
    c->setVerticalEdge(static_cast<LayoutComponent::VerticalEdge>(verticalEdgeValue(l->verticalEdge())));
    c->setTopMargin(l->topMargin());
    c->setBottomMargin(l->bottomMargin());
    c->setLeftMargin(l->leftMargin());
    c->setRightMargin(l->rightMargin());
}

// Only the first "BlendFunc" child is read; a missing child or attribute keeps the defaults in
// BlendValues.
BlendValues readBlendFunc(const tinyxml2::XMLElement* objectData) {
    BlendValues b;
    const tinyxml2::XMLElement* e = objectData ? objectData->FirstChildElement("BlendFunc") : nullptr;
    if (!e) return b;
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        if (is(a->Name(), "Src")) b.src = xmlInt(a->Value());
        else if (is(a->Name(), "Dst")) b.dst = xmlInt(a->Value());
    }
    return b;
}

int resourceTypeFromXml(const char* type) {
    // A null type counts as a plain file (0), just like "Normal" and "Default".
    if (!type) return 0;
    return (is(type, "Normal") || is(type, "Default")) ? 0 : 1;
}

// Only the first child with `childName` is read. A missing child gives empty strings and type 0.
ResourceValues readResource(const tinyxml2::XMLElement* objectData, const char* childName, bool readType) {
    ResourceValues r;
    const tinyxml2::XMLElement* e = objectData ? objectData->FirstChildElement(childName) : nullptr;
    if (!e) return r;
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        if (is(a->Name(), "Path")) r.path = a->Value();
        else if (is(a->Name(), "Plist")) r.plist = a->Value();
        else if (readType && is(a->Name(), "Type")) r.type = resourceTypeFromXml(a->Value());
    }
    // Only sprite-frame resources register their sheet, so with `readType` false nothing is ever
    // recorded.
    if (r.type == 1) CsdConverterContext::getInstance()->addSpriteSheet(r.plist);
    return r;
}

flatbuffers::Offset<CsbResource> writeResource(flatbuffers::FlatBufferBuilder* builder, const ResourceValues& r) {
    // Both strings are created before the resource table, and empty strings are still written.
    auto path = builder->CreateString(r.path);
    auto plist = builder->CreateString(r.plist);
    return CreateCsbResource(*builder, path, plist, r.type);
}

}  // namespace studio
