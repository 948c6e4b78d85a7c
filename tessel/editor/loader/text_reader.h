#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Texts: the string, a system font or a TrueType file, the font size, an
// optional area with alignments, touch scaling, whether the widget keeps
// its own size, outline and shadow. In the binary options the common colour
// colours the text, not the widget.
class TextReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(TextReader)
};

}  // namespace studio
