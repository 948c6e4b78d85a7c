#pragma once

#include <string>

#include "tessel/editor/loader/widget_reader.h"

namespace studio {

// Check boxes: five images (box, selected box, cross, disabled box,
// disabled cross), the checked state and the enabled state.
class CheckBoxReader : public WidgetReader {
public:
    STUDIO_WIDGET_READER_OPERATIONS(CheckBoxReader)
    // The resource-type rule through which the XML conversion reads "Type".
    virtual int getResourceType(const std::string& type) { return WidgetReader::getResourceType(type); }
};

}  // namespace studio
