#pragma once

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Bitmap-font texts: the font file and the text. A font file that is missing
// is told apart from one that cannot be read.
class TextBMFontReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(TextBMFontReader)
};

}  // namespace studio
