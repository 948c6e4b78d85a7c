// The older binary tree form of the common widget properties.
#include "tessel/editor/loader/widget_reader.h"

#include <cstring>
#include <string>

#include "tessel/core/director.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/ui/layout_parameter.h"
#include "tessel/ui/widget.h"

namespace studio {

using tessel::ui::Widget;

namespace {
// Exact, case-sensitive comparison of two keys.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
}  // namespace

// Position, opacity and anchor restart from the widget's current values, but percents, size and
// the adapt-screen flag are left as the previous read stored them.
void WidgetReader::beginBinaryProperties(Widget* widget) {
    if (!widget) return;
    _position = widget->getPosition();
    // The colour resets to white and is pushed to the widget at once, so a node without colour
    // keys ends white.
    _color = tessel::ColorRGB::WHITE;
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _anchorPoint = widget->getAnchorPoint();
}

void WidgetReader::endBinaryProperties(Widget* widget) {
    if (!widget) return;
    // Percents go in before the size and position, so the explicit size and position set below are
    // the last values written.
    widget->setPositionPercent(_positionPercent);
    widget->setSizePercent(_sizePercent);
    // The window size overwrites the pending width and height themselves, so later reads keep the
    // window size until a node sets them.
    if (_isAdaptScreen) {
        const tessel::Size window = tessel::Director::getInstance()->getWinSize();
        _width = window.width;
        _height = window.height;
    }
    widget->setColor(_color);
    widget->setOpacity(_opacity);
    // With ignoreSize on, the pending size is dropped and the widget keeps its own size.
    if (!widget->isIgnoreSize()) widget->setContentSize(tessel::Size(_width, _height));
    widget->setPosition(_position);
    // The anchor is written last, after the position.
    widget->setAnchorPoint(_anchorPoint);
}

void WidgetReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    if (!widget) return;
    // Begin and end run even when document or node is null, so the widget still receives the
    // pending values.
    beginBinaryProperties(widget);
    if (document && node) {
        const int count = node->getChildNum(document);
        for (int i = 0; i < count; ++i) {
            BinaryJsonNode child = node->getChild(document, i);
            // Colour keys are off here: opacity, colour, flips and anchor keys are skipped,
            // leaving white and the widget's own opacity and anchor from begin.
            applyCommonBinaryKey(widget, document, &child, /*colorKeys=*/false);
        }
    }
    endBinaryProperties(widget);
}

// Both parameters are made and take the margin; the type decides which, if
// either, the widget gets.
static void applyBinaryLayoutParameter(WidgetReader& reader, Widget* widget, BinaryJsonDocument* document,
                                       BinaryJsonNode* node) {
    using tessel::ui::LinearLayoutParameter;
    using tessel::ui::RelativeLayoutParameter;
    // Both parameters are made up front because "type" may come after the other keys; if either
    // creation fails, nothing is applied.
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    if (!linear || !relative) return;
    tessel::ui::Margin margin;
    // -1 means no type key was seen, and then neither parameter is set.
    int type = -1;
    const int count = node->getChildNum(document);
    for (int i = 0; i < count; ++i) {
        BinaryJsonNode child = node->getChild(document, i);
        const char* key = child.getName(document);
        const std::string value = child.getValue(document);
        // Type is only recorded here; the choice waits until every key is read, so key order does
        // not matter.
        if (is(key, "type")) type = reader.stringToInt(value);
        else if (is(key, "gravity")) linear->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(reader.stringToInt(value)));
        else if (is(key, "relativeName")) relative->setRelativeName(value);
        else if (is(key, "relativeToName")) relative->setRelativeToName(value);
        else if (is(key, "align")) relative->setAlign(static_cast<RelativeLayoutParameter::RelativeAlign>(reader.stringToInt(value)));
        else if (is(key, "marginLeft")) margin.left = reader.stringToFloat(value);
        else if (is(key, "marginTop")) margin.top = reader.stringToFloat(value);
        else if (is(key, "marginRight")) margin.right = reader.stringToFloat(value);
        else if (is(key, "marginDown")) margin.bottom = reader.stringToFloat(value);
    }
    linear->setMargin(margin);
    relative->setMargin(margin);
    // Type 2 picks relative and 1 picks linear; any other value leaves the widget's parameter as
    // it was.
    if (type == 2) widget->setLayoutParameter(relative);
    else if (type == 1) widget->setLayoutParameter(linear);
}

// The chain tries the base keys first, and the !colorKeys step returns false before any colour key
// is tried, so colour keys count as handled only when the caller asks for them.
bool WidgetReader::applyCommonBinaryKey(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* child,
                                        bool colorKeys) {
    // A missing widget, document or child reports the key as not handled.
    if (!widget || !document || !child) return false;
    const char* key = child->getName(document);
    const std::string value = child->getValue(document);
    // Percents, size and position go only to the pending fields, which endBinaryProperties
    // applies; an empty name becomes "default", and colour and opacity values above 255 wrap in
    // the cast.
    if (is(key, "ignoreSize")) widget->setIgnoreSize(stringToBool(value));
    else if (is(key, "sizeType")) widget->setSizeType(static_cast<Widget::SizeType>(stringToInt(value)));
    else if (is(key, "positionType")) widget->setPositionType(static_cast<Widget::PositionType>(stringToInt(value)));
    else if (is(key, "sizePercentX")) _sizePercent.x = stringToFloat(value);
    else if (is(key, "sizePercentY")) _sizePercent.y = stringToFloat(value);
    else if (is(key, "positionPercentX")) _positionPercent.x = stringToFloat(value);
    else if (is(key, "positionPercentY")) _positionPercent.y = stringToFloat(value);
    else if (is(key, "width")) _width = stringToFloat(value);
    else if (is(key, "height")) _height = stringToFloat(value);
    else if (is(key, "x")) _position.x = stringToFloat(value);
    else if (is(key, "y")) _position.y = stringToFloat(value);
    else if (is(key, "tag")) widget->setTag(stringToInt(value));
    else if (is(key, "actiontag")) widget->setActionTag(stringToInt(value));
    else if (is(key, "touchAble")) widget->setTouchEnabled(stringToBool(value));
    else if (is(key, "name")) widget->setName(value.empty() ? "default" : value);
    else if (is(key, "scaleX")) widget->setScaleX(stringToFloat(value));
    else if (is(key, "scaleY")) widget->setScaleY(stringToFloat(value));
    else if (is(key, "rotation")) widget->setRotation(stringToFloat(value));
    else if (is(key, "visible")) widget->setVisible(stringToBool(value));
    else if (is(key, "ZOrder")) widget->setLocalZOrder(stringToInt(value));
    else if (is(key, "layoutParameter")) applyBinaryLayoutParameter(*this, widget, document, child);
    else if (!colorKeys) return false;
    else if (is(key, "opacity")) _opacity = static_cast<uint8_t>(stringToInt(value));
    else if (is(key, "colorR")) _color.r = static_cast<uint8_t>(stringToInt(value));
    else if (is(key, "colorG")) _color.g = static_cast<uint8_t>(stringToInt(value));
    else if (is(key, "colorB")) _color.b = static_cast<uint8_t>(stringToInt(value));
    else if (is(key, "flipX")) widget->setFlippedX(stringToBool(value));
    else if (is(key, "flipY")) widget->setFlippedY(stringToBool(value));
    else if (is(key, "anchorPointX")) _anchorPoint.x = stringToFloat(value);
    else if (is(key, "anchorPointY")) _anchorPoint.y = stringToFloat(value);
    else return false;
    return true;
}

std::string WidgetReader::getResourcePath(BinaryJsonDocument* document, BinaryJsonNode* node, int resourceType) const {
    // A node with no children gives no path.
    if (!document || !node || node->getChildNum(document) < 1) return "";
    const std::string value = node->getChild(document, 0).getValue(document);
    // Values of up to two characters are refused, so "ab" gives an empty path while "a.png" is
    // kept; type 0 joins the value to GUIReader's file path by plain concatenation.
    if (value.size() <= 2) return "";
    if (resourceType == 1) return value;
    if (resourceType == 0) return GUIReader::getInstance()->getFilePath() + value;
    return "";
}

int WidgetReader::binaryResourceType(BinaryJsonDocument* document, BinaryJsonNode* node) const {
    // Fewer than three children reads as type 0, the directory-joined kind; the third child's text
    // goes through stringToInt, so non-numeric text also gives 0.
    if (!document || !node || node->getChildNum(document) < 3) return 0;
    return stringToInt(node->getChild(document, 2).getValue(document));
}

}  // namespace studio
