/*
 * 2D affine helpers over the a,b,c,d,tx,ty form and over Mat4. Points are mapped one at a time;
 * rectangles map their four corners and take the axis-aligned bounds of the results. Translate and
 * Rotate compose the new step on the input side of an existing transform, Concat composes two in
 * order, and Invert uses the closed-form 2x2 inverse.
 */
#include "tessel/math/affine_transform.h"

#include <algorithm>
#include <cmath>

#include "tessel/math/mat4.h"

namespace tessel {

AffineTransform affineFromMat4(const Mat4& m) {
    // Column-major indices: 0 and 1 are the x column, 4 and 5 the y column, and 12 and 13 the
    // translation.
    return AffineTransform(m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]);
}

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = point.x;
    const double y = point.y;
    // Computed in double and rounded to float once at the end.
    const double rx = static_cast<double>(t.tx) + (static_cast<double>(t.a) * x + static_cast<double>(t.c) * y);
    const double ry = static_cast<double>(t.ty) + (static_cast<double>(t.b) * x + static_cast<double>(t.d) * y);
    return Vec2(static_cast<float>(rx), static_cast<float>(ry));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& m) {
    Vec3 r;
    // z 0 and w 1, so the translation applies; the resulting z is dropped.
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &r);
    return Vec2(r.x, r.y);
}

namespace {

Rect boundsOf(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3) {
    const float minX = std::min(std::min(p0.x, p1.x), std::min(p2.x, p3.x));
    const float maxX = std::max(std::max(p0.x, p1.x), std::max(p2.x, p3.x));
    const float minY = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y));
    const float maxY = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float minX = rect.getMinX();
    const float maxX = rect.getMaxX();
    const float minY = rect.getMinY();
    const float maxY = rect.getMaxY();
    // Example: (0,0,2,1) under a 90-degree turn (a 0, b 1, c -1, d 0) maps its corners to (0,0),
    // (0,2), (-1,0) and (-1,2), giving Rect(-1,0,1,2).
    return boundsOf(PointApplyAffineTransform(Vec2(minX, minY), t), PointApplyAffineTransform(Vec2(maxX, minY), t),
                    PointApplyAffineTransform(Vec2(minX, maxY), t), PointApplyAffineTransform(Vec2(maxX, maxY), t));
}

Rect RectApplyTransform(const Rect& rect, const Mat4& m) {
    const float minX = rect.getMinX();
    const float maxX = rect.getMaxX();
    const float minY = rect.getMinY();
    const float maxY = rect.getMaxY();
    return boundsOf(PointApplyTransform(Vec2(minX, minY), m), PointApplyTransform(Vec2(maxX, minY), m),
                    PointApplyTransform(Vec2(minX, maxY), m), PointApplyTransform(Vec2(maxX, maxY), m));
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float x, float y) {
    // The offset goes through t's linear part: with a = d = 2, translating by (1,0) adds 2 to tx.
    return AffineTransform(t.a, t.b, t.c, t.d, t.c * y + (t.a * x + t.tx), t.d * y + (t.b * x + t.ty));
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angleRadians) {
    const float s = std::sin(angleRadians);
    const float k = std::cos(angleRadians);
    return AffineTransform(k * t.a + s * t.c, k * t.b + s * t.d, k * t.c - s * t.a, k * t.d - s * t.b, t.tx, t.ty);
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2) { return m1 * m2; }

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // k is 1 over the determinant: a uniform scale of 2 has determinant 4, so k is 0.25 and the
    // inverse scale is 0.5.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform(t.d * k, -t.b * k, -t.c * k, t.a * k, k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty));
}

}  // namespace tessel
