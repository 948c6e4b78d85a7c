#pragma once

#include <string>

#include "tessel/ui/widget.h"

namespace studio {

// A node class that supplies widget callbacks by name. The loader asks the
// handler nearest above a widget for the callback its file names; an empty
// callable means the handler has none of that name.
class WidgetCallBackHandlerProtocol {
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;
    virtual tessel::ui::Widget::TouchCallback findTouchCallback(const std::string& callBackName) = 0;
    virtual tessel::ui::Widget::ClickCallback findClickCallback(const std::string& callBackName) = 0;
    virtual tessel::ui::Widget::EditorEventCallback findEventCallback(const std::string& callBackName) = 0;
};

}  // namespace studio
