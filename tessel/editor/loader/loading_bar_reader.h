#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Loading bars: the bar image, the fill direction and the percentage; the
// older forms also carry nine-slice settings.
class LoadingBarReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(LoadingBarReader)
};

}  // namespace studio
