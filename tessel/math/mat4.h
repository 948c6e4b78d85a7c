#pragma once

#include "tessel/math/vec3.h"
#include "tessel/math/vec4.h"

namespace tessel {

struct Quaternion;

// A 4x4 float matrix in column-major order: the element in row r and column
// c is m[c * 4 + r], the translation sits in m[12..14]. Points are column
// vectors multiplied on the right, so A x B applies B first.
class Mat4 {
public:
    float m[16];

    static const Mat4 IDENTITY;

    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    explicit Mat4(const float* values);  // 16 floats, column-major
    Mat4(const Mat4& other) = default;
    Mat4& operator=(const Mat4& other) = default;

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // Leaves dst untouched for a field of view that is 0 or a multiple of
    // 180 degrees, whose tangent is degenerate.
    static void createPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar, Mat4* dst);
    static void createScale(float sx, float sy, float sz, Mat4* dst);
    // The quaternion is used as given, not normalised.
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createRotation(const Vec3& axis, float angleRadians, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createTranslation(const Vec3& t, Mat4* dst);

    void setIdentity();

    // this = this x other
    void multiply(const Mat4& other);
    // dst = m1 x m2; dst may be m1 or m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);

    void rotate(const Quaternion& q);
    void scale(float sx, float sy, float sz);
    void scale(const Vec3& s);
    void translate(float x, float y, float z);
    void transpose();

    float determinant() const;
    // False, with the matrix unchanged, when |determinant| <= 2e-37.
    bool inverse();
    // An inverted copy; equal to this matrix when it cannot be inverted.
    Mat4 getInversed() const;

    // Any out pointer may be null. Fails (leaving the rotation untouched)
    // only when a rotation is asked for and an axis has (near) zero scale.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;

    // dst = xyz of M x (x, y, z, w); no perspective division.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // A direction: w = 0, translation ignored.
    void transformVector(const Vec3& v, Vec3* dst) const;
    void transformVector(Vec4* v) const;
    void transformVector(const Vec4& v, Vec4* dst) const;

    Mat4 operator*(const Mat4& other) const;
    bool operator==(const Mat4& other) const;
    bool operator!=(const Mat4& other) const { return !(*this == other); }
};

inline constexpr Mat4 Mat4::IDENTITY{};

}  // namespace tessel
