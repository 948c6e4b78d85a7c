// The older binary tree form of the common widget properties.
#include "tessel/editor/loader/widget_reader.h"

#include "tessel/core/director.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/ui/widget.h"

namespace studio {

using tessel::ui::Widget;

void WidgetReader::beginBinaryProperties(Widget* widget) {
    if (!widget) return;
    _position = widget->getPosition();
    _color = tessel::ColorRGB::WHITE;
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _anchorPoint = widget->getAnchorPoint();
}

void WidgetReader::endBinaryProperties(Widget* widget) {
    if (!widget) return;
    widget->setPositionPercent(_positionPercent);
    widget->setSizePercent(_sizePercent);
    if (_isAdaptScreen) {
        const tessel::Size window = tessel::Director::getInstance()->getWinSize();
        _width = window.width;
        _height = window.height;
    }
    widget->setColor(_color);
    widget->setOpacity(_opacity);
    if (!widget->isIgnoreSize()) widget->setContentSize(tessel::Size(_width, _height));
    widget->setPosition(_position);
    widget->setAnchorPoint(_anchorPoint);
}

// The binary tree's node access arrives with the older formats; until then
// a binary widget node keeps the widget as the bracket leaves it.
void WidgetReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument*, BinaryJsonNode*) {
    beginBinaryProperties(widget);
    endBinaryProperties(widget);
}

bool WidgetReader::applyCommonBinaryKey(Widget*, BinaryJsonDocument*, BinaryJsonNode*, bool) { return false; }

std::string WidgetReader::getResourcePath(BinaryJsonDocument*, BinaryJsonNode*, int) const { return ""; }

}  // namespace studio
