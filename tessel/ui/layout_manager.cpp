/*
 * Three layout managers position the elements of a LayoutProtocol. Each doLayout reads the
 * layout's content size and elements, and only elements that are Widgets carrying the manager's
 * kind of layout parameter are moved. The vertical manager stacks widgets downward from the top
 * edge and the horizontal one rightward from the left, each carrying a running edge from one
 * widget to the next. The relative manager places widgets against the layout or a named sibling in
 * repeated passes; its helpers share state through member fields that doLayout fills at the start
 * and resets at the end.
 */
#include "tessel/ui/layout_manager.h"

#include <new>

#include "tessel/ui/layout.h"

namespace tessel {
namespace ui {

namespace {

template <typename T>
T* autoreleased(T* object) {
    // Passes null through, so a failed nothrow new makes create return null.
    if (object) object->autorelease();
    return object;
}

// The widget and its parameter when the child takes part under this kind.
template <typename Parameter>
Parameter* parameterOf(Node* child, Widget** widget) {
    *widget = dynamic_cast<Widget*>(child);
    // Null for a non-Widget child or for one whose parameter is of another type; *widget is set
    // either way.
    return *widget ? dynamic_cast<Parameter*>((*widget)->getLayoutParameter()) : nullptr;
}

}  // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearVerticalLayoutManager());
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size size = layout->getLayoutContentSize();
    const Vector<Node*> children = layout->getLayoutElements();
    // Holds the previous widget's bottom minus its bottom margin, starting at the top of the
    // content area.
    float top = size.height;
    for (Node* child : children) {
        Widget* widget = nullptr;
        auto* parameter = parameterOf<LinearLayoutParameter>(child, &widget);
        if (!parameter) continue;
        const Vec2 anchor = widget->getAnchorPoint();
        const Size& cs = widget->getContentSize();
        const Margin& margin = parameter->getMargin();
        float x;
        // Default gravity puts the left edge at 0; RIGHT puts the right edge at the width, and
        // CENTER_HORIZONTAL the centre at half the width.
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = size.width - (1.0f - anchor.x) * cs.width;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            x = size.width * 0.5f - (0.5f - anchor.x) * cs.width;
            break;
        default:
            x = anchor.x * cs.width;
            break;
        }
        x += margin.left;
        // Height 300 and a child 40 tall with anchor 0.5 and top margin 10 give y = 300 - 20 - 10
        // = 270; with bottom margin 5 the next top is 270 - 20 - 5 = 245.
        const float y = top - (1.0f - anchor.y) * cs.height - margin.top;
        // Calls Node's setPosition rather than any override in Widget; the next top is read back
        // from the position actually stored.
        widget->Node::setPosition(x, y);
        top = widget->getPositionY() - anchor.y * cs.height - margin.bottom;
    }
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearHorizontalLayoutManager());
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size size = layout->getLayoutContentSize();
    const Vector<Node*> children = layout->getLayoutElements();
    // Holds the previous widget's right edge plus its right margin.
    float left = 0.0f;
    for (Node* child : children) {
        Widget* widget = nullptr;
        auto* parameter = parameterOf<LinearLayoutParameter>(child, &widget);
        if (!parameter) continue;
        const Vec2 anchor = widget->getAnchorPoint();
        const Size& cs = widget->getContentSize();
        const Margin& margin = parameter->getMargin();
        float y;
        // Default gravity is top here; BOTTOM and CENTER_VERTICAL move the widget down.
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = anchor.y * cs.height;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            y = size.height * 0.5f - (0.5f - anchor.y) * cs.height;
            break;
        default:
            y = size.height - (1.0f - anchor.y) * cs.height;
            break;
        }
        // Left 0 and a child 50 wide with anchor 0.5 and left margin 10 give x = 35. This manager
        // does not use the bottom margin.
        const float x = left + anchor.x * cs.width + margin.left;
        y -= margin.top;
        widget->setPosition(Vec2(x, y));
        // The next widget starts at this one's right boundary as Widget reports it, plus the right
        // margin.
        left = widget->getRightBoundary() + margin.right;
    }
}

RelativeLayoutManager* RelativeLayoutManager::create() {
    return autoreleased(new (std::nothrow) RelativeLayoutManager());
}

Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout) {
    Vector<Widget*> widgets;
    for (Node* child : layout->getLayoutElements()) {
        Widget* widget = nullptr;
        if (auto* parameter = parameterOf<RelativeLayoutParameter>(child, &widget)) {
            // Every participating widget starts the layout unplaced, so positions from an earlier
            // layout are not treated as settled.
            parameter->setPlaced(false);
            widgets.pushBack(widget);
        }
    }
    // One doLayout pass per widget: enough for a chain in which each widget waits on the one
    // listed after it.
    _unlayoutChildCount = static_cast<long>(widgets.size());
    return widgets;
}

Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    // Reset first, so a widget without a named sibling does not leave the previous widget's
    // parameter behind.
    _relativeWidgetLP = nullptr;
    auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    const std::string& relativeName = parameter->getRelativeToName();
    // The first sibling whose own relative name matches wins. The casts need no check because
    // getAllWidgets kept only widgets with relative parameters.
    if (relativeName.empty()) return nullptr;
    for (Widget* sibling : _widgetChildren) {
        auto* siblingParameter = static_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter());
        if (siblingParameter->getRelativeName() == relativeName) {
            _relativeWidgetLP = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    using Align = RelativeLayoutParameter::RelativeAlign;
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getContentSize();
    const Size ls = layout->getLayoutContentSize();
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;

    Widget* relative = getRelativeWidget(_widget);
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Align align = parameter->getAlign();
    const int alignValue = static_cast<int>(align);

    // Only LOCATION_ aligns wait, relying on those enum values lying between ABOVE_LEFTALIGN and
    // BELOW_RIGHTALIGN; a sibling that is found but not yet placed defers this widget to a later
    // pass. An align against the parent ignores the sibling.
    if (alignValue >= static_cast<int>(Align::LOCATION_ABOVE_LEFTALIGN) &&
        alignValue <= static_cast<int>(Align::LOCATION_BELOW_RIGHTALIGN) && relative && _relativeWidgetLP &&
        !_relativeWidgetLP->isPlaced()) {
        return false;
    }
    // Against a sibling: its boundaries and size.
    float rl = 0, rr = 0, rb = 0, rt = 0, rw = 0, rh = 0;
    if (relative) {
        rl = relative->getLeftBoundary();
        rr = relative->getRightBoundary();
        rb = relative->getBottomBoundary();
        rt = relative->getTopBoundary();
        rw = relative->getContentSize().width;
        rh = relative->getContentSize().height;
    }
    // A LOCATION_ align whose sibling is missing leaves the position at 0,0, and the margins are
    // still added to it.
    const bool against = relative != nullptr;
    float& x = _finalPositionX;
    float& y = _finalPositionY;
    switch (align) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        x = ap.x * cs.width;
        y = ls.height - (1.0f - ap.y) * cs.height;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
        x = ls.width * 0.5f - cs.width * (0.5f - ap.x);
        y = ls.height - (1.0f - ap.y) * cs.height;
        break;
    case Align::PARENT_TOP_RIGHT:
        x = ls.width - (1.0f - ap.x) * cs.width;
        y = ls.height - (1.0f - ap.y) * cs.height;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
        x = ap.x * cs.width;
        y = ls.height * 0.5f - cs.height * (0.5f - ap.y);
        break;
    case Align::CENTER_IN_PARENT:
        x = ls.width * 0.5f - cs.width * (0.5f - ap.x);
        y = ls.height * 0.5f - cs.height * (0.5f - ap.y);
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
        x = ls.width - (1.0f - ap.x) * cs.width;
        y = ls.height * 0.5f - cs.height * (0.5f - ap.y);
        break;
    case Align::PARENT_LEFT_BOTTOM:
        x = ap.x * cs.width;
        y = ap.y * cs.height;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
        x = ls.width * 0.5f - cs.width * (0.5f - ap.x);
        y = ap.y * cs.height;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
        x = ls.width - (1.0f - ap.x) * cs.width;
        y = ap.y * cs.height;
        break;
    // Sibling left 10 and top 60, with a 30x20 widget at anchor 0.5, give x 25 and y 70, so the
    // widget's bottom-left corner sits on the sibling's top-left.
    case Align::LOCATION_ABOVE_LEFTALIGN:
        if (against) {
            x = rl + ap.x * cs.width;
            y = rt + ap.y * cs.height;
        }
        break;
    case Align::LOCATION_ABOVE_CENTER:
        if (against) {
            // Centred over the sibling: its mid x, plus the anchor offset, minus half the widget's
            // width.
            x = rl + rw * 0.5f + ap.x * cs.width - cs.width * 0.5f;
            y = rt + ap.y * cs.height;
        }
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        if (against) {
            x = rr - (1.0f - ap.x) * cs.width;
            y = rt + ap.y * cs.height;
        }
        break;
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        if (against) {
            x = rl - (1.0f - ap.x) * cs.width;
            y = rt - (1.0f - ap.y) * cs.height;
        }
        break;
    case Align::LOCATION_LEFT_OF_CENTER:
        if (against) {
            x = rl - (1.0f - ap.x) * cs.width;
            y = rb + rh * 0.5f + ap.y * cs.height - cs.height * 0.5f;
        }
        break;
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        if (against) {
            x = rl - (1.0f - ap.x) * cs.width;
            y = rb + ap.y * cs.height;
        }
        break;
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        if (against) {
            x = rr + ap.x * cs.width;
            y = rt - (1.0f - ap.y) * cs.height;
        }
        break;
    case Align::LOCATION_RIGHT_OF_CENTER:
        if (against) {
            x = rr + ap.x * cs.width;
            y = rb + rh * 0.5f + ap.y * cs.height - cs.height * 0.5f;
        }
        break;
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        if (against) {
            x = rr + ap.x * cs.width;
            y = rb + ap.y * cs.height;
        }
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        if (against) {
            x = rl + ap.x * cs.width;
            y = rb - (1.0f - ap.y) * cs.height;
        }
        break;
    case Align::LOCATION_BELOW_CENTER:
        if (against) {
            x = rl + rw * 0.5f + ap.x * cs.width - cs.width * 0.5f;
            y = rb - (1.0f - ap.y) * cs.height;
        }
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        if (against) {
            x = rr - (1.0f - ap.x) * cs.width;
            y = rb - (1.0f - ap.y) * cs.height;
        }
        break;
    default:
        break;
    }
    return true;
}

// Margins push the widget away from the sides its align touches: top-right subtracts right and
// top, and a centred axis gets no margin. A LOCATION_ align takes the margin on its side facing
// the sibling and on the side it aligns to.
void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign() {
    using Align = RelativeLayoutParameter::RelativeAlign;
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Margin& m = parameter->getMargin();
    float& x = _finalPositionX;
    float& y = _finalPositionY;
    switch (parameter->getAlign()) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
    case Align::LOCATION_BELOW_LEFTALIGN:
        x += m.left;
        y -= m.top;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
    case Align::LOCATION_BELOW_CENTER:
        y -= m.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LOCATION_LEFT_OF_TOPALIGN:
    case Align::LOCATION_BELOW_RIGHTALIGN:
        x -= m.right;
        y -= m.top;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
    case Align::LOCATION_RIGHT_OF_CENTER:
        x += m.left;
        break;
    case Align::CENTER_IN_PARENT:
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
    case Align::LOCATION_LEFT_OF_CENTER:
        x -= m.right;
        break;
    case Align::PARENT_LEFT_BOTTOM:
    case Align::LOCATION_ABOVE_LEFTALIGN:
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        x += m.left;
        y += m.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
    case Align::LOCATION_ABOVE_CENTER:
        y += m.bottom;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
    case Align::LOCATION_ABOVE_RIGHTALIGN:
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        x -= m.right;
        y += m.bottom;
        break;
    default:
        break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    _widgetChildren = getAllWidgets(layout);
    // Each pass tries every unplaced widget, so one placed early in a pass can release a later one
    // in the same pass. With A placed against B and listed A then B, pass one places B and pass
    // two places A. A widget whose sibling is never placed keeps its old position.
    while (_unlayoutChildCount > 0) {
        for (Widget* child : _widgetChildren) {
            _widget = child;
            auto* parameter = static_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
            if (parameter->isPlaced()) continue;
            if (!calculateFinalPositionWithRelativeWidget(layout)) continue;
            calculateFinalPositionWithRelativeAlign();
            _widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->setPlaced(true);
        }
        // The count is of passes, not widgets: it falls by one per pass whatever that pass placed.
        --_unlayoutChildCount;
    }
    // The shared state is cleared so no widget or parameter is held between layouts.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

}  // namespace ui
}  // namespace tessel
