/*
 * Converts between a node form (position, two skews in radians, two scales) and 2D matrices in
 * affine and 4x4 layouts, and adds or subtracts node forms field by field. nodeToMatrix builds the
 * a, b, c, d coefficients from the skews and scales; matrixToNode recovers the skews from the
 * angles of the images of the unit axes and the scales from coefficient lengths.
 * transformFromParent builds both matrices, multiplies by the parent's inverse and reads the
 * result back into node form. isSpriteContainPoint tests a world point against a sprite's content
 * rectangle.
 */
#include "tessel/editor/animation/armatures/transform_help.h"

#include <cmath>

#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/math/rect.h"
#include "tessel/scene/sprite.h"

namespace studio {

namespace {

constexpr float kHalfPi = 1.5707964f;

// a, b, c, d of the node form: sines in double, products rounded to float.
void nodeCoefficients(const BaseData& node, float& a, float& b, float& c, float& d) {
    // Equal and opposite skews are a plain rotation, so one sine and cosine serve all four terms:
    // skewX 0.5, skewY -0.5 and unit scales give a = d ≈ 0.878, b ≈ -0.479, c ≈ 0.479.
    if (node.skewX == -node.skewY) {
        const double sine = std::sin(static_cast<double>(node.skewX));
        const double cosine = std::cos(static_cast<double>(node.skewX));
        a = static_cast<float>(cosine * node.scaleX);
        b = static_cast<float>(-sine * node.scaleX);
        c = static_cast<float>(sine * node.scaleY);
        d = static_cast<float>(cosine * node.scaleY);
    } else {
        // Otherwise the X axis maps to (scaleX cos skewY, scaleX sin skewY) and the Y axis to
        // (scaleY sin skewX, scaleY cos skewX); the two branches agree when the skews are
        // opposite.
        a = static_cast<float>(node.scaleX * std::cos(static_cast<double>(node.skewY)));
        b = static_cast<float>(node.scaleX * std::sin(static_cast<double>(node.skewY)));
        c = static_cast<float>(node.scaleY * std::sin(static_cast<double>(node.skewX)));
        d = static_cast<float>(node.scaleY * std::cos(static_cast<double>(node.skewX)));
    }
}

// The node form from the images of the two unit axes and the coefficients.
void nodeFromAxes(const tessel::Vec2& yAxis, const tessel::Vec2& xAxis, float a, float b, float c, float d, float tx,
                  float ty, BaseData& node) {
    // The Y-axis image points at angle pi/2 - skewX, so skewX is that angle taken from pi/2: an
    // image (0.479, 0.878) has angle about 1.071, giving skewX 0.5.
    node.skewX = -(std::atan2(yAxis.y, yAxis.x) - kHalfPi);
    node.skewY = std::atan2(xAxis.y, xAxis.x);
    // Scales come back as lengths and so are never negative; a negative scale reappears as
    // positive, its sign folded into the axis angle.
    node.scaleX = std::sqrt(a * a + b * b);
    node.scaleY = std::sqrt(c * c + d * d);
    node.x = tx;
    node.y = ty;
}

}  // namespace

void TransformHelper::nodeToMatrix(const BaseData& node, tessel::AffineTransform& matrix) {
    nodeCoefficients(node, matrix.a, matrix.b, matrix.c, matrix.d);
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void TransformHelper::nodeToMatrix(const BaseData& node, tessel::Mat4& matrix) {
    // Reset to identity first so the Z row and column and the w entry stay unit; only the 2D
    // entries are then written.
    matrix = tessel::Mat4();
    nodeCoefficients(node, matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5]);
    matrix.m[12] = node.x;
    matrix.m[13] = node.y;
}

void TransformHelper::matrixToNode(const tessel::AffineTransform& matrix, BaseData& node) {
    const tessel::Vec2 origin(matrix.tx, matrix.ty);
    // Subtracting the translation leaves just the images of the unit axes, which nodeFromAxes
    // reads angles from.
    const tessel::Vec2 yAxis = tessel::PointApplyAffineTransform(tessel::Vec2(0.0f, 1.0f), matrix) - origin;
    const tessel::Vec2 xAxis = tessel::PointApplyAffineTransform(tessel::Vec2(1.0f, 0.0f), matrix) - origin;
    nodeFromAxes(yAxis, xAxis, matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty, node);
}

void TransformHelper::matrixToNode(const tessel::Mat4& matrix, BaseData& node) {
    const tessel::Vec2 origin(matrix.m[12], matrix.m[13]);
    const tessel::Vec2 yAxis = tessel::PointApplyTransform(tessel::Vec2(0.0f, 1.0f), matrix) - origin;
    const tessel::Vec2 xAxis = tessel::PointApplyTransform(tessel::Vec2(1.0f, 0.0f), matrix) - origin;
    nodeFromAxes(yAxis, xAxis, matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12], matrix.m[13],
                 node);
}

void TransformHelper::nodeConcat(BaseData& target, const BaseData& source) {
    // Sums field by field: scales add rather than multiply, so concatenating scales 1 and 1 gives
    // 2.
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformHelper::nodeSubtract(BaseData& target, const BaseData& source) {
    // The field-by-field difference, so nodeSubtract after nodeConcat with the same source
    // restores the target.
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

bool TransformHelper::transformFromParent(BaseData& node, const BaseData& parent) {
    tessel::AffineTransform m;
    tessel::AffineTransform p;
    nodeToMatrix(node, m);
    nodeToMatrix(parent, p);
    // A parent of zero scale has no inverse: dividing by its determinant
    // would write non-finite poses.
    const double determinant = static_cast<double>(p.a) * p.d - static_cast<double>(p.b) * p.c;
    if (determinant == 0.0 || !std::isfinite(determinant)) return false;
    // The node's matrix followed by the parent's inverse: with a parent translated by (10, 0) at
    // unit scale and no skew, a node at (15, 0) becomes (5, 0).
    const tessel::AffineTransform relative = tessel::AffineTransformConcat(m, tessel::AffineTransformInvert(p));
    // A finite, nonzero determinant can still give an inverse whose product overflows; any
    // non-finite entry returns false with the node untouched.
    if (!std::isfinite(relative.a) || !std::isfinite(relative.b) || !std::isfinite(relative.c) ||
        !std::isfinite(relative.d) || !std::isfinite(relative.tx) || !std::isfinite(relative.ty)) {
        return false;
    }
    matrixToNode(relative, node);
    return true;
}

bool TransformHelper::isSpriteContainPoint(tessel::Sprite* sprite, const tessel::Vec2& point, tessel::Vec2& outPoint) {
    // outPoint is written before the test, so it holds the node-space point whether or not the
    // point is inside.
    outPoint = sprite->convertToNodeSpace(point);
    const tessel::Size& size = sprite->getContentSize();
    const tessel::Rect rect(0.0f, 0.0f, size.width, size.height);
    return rect.containsPoint(outPoint);
}

}  // namespace studio
