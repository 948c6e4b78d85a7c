/*
 * Scales a node to end values on x, y and z. The ends are fixed at creation, while the start
 * scales and deltas are read from the node at each start, so a rerun action scales from whatever
 * size the node has then. Each update sets every axis to start plus delta times progress.
 */
#include "tessel/content/action_property_scale.h"

#include <new>

#include "tessel/scene/node.h"

namespace tessel {

ScaleTo* ScaleTo::createWithEnd(float duration, float endX, float endY, float endZ) {
    auto* action = new (std::nothrow) ScaleTo();
    if (!action) return nullptr;
    action->initWithDuration(duration);
    action->_endScaleX = endX;
    action->_endScaleY = endY;
    action->_endScaleZ = endZ;
    action->autorelease();
    return action;
}

ScaleTo* ScaleTo::create(float duration, float scale) { return createWithEnd(duration, scale, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return createWithEnd(duration, scaleX, scaleY, 1.0f);
}

// The copy keeps all three ends, including the z end of 1 set by the two-axis form.
ScaleTo* ScaleTo::clone() const { return createWithEnd(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleTo* ScaleTo::reverse() const { return nullptr; }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Example: a node at scale 2 with end 0.5 gets delta -1.5, so t = 0.5 sets scale 1.25.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (!_target) return;
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

}  // namespace tessel
