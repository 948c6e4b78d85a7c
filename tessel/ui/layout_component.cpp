/*
 * Keeps a node placed and sized inside its parent from stored edges, margins and percentages. The
 * setters store a value and, when the owner has a parent, apply it at once and recompute the
 * margins from the owner's new place. refreshLayout goes the other way: it reads the stored
 * margins and percentages against the parent's current size through layoutAxis, once per axis,
 * then sets position and size. refreshChildLayouts carries the refresh down to each direct child
 * holding a component, whose refreshLayout does the same for its own children, so a refresh
 * continues downward as long as each level's children carry a component.
 */
#include "tessel/ui/layout_component.h"

#include <new>

#include "tessel/scene/node.h"

namespace tessel {
namespace ui {

// Nothrow new may give null, and a failed init deletes the object, so the caller receives either
// an autoreleased, initialized component or null.
LayoutComponent* LayoutComponent::create() {
    auto* component = new (std::nothrow) LayoutComponent();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

LayoutComponent* LayoutComponent::getOrAttach(Node* node) {
    if (!node) return nullptr;
    // The lookup is by name; a component under that name that is not a LayoutComponent is not
    // returned, and a new one is created and added instead.
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(kComponentName))) return existing;
    LayoutComponent* component = create();
    if (component) node->addComponent(component);
    return component;
}

bool LayoutComponent::init() {
    if (!Component::init()) return false;
    setName(kComponentName);
    return true;
}

// Edges

void LayoutComponent::setHorizontalEdge(HorizontalEdge edge) {
    _horizontalEdge = edge;
    // Anchoring to an edge turns position percentage off on this axis. The current x is kept as a
    // fraction of the parent's width: x 30 in a width of 120 gives 0.25.
    if (edge != HorizontalEdge::None) _usingPositionPercentX = false;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    Vec2 position = _owner->getPosition();
    const float width = parent->getContentSize().width;
    if (width != 0.0f) {
        _positionPercentX = position.x / width;
    } else {
        _positionPercentX = 0.0f;
        position.x = 0.0f;
        if (_usingPositionPercentX) _owner->setPosition(position);
    }
    refreshHorizontalMargin();
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge) {
    _verticalEdge = edge;
    // Same steps as setHorizontalEdge, on the y axis against the parent's height.
    if (edge != VerticalEdge::None) _usingPositionPercentY = false;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    Vec2 position = _owner->getPosition();
    const float height = parent->getContentSize().height;
    if (height != 0.0f) {
        _positionPercentY = position.y / height;
    } else {
        _positionPercentY = 0.0f;
        position.y = 0.0f;
        if (_usingPositionPercentY) _owner->setPosition(position);
    }
    refreshVerticalMargin();
}

void LayoutComponent::refreshHorizontalMargin() {
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    const float x = _owner->getPosition().x;
    const float ax = _owner->getAnchorPoint().x;
    const float width = _owner->getContentSize().width;
    // Margins are the gaps between the owner's box and the parent's sides: x 50, anchor 0.5 and
    // width 20 in a parent 200 wide give left 40 and right 140.
    _leftMargin = x - ax * width;
    _rightMargin = parent->getContentSize().width - (x + (1.0f - ax) * width);
}

void LayoutComponent::refreshVerticalMargin() {
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    const float y = _owner->getPosition().y;
    const float ay = _owner->getAnchorPoint().y;
    const float height = _owner->getContentSize().height;
    _bottomMargin = y - ay * height;
    _topMargin = parent->getContentSize().height - (y + (1.0f - ay) * height);
}

// Position percentages

void LayoutComponent::setPositionPercentXEnabled(bool enabled) {
    // Turning percentage on drops the edge, so refreshLayout takes case 0 and uses the percentage;
    // turning it off leaves the edge at None.
    _usingPositionPercentX = enabled;
    if (enabled) _horizontalEdge = HorizontalEdge::None;
}

void LayoutComponent::setPositionPercentYEnabled(bool enabled) {
    _usingPositionPercentY = enabled;
    if (enabled) _verticalEdge = VerticalEdge::None;
}

void LayoutComponent::setPositionPercentX(float percent) {
    _positionPercentX = percent;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    // Moves the owner now but leaves the enable flag as it is: percent 0.25 in a parent 200 wide
    // puts x at 50.
    _owner->setPositionX(parent->getContentSize().width * percent);
    refreshHorizontalMargin();
}

void LayoutComponent::setPositionPercentY(float percent) {
    _positionPercentY = percent;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    _owner->setPositionY(parent->getContentSize().height * percent);
    refreshVerticalMargin();
}

// Size percentages and stretching: a setter never leaves percent and
// stretch both switched on for one axis.

void LayoutComponent::setPercentContentSizeEnabled(bool enabled) {
    _usingPercentWidth = enabled;
    _usingPercentHeight = enabled;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidthEnabled(bool enabled) {
    _usingPercentWidth = enabled;
    if (enabled) _usingStretchWidth = false;
}

void LayoutComponent::setPercentHeightEnabled(bool enabled) {
    _usingPercentHeight = enabled;
    if (enabled) _usingStretchHeight = false;
}

void LayoutComponent::setStretchWidthEnabled(bool enabled) {
    _usingStretchWidth = enabled;
    if (enabled) _usingPercentWidth = false;
}

void LayoutComponent::setStretchHeightEnabled(bool enabled) {
    _usingStretchHeight = enabled;
    if (enabled) _usingPercentHeight = false;
}

// Resizes the owner now without turning percent width on; the height is kept.
void LayoutComponent::setPercentWidth(float percent) {
    _percentWidth = percent;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    Size size = _owner->getContentSize();
    size.width = parent->getContentSize().width * percent;
    _owner->setContentSize(size);
    refreshHorizontalMargin();
}

void LayoutComponent::setPercentHeight(float percent) {
    _percentHeight = percent;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    Size size = _owner->getContentSize();
    size.height = parent->getContentSize().height * percent;
    _owner->setContentSize(size);
    refreshVerticalMargin();
}

// Layout

namespace {

// One axis of refreshLayout. `edge` 0 none, 1 near side (left or bottom),
// 2 far side (right or top), 3 both.
void layoutAxis(int edge, float parentLength, float anchor, float nearMargin, float farMargin, bool stretch,
                bool usePercentLength, float percentLength, bool usePositionPercent, float positionPercent,
                float& length, float& position) {
    // Cases follow the edge enums' values. Without an edge, stretch still sizes from percentLength
    // and places from the near margin; only with edge 3 does stretch fill the space between the
    // margins.
    switch (edge) {
    case 0:
        if (stretch) {
            length = parentLength * percentLength;
            position = nearMargin + length * anchor;
        } else {
            if (usePositionPercent) position = parentLength * positionPercent;
            if (usePercentLength) length = parentLength * percentLength;
        }
        break;
    case 1:
        if (usePercentLength || stretch) length = parentLength * percentLength;
        position = nearMargin + length * anchor;
        break;
    case 2:
        if (usePercentLength || stretch) length = parentLength * percentLength;
        // Parent 200, far margin 10, anchor 0.5 and length 40 give 200 - (10 + 20) = 170, which
        // puts the right edge 10 from the parent's.
        position = parentLength - (farMargin + (1.0f - anchor) * length);
        break;
    case 3:
        if (stretch) {
            // Parent 200 with margins 20 and 30 gives length 150 and, at anchor 0.5, position 95;
            // margins wider than the parent give length 0.
            length = parentLength - nearMargin - farMargin;
            if (length < 0.0f) length = 0.0f;
            position = nearMargin + length * anchor;
        } else {
            if (usePercentLength) length = parentLength * percentLength;
            position = parentLength * positionPercent;
        }
        break;
    default:
        break;
    }
}

}  // namespace

// The stored margins are inputs here and are not recomputed, so an edge-anchored owner keeps its
// distance from that edge when the parent resizes.
void LayoutComponent::refreshLayout() {
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (!parent) return;
    const Size& parentSize = parent->getContentSize();
    const Vec2 anchor = _owner->getAnchorPoint();
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();

    layoutAxis(static_cast<int>(_horizontalEdge), parentSize.width, anchor.x, _leftMargin, _rightMargin,
               _usingStretchWidth, _usingPercentWidth, _percentWidth, _usingPositionPercentX, _positionPercentX,
               size.width, position.x);
    layoutAxis(static_cast<int>(_verticalEdge), parentSize.height, anchor.y, _bottomMargin, _topMargin,
               _usingStretchHeight, _usingPercentHeight, _percentHeight, _usingPositionPercentY,
               _positionPercentY, size.height, position.y);

    _owner->setPosition(position);
    _owner->setContentSize(size);
    // Children are refreshed after the owner has its new size, since their percentages and
    // far-side margins are computed from it.
    refreshChildLayouts(_owner);
}

void refreshChildLayouts(Node* node) {
    if (!node) return;
    // A copy: a refresh may change the children of the node.
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kComponentName));
        // A child that an earlier refresh removed from the node has no parent and is skipped.
        if (component && child->getParent()) component->refreshLayout();
    }
}

}  // namespace ui
}  // namespace tessel
