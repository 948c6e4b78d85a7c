#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Text fields: placeholder, initial string, font name or file and size,
// maximum length, password mode with its mask and, in the older forms, the
// touch area. From the binary options a field always takes the stored size.
class TextFieldReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(TextFieldReader)
};

}  // namespace studio
