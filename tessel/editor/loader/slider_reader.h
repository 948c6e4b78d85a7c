#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Sliders: the bar, the progress bar and the three ball images, the
// percentage and the enabled state; the older forms add a nine-slice mode
// with a bar length.
class SliderReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(SliderReader)
};

}  // namespace studio
