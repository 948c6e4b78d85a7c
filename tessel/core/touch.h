#pragma once

#include "tessel/core/ref.h"
#include "tessel/math/vec2.h"

namespace tessel {

// One finger on the surface. Points are kept in view coordinates: design
// points with the origin at the top left. The id is the GL view's touch slot.
class Touch : public Ref {
public:
    // How a layer takes its touches: all current touches in one call, or
    // one touch at a time (a touch claimed in its began phase).
    enum class DispatchMode : int {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    Touch() = default;

    // Records a new point; the first call also fixes the start point.
    void setTouchPoint(int id, float x, float y);

    int getId() const { return _id; }
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // The current and previous points in GL coordinates (origin bottom left).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace tessel
