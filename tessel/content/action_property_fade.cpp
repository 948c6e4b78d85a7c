/*
 * Fades a node's opacity by interpolating one byte from the opacity read at start to an end value.
 * FadeIn and FadeOut fix that end at 255 or 0. Their reverse is the opposite fade, linked by a
 * retained pointer to the fade it came from; once that fade has started, the reverse ends at the
 * opacity the fade began with. The end value is therefore chosen at each start, not at creation.
 */
#include "tessel/content/action_property_fade.h"

#include <new>

#include "tessel/content/action_property_byte.h"
#include "tessel/scene/node.h"

namespace tessel {

// ---- FadeTo ------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* action = new (std::nothrow) FadeTo();
    if (!action) return nullptr;
    action->initWithOpacity(duration, opacity);
    action->autorelease();
    return action;
}

FadeTo::~FadeTo() { safeRelease(_reverseAction); }

bool FadeTo::initWithOpacity(float duration, uint8_t opacity) {
    initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

void FadeTo::setReverseAction(FadeTo* linked) { setRetained(_reverseAction, linked); }

uint8_t FadeTo::linkedStartOpacity(uint8_t fallback) const {
    // A link that never ran has no start opacity to return to.
    if (_reverseAction && _reverseAction->_hasStarted) return _reverseAction->_fromOpacity;
    return fallback;
}

// The copy keeps only the duration and end opacity; the start opacity is read again when the copy
// runs.
FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

FadeTo* FadeTo::reverse() const { return nullptr; }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // The start is read on each start, so a rerun fade begins from the node's current opacity.
    _fromOpacity = target->getOpacity();
    _hasStarted = true;
}

void FadeTo::update(float t) {
    if (!_target) return;
    // Example: from 200 to 0 at t = 0.5 sets opacity 100.
    _target->setOpacity(detail::interpolateByte(_fromOpacity, _toOpacity, t));
}

// ---- FadeIn ------------------------------------------------------------------

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    if (!action) return nullptr;
    action->initWithOpacity(duration, 255);
    action->autorelease();
    return action;
}

FadeIn* FadeIn::clone() const { return create(_duration); }

FadeTo* FadeIn::reverse() const {
    FadeOut* out = FadeOut::create(_duration);
    // The object itself is not const; only this view of it is.
    if (out) out->setReverseAction(const_cast<FadeIn*>(this));
    return out;
}

void FadeIn::startWithTarget(Node* target) {
    // The end must be set before the base start, since update reads it. Example: if the linked
    // FadeOut began at 180, this fade ends at 180 instead of 255.
    _toOpacity = linkedStartOpacity(255);
    FadeTo::startWithTarget(target);
}

// ---- FadeOut -----------------------------------------------------------------

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    if (!action) return nullptr;
    action->initWithOpacity(duration, 0);
    action->autorelease();
    return action;
}

FadeOut* FadeOut::clone() const { return create(_duration); }

FadeTo* FadeOut::reverse() const {
    FadeIn* in = FadeIn::create(_duration);
    if (in) in->setReverseAction(const_cast<FadeOut*>(this));
    return in;
}

void FadeOut::startWithTarget(Node* target) {
    // Mirrors FadeIn: the end is the linked fade-in's start opacity once it has run, otherwise 0.
    _toOpacity = linkedStartOpacity(0);
    FadeTo::startWithTarget(target);
}

}  // namespace tessel
