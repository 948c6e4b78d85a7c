/*
 * Copies the fields shared by every handler (name, parent observer, scale and type name) onto
 * another handler; subclasses extend this with their own fields.
 */
#include "tessel/particle3d/runtime/observers/ps_event_handler.h"

namespace tessel {

void PSEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    eventHandler->_name = _name;
    eventHandler->_parentObserver = _parentObserver;
    eventHandler->_eventHandlerScale = _eventHandlerScale;
    eventHandler->_eventHandlerType = _eventHandlerType;
}

}  // namespace tessel
