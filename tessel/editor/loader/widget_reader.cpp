/*
 * Implements the shared widget reader for the editor's XML, the binary scene file's common options
 * table and the older JSON widget object. On the XML path, createOptionsFromXml turns an element
 * into a common options table. applyOptions copies such a table onto a widget, and
 * createNodeFromOptions builds a plain widget and runs applyOptions on it. On the JSON path,
 * applyJsonProperties covers size, position, identity and the layout parameter, while
 * applyJsonColorProperties covers opacity, colour, anchor and flips, so a caller wanting both
 * groups calls both. Resource paths of type 0 are built from GUIReader's current file path.
 */
#include "tessel/editor/loader/widget_reader.h"

#include <cstdlib>

#include "tessel/core/director.h"
#include "tessel/core/string_utils.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/animation/timelines/object_extension_data.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/ui/layout_parameter.h"
#include "tessel/ui/widget.h"

namespace studio {

using tessel::ui::Widget;

namespace {

// Shorthand for the shared JSON helper, so each read below reaches it the same way.
const JsonValueHelper& json() { return *JsonValueHelper::getInstance(); }

// The layout parameter of an older JSON widget object: type 1 linear, type 2
// relative, any other type none (its margins are not read then).
void applyJsonLayoutParameter(Widget* widget, const rapidjson::Value& p) {
    using tessel::ui::LinearLayoutParameter;
    using tessel::ui::RelativeLayoutParameter;
    // Stays null until a known type matches; the early returns leave the widget's existing layout
    // parameter untouched.
    tessel::ui::LayoutParameter* parameter = nullptr;
    // A missing "type" reads as 0 and falls to the last branch, so an object such as {"gravity":1}
    // with no type sets nothing.
    const int type = json().getIntValue(p, "type", 0);
    if (type == 2) {
        RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
        if (!relative) return;
        // The names fall back to empty text whenever the helper yields null.
        const char* name = json().getStringValue(p, "relativeName", "");
        const char* toName = json().getStringValue(p, "relativeToName", "");
        relative->setRelativeName(name ? name : "");
        relative->setRelativeToName(toName ? toName : "");
        relative->setAlign(static_cast<RelativeLayoutParameter::RelativeAlign>(json().getIntValue(p, "align", 0)));
        parameter = relative;
    } else if (type == 1) {
        LinearLayoutParameter* linear = LinearLayoutParameter::create();
        if (!linear) return;
        linear->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(json().getIntValue(p, "gravity", 0)));
        parameter = linear;
    } else {
        return;
    }
    // The margin takes left, top, right and down in that order, and each missing side reads as 0.
    parameter->setMargin(tessel::ui::Margin(json().getFloatValue(p, "marginLeft", 0), json().getFloatValue(p, "marginTop", 0),
                                            json().getFloatValue(p, "marginRight", 0),
                                            json().getFloatValue(p, "marginDown", 0)));
    widget->setLayoutParameter(parameter);
}

}  // namespace

// There is one reader per class, handed out by sharedReader, and createInstance returns that same
// object, so every user shares the pending state of the binary form.
WidgetReader* WidgetReader::getInstance() { return sharedReader<WidgetReader>(); }
tessel::Ref* WidgetReader::createInstance() { return getInstance(); }

// stringToBool captures this and goes through the member stringToInt, so replacing stringToInt
// also changes how booleans read: "1" and "01" are true, while "true" is atoi 0 and so false.
WidgetReader::WidgetReader()
    : stringToInt([](const std::string& s) { return std::atoi(s.c_str()); }),
      stringToBool([this](const std::string& s) { return stringToInt(s) == 1; }),
      stringToFloat([](const std::string& s) { return static_cast<float>(tessel::utils::atof(s.c_str())); }) {}

WidgetReader::~WidgetReader() = default;

// Delegates to resourceTypeFromXml on the raw text.
int WidgetReader::getResourceType(const std::string& type) { return resourceTypeFromXml(type.c_str()); }

// ---------------------------------------------------------------------------
// The editor's XML and the binary scene file.

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    // The widget flag makes both the read and the write treat the element as a widget's common
    // options.
    const CommonOptionsValues values = readCommonOptions(objectData, /*widget=*/true);
    return tableOffset(writeCommonOptions(builder, values, /*widget=*/true));
}

void WidgetReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    // A node that is not a widget, or a missing table, leaves the node unchanged.
    auto* widget = dynamic_cast<Widget*>(node);
    const auto* o = asTable<CsbCommonOptions>(table);
    if (!widget || !o) return;

    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // The anchor starts at (0,0), and the later anchor step replaces it only when the table
    // carries an anchor point.
    widget->setAnchorPoint(tessel::Vec2(0, 0));

    // Whatever the table says about ignoring the size, the widget ends with
    // it off and routes its percentages through its layout component.
    widget->setUnifiedSize(true);
    widget->setIgnoreSize(o->ignoreSize());
    widget->setUnifiedSize(false);
    widget->setLayoutComponentEnabled(true);
    widget->setIgnoreSize(false);
    if (const CsbSize* size = o->size()) widget->setContentSize(tessel::Size(size->width(), size->height()));

    widget->setTag(o->tag());
    widget->setActionTag(o->actionTag());
    // The extension data holds the custom property (empty when absent) and repeats the action tag;
    // if creation fails, the widget simply gets no user object.
    if (ObjectExtensionData* data = ObjectExtensionData::create()) {
        data->setCustomProperty(o->customProperty() ? o->customProperty()->str() : std::string());
        data->setActionTag(o->actionTag());
        widget->setUserObject(data);
    }

    widget->setTouchEnabled(o->touchEnabled());
    // The name is set only when present, so a table without one keeps the widget's current name.
    if (o->name()) widget->setName(o->name()->str());
    if (const CsbVec2* p = o->position()) widget->setPosition(tessel::Vec2(p->x(), p->y()));
    if (const CsbVec2* s = o->scale()) {
        widget->setScaleX(s->x());
        widget->setScaleY(s->y());
    }
    if (const CsbVec2* r = o->rotationSkew()) {
        widget->setRotationSkewX(r->x());
        widget->setRotationSkewY(r->y());
    }
    widget->setVisible(o->visible());
    widget->setLocalZOrder(o->zOrder());

    // The colour's own alpha is not the opacity; slot 5 is.
    if (const CsbColor* c = o->color()) widget->setColor(tessel::ColorRGB(c->r(), c->g(), c->b()));
    widget->setOpacity(o->alpha());
    if (const CsbVec2* a = o->anchorPoint()) widget->setAnchorPoint(tessel::Vec2(a->x(), a->y()));
    widget->setFlippedX(o->flipX());
    widget->setFlippedY(o->flipY());

    // Missing callback strings become empty rather than keeping earlier values.
    widget->setCallbackType(o->callBackType() ? o->callBackType()->str() : std::string());
    widget->setCallbackName(o->callBackName() ? o->callBackName()->str() : std::string());
    // Runs last, after size, position and anchor are in place.
    applyLayoutComponent(widget, o);
}

void WidgetReader::applyLayoutComponent(Widget* widget, const CsbCommonOptions* options) {
    applyLayoutComponentOptions(widget, options);
}

tessel::Node* WidgetReader::createNodeFromOptions(const flatbuffers::Table* options) {
    // When creation fails, null is returned and no options are applied.
    Widget* widget = Widget::create();
    if (widget) applyOptions(widget, options);
    return widget;
}

bool WidgetReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    // Only the common options table is verified here.
    return asTable<CsbCommonOptions>(options)->Verify(verifier);
}

// ---------------------------------------------------------------------------
// The older JSON widget object.

void WidgetReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    if (!widget) return;
    const JsonValueHelper& j = json();
    // ignoreSize and visible are applied only when present, so their absence keeps the widget's
    // current values; every other key falls back to its default.
    if (j.hasMember(options, "ignoreSize")) widget->setIgnoreSize(j.getBoolValue(options, "ignoreSize"));
    widget->setSizeType(static_cast<Widget::SizeType>(j.getIntValue(options, "sizeType", 0)));
    widget->setPositionType(static_cast<Widget::PositionType>(j.getIntValue(options, "positionType", 0)));
    widget->setSizePercent(tessel::Vec2(j.getFloatValue(options, "sizePercentX", 0),
                                        j.getFloatValue(options, "sizePercentY", 0)));
    widget->setPositionPercent(tessel::Vec2(j.getFloatValue(options, "positionPercentX", 0),
                                            j.getFloatValue(options, "positionPercentY", 0)));
    // adaptScreen wins over width and height: when it is true, the window size is used and the
    // stored size is not read.
    if (j.getBoolValue(options, "adaptScreen", false)) {
        widget->setContentSize(tessel::Director::getInstance()->getWinSize());
    } else {
        widget->setContentSize(tessel::Size(j.getFloatValue(options, "width", 0), j.getFloatValue(options, "height", 0)));
    }
    widget->setTag(j.getIntValue(options, "tag", 0));
    widget->setActionTag(j.getIntValue(options, "actiontag", 0));
    widget->setTouchEnabled(j.getBoolValue(options, "touchAble", false));
    widget->setName(j.getStringValue(options, "name", "default"));
    widget->setPosition(tessel::Vec2(j.getFloatValue(options, "x", 0), j.getFloatValue(options, "y", 0)));
    // Scale defaults to 1, so a missing scale leaves the widget at full size.
    widget->setScaleX(j.getFloatValue(options, "scaleX", 1));
    widget->setScaleY(j.getFloatValue(options, "scaleY", 1));
    widget->setRotation(j.getFloatValue(options, "rotation", 0));
    if (j.hasMember(options, "visible")) widget->setVisible(j.getBoolValue(options, "visible"));
    widget->setLocalZOrder(j.getIntValue(options, "ZOrder", 0));
    // Only a present layoutParameter object is read, and an unknown type inside it still sets
    // nothing.
    if (j.hasMember(options, "layoutParameter")) {
        applyJsonLayoutParameter(widget, j.getObjectValue(options, "layoutParameter"));
    }
}

void WidgetReader::applyJsonColorProperties(Widget* widget, const rapidjson::Value& options) {
    if (!widget) return;
    const JsonValueHelper& j = json();
    // Opacity keeps only its low eight bits, so 300 becomes 44; when the key is absent, the
    // current opacity stays.
    if (j.hasMember(options, "opacity")) widget->setOpacity(static_cast<uint8_t>(j.getIntValue(options, "opacity") & 255));
    // Each channel defaults to 255, so an object without colour keys turns the widget white;
    // larger values wrap in the cast, so 256 becomes 0.
    const int r = j.getIntValue(options, "colorR", 255);
    const int g = j.getIntValue(options, "colorG", 255);
    const int b = j.getIntValue(options, "colorB", 255);
    widget->setColor(tessel::ColorRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    const bool hasX = j.hasMember(options, "anchorPointX");
    const bool hasY = j.hasMember(options, "anchorPointY");
    // A side given on its own keeps the other side of the current anchor, so a current (0.5,0.5)
    // with only anchorPointX 0 gives (0,0.5).
    if (hasX || hasY) {
        const tessel::Vec2 current = widget->getAnchorPoint();
        widget->setAnchorPoint(tessel::Vec2(hasX ? j.getFloatValue(options, "anchorPointX") : current.x,
                                            hasY ? j.getFloatValue(options, "anchorPointY") : current.y));
    }
    // Flips are always written, false when missing.
    widget->setFlippedX(j.getBoolValue(options, "flipX", false));
    widget->setFlippedY(j.getBoolValue(options, "flipY", false));
}

std::string WidgetReader::getResourcePath(const rapidjson::Value& object, const std::string& key,
                                          int resourceType) const {
    // A missing member, or one that is not a string, gives an empty path.
    const rapidjson::Value* member = JsonValueHelper::member(object, key.c_str());
    if (!member || !member->IsString()) return "";
    // The length comes from the value, so the whole stored text is kept.
    const std::string value(member->GetString(), member->GetStringLength());
    if (resourceType == 1) return value;
    // The directory is joined by plain concatenation, so "ui/" and "btn.png" give "ui/btn.png"; no
    // separator is added.
    if (resourceType == 0) return GUIReader::getInstance()->getFilePath() + value;
    return "";
}

}  // namespace studio
