/*
 * Builds and manipulates column-major 4x4 float matrices. Factory functions write camera,
 * projection, scale, rotation and translation matrices into a caller's Mat4. The in-place rotate,
 * scale and translate post-multiply this matrix by such a factor. Every product goes through the
 * static multiply, which uses the SSE column code when __SSE__ is defined and a scalar loop
 * otherwise, both summing in the same order. Determinant and inverse share the 2x2 minors in
 * Minors, and decompose reads translation, column lengths and a quaternion back out.
 */
#include "tessel/math/mat4.h"

#include <cmath>
#include <cstring>

#include "tessel/math/mat4_product.h"
#include "tessel/math/quaternion.h"

namespace tessel {

// Zero-initialises m, then copies exactly 16 floats, so values must point to at least that many.
Mat4::Mat4(const float* values) : m{} { std::memcpy(m, values, sizeof(m)); }

// zaxis points from target back to eye, so the view looks down -z, and x = up × z, y = z × x
// complete the basis. The axes fill rows 0-2 of the rotation part, and each translation term is
// minus that axis dotted with eye, so eye maps to the origin. Example: eye (0, 0, 5), target at
// the origin and up +y give identity axes and d[14] = -5.
void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    Vec3 upN = up.getNormalized();

    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(upN, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;
    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;
    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;
    d[12] = -Vec3::dot(xaxis, eye);
    d[13] = -Vec3::dot(yaxis, eye);
    d[14] = -Vec3::dot(zaxis, eye);
    d[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

void Mat4::createPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar, Mat4* dst) {
    // Converts degrees to radians and halves the result. The check then skips output when the half
    // angle is a multiple of a quarter turn.
    const float halfAngle = fieldOfViewDegrees * 0.017453292f * 0.5f;
    const double h = halfAngle;
    if (std::fabs(std::fmod(h, 1.5707963705062866)) < static_cast<double>(1e-6f)) {
        return;
    }
    const float f = 1.0f / (zFar - zNear);
    const float t = static_cast<float>(std::tan(h));

    // Example: 90 degrees, aspect 2, near 1, far 101 give t = 1, m[0] = 0.5, m[5] = 1, f = 0.01,
    // m[10] = -1.02 and m[14] = -2.02. m[11] = -1 copies -z into w.
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = (1.0f / t) * (1.0f / aspect);
    dst->m[5] = 1.0f / t;
    dst->m[10] = -(zNear + zFar) * f;
    dst->m[11] = -1.0f;
    dst->m[14] = zFar * -2.0f * zNear * f;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar, Mat4* dst) {
    // Example: left 0 and right 800 give m[0] = 0.0025 and m[12] = -1, so x = 0 maps to -1 and x =
    // 800 to 1. Likewise z = -zNear maps to -1.
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(float sx, float sy, float sz, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[0] = sx;
    dst->m[5] = sy;
    dst->m[10] = sz;
}

// Doubled components let each element take one product. Example: q = (0, 0, 0.7071, 0.7071) gives
// zz2 = wz2 = 1, so d[0] = 0, d[1] = 1 and d[4] = -1: the x axis turns to +y.
void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* d = dst->m;
    d[0] = 1.0f - yy2 - zz2;
    d[1] = xy2 + wz2;
    d[2] = xz2 - wy2;
    d[3] = 0.0f;
    d[4] = xy2 - wz2;
    d[5] = 1.0f - xx2 - zz2;
    d[6] = yz2 + wx2;
    d[7] = 0.0f;
    d[8] = xz2 + wy2;
    d[9] = yz2 - wx2;
    d[10] = 1.0f - xx2 - yy2;
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angleRadians, Mat4* dst) {
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;

    // A (near) null axis is used as it is rather than divided by zero.
    float n = x * x + y * y + z * z;
    // An axis whose squared length is exactly 1 skips the square root.
    if (n != 1.0f) {
        n = std::sqrt(n);
        if (n > 1e-6f) {
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }

    // Example: axis (0, 0, 2) becomes (0, 0, 1). At 90 degrees c = 0, s = 1 and t = 1, so d[1] = 1
    // and d[4] = -1, the same matrix as the quaternion example.
    const float c = std::cos(angleRadians);
    const float s = std::sin(angleRadians);
    const float t = 1.0f - c;

    float* d = dst->m;
    d[0] = c + t * (x * x);
    d[1] = t * x * y + s * z;
    d[2] = t * x * z - s * y;
    d[3] = 0.0f;
    d[4] = t * x * y - s * z;
    d[5] = c + t * (y * y);
    d[6] = t * y * z + s * x;
    d[7] = 0.0f;
    d[8] = t * x * z + s * y;
    d[9] = t * y * z - s * x;
    d[10] = c + t * (z * z);
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createTranslation(const Vec3& t, Mat4* dst) { createTranslation(t.x, t.y, t.z, dst); }

void Mat4::setIdentity() { *this = IDENTITY; }

// Post-multiplies, so other acts on points before the current transform.
void Mat4::multiply(const Mat4& other) { multiply(*this, other, this); }

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    // Every element is ((a0*b0 + a1*b1) + a2*b2) + a3*b3 in this order on
    // every path, so vector and scalar builds give the same bits. Computed
    // into temporaries because dst may alias either operand.
#if defined(__SSE__)
    multiplyColumns(m1, Mat4Columns::load(m2), dst);
#else
    // m1.m[k * 4 + r] is row r, column k, so each entry sums row r of m1 times column c of m2 from
    // left to right. dst is written only after all 16 are done.
    float product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            product[c * 4 + r] = m1.m[r] * m2.m[c * 4] + m1.m[4 + r] * m2.m[c * 4 + 1] +
                                 m1.m[8 + r] * m2.m[c * 4 + 2] + m1.m[12 + r] * m2.m[c * 4 + 3];
        }
    }
    std::memcpy(dst->m, product, sizeof(product));
#endif
}

// rotate, scale and translate each post-multiply their factor, so it acts in local space first.
// Example: translate(1, 0, 0) then scale(2, 2, 2) maps (1, 0, 0) to (3, 0, 0).
void Mat4::rotate(const Quaternion& q) {
    Mat4 r;
    createRotation(q, &r);
    multiply(*this, r, this);
}

void Mat4::scale(float sx, float sy, float sz) {
    Mat4 s;
    createScale(sx, sy, sz, &s);
    multiply(*this, s, this);
}

void Mat4::scale(const Vec3& s) { scale(s.x, s.y, s.z); }

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(*this, t, this);
}

// r starts at c + 1, so each off-diagonal pair is swapped exactly once and the diagonal stays.
void Mat4::transpose() {
    for (int c = 0; c < 4; ++c) {
        for (int r = c + 1; r < 4; ++r) {
            float tmp = m[c * 4 + r];
            m[c * 4 + r] = m[r * 4 + c];
            m[r * 4 + c] = tmp;
        }
    }
}

namespace {

// The 2x2 minors of rows 0-1 (a) and rows 2-3 (b), shared by the
// determinant and the adjugate.
struct Minors {
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14]) {}

    // Each a_i is paired with b_(5-i), whose index pairs are complementary, with alternating
    // signs.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

}  // namespace

float Mat4::determinant() const { return Minors(m).determinant(); }

// All of adj is built from the original m before the loop overwrites it. Example: diag(2, 2, 2, 1)
// has det 8 and inverts to diag(0.5, 0.5, 0.5, 1).
bool Mat4::inverse() {
    const Minors k(m);
    const float det = k.determinant();
    if (std::fabs(det) <= kMathTolerance) {
        return false;
    }

    float adj[16];
    adj[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    adj[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    adj[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    adj[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    adj[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    adj[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    adj[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    adj[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    adj[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    adj[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    adj[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    adj[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    adj[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    adj[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    adj[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    adj[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    const float scale = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        m[i] = adj[i] * scale;
    }
    return true;
}

// Discards inverse's result, so a caller that must detect failure needs inverse() instead.
Mat4 Mat4::getInversed() const {
    Mat4 copy(*this);
    copy.inverse();
    return copy;
}

// Scales are the lengths of the first three columns.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) {
        translation->set(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return true;
    }

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirroring matrix is read as a negative z scale.
    if (determinant() < 0.0f) {
        scaleZ = -scaleZ;
    }
    if (scale) {
        scale->set(scaleX, scaleY, scaleZ);
    }
    if (!rotation) {
        return true;
    }

    if (scaleX < kMathTolerance || scaleY < kMathTolerance || std::fabs(scaleZ) < kMathTolerance) {
        return false;
    }

    // Dividing by the signed scales leaves a rotation basis, with the negative z scale undoing a
    // mirror.
    xaxis = xaxis / scaleX;
    yaxis = yaxis / scaleY;
    zaxis = zaxis / scaleZ;

    // For a rotation basis, trace + 1 equals 4w², so in the first branch s = 1 / (4w). Example:
    // the identity gives trace 4, s = 0.25, w = 1 and x = y = z = 0.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    auto halfInvSqrt = [](float v) { return static_cast<float>(0.5 / std::sqrt(static_cast<double>(v))); };

    if (trace > 1e-6f) {
        const float s = halfInvSqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const float s = halfInvSqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = halfInvSqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = halfInvSqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }

// w = 1 applies the translation in m[12..14], while w = 0 drops it.
void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst->set(rx, ry, rz);
}

void Mat4::transformVector(const Vec3& v, Vec3* dst) const { transformVector(v.x, v.y, v.z, 0.0f, dst); }

// Works because the Vec4 overload reads all inputs before dst->set, although v is both source and
// destination.
void Mat4::transformVector(Vec4* v) const { transformVector(*v, v); }

void Mat4::transformVector(const Vec4& v, Vec4* dst) const {
    const float rx = v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12];
    const float ry = v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13];
    const float rz = v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14];
    const float rw = v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15];
    dst->set(rx, ry, rz, rw);
}

Mat4 Mat4::operator*(const Mat4& other) const {
    Mat4 result;
    multiply(*this, other, &result);
    return result;
}

// Compares elements exactly, with no tolerance, so a NaN element makes a matrix unequal even to
// itself.
bool Mat4::operator==(const Mat4& other) const {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != other.m[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace tessel
