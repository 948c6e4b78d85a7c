/*
 * Rotates a node in degrees, either to an angle or by an angle. RotateTo reads the x and y skew
 * rotations at start and turns each axis into the shorter way round; RotateBy reads the current
 * rotation and adds a share of its delta on each update. A shared helper writes a plain rotation
 * when both axes agree and separate skews otherwise, while RotateBy's 3D form writes the 3D
 * rotation directly.
 */
#include "tessel/content/action_property_rotate.h"

#include <cmath>
#include <new>

#include "tessel/scene/node.h"

namespace tessel {

namespace {

// Brings the start into (-360, 360) and the change into the shorter way
// round; exactly 180 or -180 stays as it is.
void shortestTurn(float& start, float& diff, float end) {
    // Examples: 370 becomes 10, -370 becomes -10, and -30 stays as it is.
    start = start > 0.0f ? std::fmod(start, 360.0f) : std::fmod(start, -360.0f);
    diff = end - start;
    // Example: start 10 and end 350 give 340, which becomes -20, turning back through 0; start 350
    // and end 10 give -340, which becomes 20.
    if (diff > 180.0f) diff -= 360.0f;
    if (diff < -180.0f) diff += 360.0f;
}

// Equal x and y parts go through the plain rotation setter, so node classes
// that only know one angle see a plain rotation.
void applyRotation2D(Node* target, const Vec3& start, const Vec3& change, float t) {
    const float x = start.x + change.x * t;
    const float y = start.y + change.y * t;
    // The test uses exact float equality, so skews that differ by rounding go through the two skew
    // setters.
    if (start.x == start.y && change.x == change.y) {
        target->setRotation(x);
    } else {
        target->setRotationSkewX(x);
        target->setRotationSkewY(y);
    }
}

}  // namespace

// ---- RotateTo ----------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float angle) {
    auto* action = new (std::nothrow) RotateTo();
    if (!action) return nullptr;
    action->initWithDuration(duration);
    // z stays 0, so only the x and y skews take part.
    action->_dstAngle = Vec3(angle, angle, 0.0f);
    action->autorelease();
    return action;
}

RotateTo* RotateTo::clone() const {
    auto* copy = new (std::nothrow) RotateTo();
    if (!copy) return nullptr;
    copy->initWithDuration(_duration);
    // Only the destination is copied; the start and difference are worked out again at each start.
    copy->_dstAngle = _dstAngle;
    copy->autorelease();
    return copy;
}

RotateTo* RotateTo::reverse() const { return nullptr; }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startAngle.x = target->getRotationSkewX();
    _startAngle.y = target->getRotationSkewY();
    // Each axis is reduced on its own, so with different x and y skews the two axes can turn in
    // opposite directions.
    shortestTurn(_startAngle.x, _diffAngle.x, _dstAngle.x);
    shortestTurn(_startAngle.y, _diffAngle.y, _dstAngle.y);
}

void RotateTo::update(float t) {
    if (!_target) return;
    applyRotation2D(_target, _startAngle, _diffAngle, t);
}

// ---- RotateBy ----------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    auto* action = new (std::nothrow) RotateBy();
    if (!action) return nullptr;
    action->initWithDuration(duration);
    action->_deltaAngle = Vec3(deltaAngleX, deltaAngleY, 0.0f);
    action->autorelease();
    return action;
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    auto* action = new (std::nothrow) RotateBy();
    if (!action) return nullptr;
    action->initWithDuration(duration);
    action->_deltaAngle = deltaAngle3D;
    action->_is3D = true;
    action->autorelease();
    return action;
}

RotateBy* RotateBy::clone() const {
    // The copy keeps the form it was made with, so a 2D rotation is not turned into a 3D one.
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    // Every part of the delta is negated, so the reverse undoes the same turn.
    return _is3D ? create(_duration, -_deltaAngle) : create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    if (_is3D) {
        // The 3D form reads all three axes; the 2D form sets only x and y and never uses z.
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
}

void RotateBy::update(float t) {
    if (!_target) return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _deltaAngle * t);
    } else {
        applyRotation2D(_target, _startAngle, _deltaAngle, t);
    }
}

}  // namespace tessel
