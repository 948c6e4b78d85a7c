#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Panels (`Layout`): clipping, background colour (none, solid or gradient
// with direction and opacity) and background image (file or frame, plainly
// or nine-sliced), plus the layout type in the older forms. "Panel" files
// reach it through the modern name.
class LayoutReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(LayoutReader)
};

// Scroll views: the panel's properties plus the inner container's size, the
// scroll direction and bouncing.
class ScrollViewReader : public LayoutReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(ScrollViewReader)
};

// List views: the scroll view's properties plus the list's direction and
// gravity (as editor words) and the margin between items.
class ListViewReader : public ScrollViewReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(ListViewReader)
};

// Page views store only the panel's properties.
class PageViewReader : public LayoutReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(PageViewReader)
};

}  // namespace studio
