/*
 * Declares the focus event, which carries the widget losing focus and the widget gaining it as
 * unretained pointers.
 */
#pragma once

#include "tessel/core/event.h"

namespace tessel {

namespace ui {
class Widget;
}

// Focus moving between widgets. Neither widget is retained.
class EventFocus : public Event {
public:
    // The losing widget comes first in the arguments; neither pointer is checked.
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
        : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

}  // namespace tessel
