#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Image views: one image, plain or nine-sliced with cap insets and size.
class ImageViewReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(ImageViewReader)
};

}  // namespace studio
