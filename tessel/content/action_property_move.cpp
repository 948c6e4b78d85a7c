/*
 * Moves a node along a straight line, by a fixed delta or to an end position. MoveTo reuses
 * MoveBy's update and only works out its delta at start, as the end minus the position read then.
 * MoveBy keeps its start point and the last position it set, and each update shifts the start by
 * whatever moved the node since then.
 */
#include "tessel/content/action_property_move.h"

#include <new>

#include "tessel/scene/node.h"

namespace tessel {

// ---- MoveBy ------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    auto* action = new (std::nothrow) MoveBy();
    if (!action) return nullptr;
    action->initWithDelta(duration, deltaPosition);
    action->autorelease();
    return action;
}

bool MoveBy::initWithDelta(float duration, const Vec3& deltaPosition) {
    initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const { return create(_duration, _positionDelta); }

MoveBy* MoveBy::reverse() const { return create(_duration, -_positionDelta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startPosition = target->getPosition3D();
    // With the previous position equal to the start, the first update sees no outside movement.
    _previousPosition = _startPosition;
}

void MoveBy::update(float t) {
    if (!_target) return;
    const Vec3 current = _target->getPosition3D();
    // Example: start (0,0) and delta (100,0); t = 0.5 places the node at (50,0). If other code
    // then moves it to (60,10), the start becomes (10,10) and t = 1 ends at (110,10).
    _startPosition = _startPosition + (current - _previousPosition);
    const Vec3 next = _startPosition + _positionDelta * t;
    _target->setPosition3D(next);
    _previousPosition = next;
}

// ---- MoveTo ------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    auto* action = new (std::nothrow) MoveTo();
    if (!action) return nullptr;
    action->initWithDuration(duration);
    action->_endPosition = position;
    action->autorelease();
    return action;
}

MoveTo* MoveTo::clone() const { return create(_duration, _endPosition); }

MoveTo* MoveTo::reverse() const { return nullptr; }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (!target) return;
    // Example: end (100,50,0) with the node at (20,10,5) gives the delta (80,40,-5), z included.
    _positionDelta = _endPosition - target->getPosition3D();
}

}  // namespace tessel
