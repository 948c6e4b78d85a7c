/*
 * Stores a touch's points in view coordinates; the GL getters convert them through the director on
 * every call.
 */
#include "tessel/core/touch.h"

#include "tessel/core/director.h"

namespace tessel {

void Touch::setTouchPoint(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point = Vec2(x, y);
    // The first call sets previous to current, so the first move has a zero delta.
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const { return Director::getInstance()->convertToGL(_point); }

Vec2 Touch::getPreviousLocation() const { return Director::getInstance()->convertToGL(_prevPoint); }

}  // namespace tessel
