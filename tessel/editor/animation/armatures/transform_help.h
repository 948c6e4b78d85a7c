#pragma once

#include "tessel/math/affine_transform.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec2.h"

namespace tessel {
class Sprite;
}

namespace studio {

class BaseData;

// Conversions between the node form of a 2D transform (position, skews,
// scales of a BaseData) and matrices. Main thread only.
class TransformHelper {
public:
    static void nodeToMatrix(const BaseData& node, tessel::AffineTransform& matrix);
    static void nodeToMatrix(const BaseData& node, tessel::Mat4& matrix);
    static void matrixToNode(const tessel::AffineTransform& matrix, BaseData& node);
    static void matrixToNode(const tessel::Mat4& matrix, BaseData& node);

    // Adds (subtracts) the source's position, skews and scales to (from) the target's.
    static void nodeConcat(BaseData& target, const BaseData& source);
    static void nodeSubtract(BaseData& target, const BaseData& source);

    // Rewrites `node`, given in the parent's outer space, relative to the
    // parent. A parent whose matrix cannot be inverted (a zero scale) leaves
    // the node as it is and returns false.
    static bool transformFromParent(BaseData& node, const BaseData& parent);

    // Whether `point` (world space) lies in the sprite's content rectangle,
    // edges included; `outPoint` receives it in the sprite's node space.
    static bool isSpriteContainPoint(tessel::Sprite* sprite, const tessel::Vec2& point, tessel::Vec2& outPoint);
};

}  // namespace studio
