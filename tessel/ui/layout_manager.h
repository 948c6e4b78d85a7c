#pragma once

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/math/vec2.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace ui {

class LayoutProtocol;
class RelativeLayoutParameter;

// Places a layout's children from their layout parameters; never resizes.
class LayoutManager : public Ref {
public:
    virtual void doLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

// Top to bottom in children order, each below the previous one's bottom
// margin, x by gravity.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearVerticalLayoutManager() = default;
};

// Left to right in children order, y by gravity.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearHorizontalLayoutManager() = default;
};

// Against the parent or a named sibling; a widget whose sibling is not yet
// placed waits for a later pass, at most one pass per widget.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    RelativeLayoutManager() = default;

    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    Widget* getRelativeWidget(Widget* widget);
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();

    Vector<Widget*> _widgetChildren;
    long _unlayoutChildCount = 0;
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

}  // namespace ui
}  // namespace tessel
