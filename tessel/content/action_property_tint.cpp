/*
 * Tints a node's colour from the colour read at start to a fixed RGB end, interpolating each
 * channel on its own with the shared byte helper.
 */
#include "tessel/content/action_property_tint.h"

#include <new>

#include "tessel/content/action_property_byte.h"
#include "tessel/scene/node.h"

namespace tessel {

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    auto* action = new (std::nothrow) TintTo();
    if (!action) return nullptr;
    action->initWithDuration(duration);
    action->_to = ColorRGB(red, green, blue);
    action->autorelease();
    return action;
}

TintTo* TintTo::clone() const { return create(_duration, _to.r, _to.g, _to.b); }

TintTo* TintTo::reverse() const { return nullptr; }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Without a target the previous start colour is kept, and update does nothing.
    if (target) _from = target->getColor();
}

void TintTo::update(float t) {
    if (!_target) return;
    // Example: red from 0 to 255 at t = 0.5 gives 127.5, which is truncated to 127.
    _target->setColor(ColorRGB(detail::interpolateByte(_from.r, _to.r, t),
                               detail::interpolateByte(_from.g, _to.g, t),
                               detail::interpolateByte(_from.b, _to.b, t)));
}

}  // namespace tessel
