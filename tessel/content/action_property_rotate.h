#pragma once

#include "tessel/content/action_interval.h"
#include "tessel/math/vec3.h"

namespace tessel {

// Turns the node to an angle (degrees) the shorter way round: the start angle
// is reduced into (-360, 360) and the difference into [-180, 180].
// Only the x and y rotation parts take part; z stays 0.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);

    RotateTo* clone() const override;
    // No reverse: the start angle is only known once it runs.
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

// Turns the node by an angle (degrees). The 3D form drives all three axes
// through the node's 3D rotation.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

}  // namespace tessel
