#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Character-map texts: the text, the char-map image file, the size of one
// cell and the map's first character. The char map is always a file.
class TextAtlasReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(TextAtlasReader)
};

}  // namespace studio
