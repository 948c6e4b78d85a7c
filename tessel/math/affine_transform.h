#pragma once

#include "tessel/math/rect.h"
#include "tessel/math/vec2.h"

namespace tessel {

class Mat4;

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static const AffineTransform IDENTITY;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float ttx, float tty)
        : a(aa), b(bb), c(cc), d(dd), tx(ttx), ty(tty) {}
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// The 2D part of a column-major matrix: the z row and column are dropped.
AffineTransform affineFromMat4(const Mat4& m);

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
Vec2 PointApplyTransform(const Vec2& point, const Mat4& m);
// The axis-aligned rectangle around the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& m);

AffineTransform AffineTransformTranslate(const AffineTransform& t, float x, float y);
AffineTransform AffineTransformRotate(const AffineTransform& t, float angleRadians);
// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
// No guard: a singular transform gives non-finite numbers.
AffineTransform AffineTransformInvert(const AffineTransform& t);

}  // namespace tessel
