#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Buttons: three state images, the title (text, font, size, colour,
// outline, shadow), nine-slice settings and the enabled state.
class ButtonReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(ButtonReader)
};

}  // namespace studio
