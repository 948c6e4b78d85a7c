// Sizes and positions of widgets: absolute, in percent of the parent, or
// through the layout component.
#include "tessel/ui/layout_component.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace ui {

namespace {
float ratio(float value, float whole) { return whole > 0.0f ? value / whole : 0.0f; }
}  // namespace

LayoutComponent* Widget::getOrCreateLayoutComponent() { return LayoutComponent::getOrAttach(this); }

Size Widget::parentContentSize() const {
    if (auto* widget = dynamic_cast<Widget*>(_parent)) return widget->getContentSize();
    return _parent ? _parent->getContentSize() : Size();
}

void Widget::setContentSize(const Size& size) {
    _customSize = size;
    // With ignore size the renderer's size wins; the anchor in points then
    // follows that size, not the one asked for.
    ProtectedNode::setContentSize((!_unifySize && _ignoreSize) ? getRendererSize() : size);
    if (!_usingLayoutComponent && _running) {
        const Size parentSize = parentContentSize();
        _sizePercent = Vec2(ratio(_customSize.width, parentSize.width), ratio(_customSize.height, parentSize.height));
    }
    onSizeChanged();
}

void Widget::setIgnoreSize(bool ignore) {
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) return;
    _ignoreSize = ignore;
    setContentSize(_ignoreSize ? getRendererSize() : _customSize);
}

void Widget::applyRendererSize(const Size& rendererSize) {
    if (_unifySize || _ignoreSize) {
        setContentSize(rendererSize);
    } else {
        setContentSize(_customSize);
    }
}

void Widget::setSizePercent(const Vec2& percent) {
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        if (!component) return;
        component->setPercentContentSizeEnabled(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    _sizePercent = percent;
    Size custom = _customSize;
    if (_running) {
        const Size parentSize = parentContentSize();
        custom = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    setContentSize(_ignoreSize ? getRendererSize() : custom);
    _customSize = custom;
}

void Widget::setSizeType(SizeType type) {
    _sizeType = type;
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setPercentContentSizeEnabled(type == SizeType::PERCENT);
        }
    }
}

void Widget::setPositionType(PositionType type) {
    _positionType = type;
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            const bool percent = type != PositionType::ABSOLUTE;
            component->setPositionPercentXEnabled(percent);
            component->setPositionPercentYEnabled(percent);
        }
    }
}

void Widget::onSizeChanged() {
    if (_usingLayoutComponent) return;
    // A child's resizing may take it or its siblings out, or free them: the
    // walk goes on over the children as they stood, skipping those gone.
    walkChildren(_children, [this](Node* child) {
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition(_contentSize);
    });
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    if (_sizeType == SizeType::PERCENT) {
        const Size custom(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getRendererSize() : custom);
        _customSize = custom;
    } else {
        setContentSize(_ignoreSize ? getRendererSize() : _customSize);
        _sizePercent = Vec2(ratio(_customSize.width, parentSize.width), ratio(_customSize.height, parentSize.height));
    }

    Vec2 position = getPosition();
    if (_positionType == PositionType::PERCENT) {
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
    } else if (parentSize.width > 0.0f && parentSize.height > 0.0f) {
        _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
    } else {
        _positionPercent = Vec2();
    }
    setPosition(position);
}

void Widget::setPosition(const Vec2& position) {
    if (!_usingLayoutComponent && _running) {
        if (auto* parent = dynamic_cast<Widget*>(_parent)) {
            const Size& size = parent->getContentSize();
            if (size.width > 0.0f && size.height > 0.0f) {
                _positionPercent = Vec2(position.x / size.width, position.y / size.height);
            } else {
                _positionPercent = Vec2();
            }
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent) {
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setPositionPercentX(percent.x);
            component->setPositionPercentY(percent.y);
            component->refreshLayout();
        }
        return;
    }
    _positionPercent = percent;
    if (_running) {
        if (auto* parent = dynamic_cast<Widget*>(_parent)) {
            const Size& size = parent->getContentSize();
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent() {
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
        }
    }
    return _positionPercent;
}

float Widget::getLeftBoundary() const { return getPosition().x - getAnchorPoint().x * _contentSize.width; }
float Widget::getBottomBoundary() const { return getPosition().y - getAnchorPoint().y * _contentSize.height; }
float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width; }
float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height; }

}  // namespace ui
}  // namespace tessel
