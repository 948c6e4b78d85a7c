#pragma once

#include "tessel/content/action_interval.h"
#include "tessel/math/vec2.h"
#include "tessel/math/vec3.h"

namespace tessel {

// Moves the node by a delta. Moves add up: whatever else moved the node since
// the last update (another move, game code) shifts the rest of the path, so
// several moves running at once each contribute their own delta.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;
    bool initWithDelta(float duration, const Vec3& deltaPosition);

    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

// Moves the node to a position: a move by (end - position at start), so it
// composes with other moves the same way and ends displaced by them.
class MoveTo : public MoveBy {
public:
    // The 2D form moves z to 0 as well.
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // No reverse: the start position is only known once it runs.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec3 _endPosition;
};

}  // namespace tessel
