#include "tessel/particle3d/runtime/ps_vector_util.h"

#include <cmath>
#include <cstdint>

#include "tessel/math/mat4.h"
#include "tessel/core/string_utils.h"
#include "tessel/math/quaternion.h"

namespace tessel {

namespace {
// The C library's rand takes a lock on every call, which costs more than the
// rest of a particle's emission; any generator with 31-bit draws serves.
uint64_t g_randomState = 0x9E3779B97F4A7C15ull;
}  // namespace

uint32_t systemRandom() {
    // xorshift64*, the high 31 bits.
    g_randomState ^= g_randomState >> 12;
    g_randomState ^= g_randomState << 25;
    g_randomState ^= g_randomState >> 27;
    return static_cast<uint32_t>((g_randomState * 0x2545F4914F6CDD1Dull) >> 33);
}

float systemRandomFraction() { return static_cast<float>(systemRandom()) / 2147483648.0f; }

float engineRandomFraction() {
    return static_cast<float>(static_cast<uint32_t>(getRandomEngine()())) * (1.0f / 4294967296.0f);
}

Vec3 PSVectorUtil::perpendicular(const Vec3& v) {
    Vec3 p;
    Vec3::cross(v, Vec3(1.0f, 0.0f, 0.0f), &p);
    if (p.lengthSquared() < 1e-12f) Vec3::cross(v, Vec3(0.0f, 1.0f, 0.0f), &p);
    p.normalize();
    return p;
}

namespace {

// R(q) x v with w = 0: the rotation matrix of q applied to v, without
// building the matrix (this runs for every emitted particle).
Vec3 rotate(const Quaternion& q, const Vec3& v) {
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
    return Vec3(v.x * (1.0f - yy2 - zz2) + v.y * (xy2 - wz2) + v.z * (xz2 + wy2),
                v.x * (xy2 + wz2) + v.y * (1.0f - xx2 - zz2) + v.z * (yz2 - wx2),
                v.x * (xz2 - wy2) + v.y * (yz2 + wx2) + v.z * (1.0f - xx2 - yy2));
}

// The rotation by `angle` about `axis`, as Quaternion::createFromAxisAngle
// makes it, with one sincos for the half angle.
Quaternion fromAxisAngle(const Vec3& axis, float angle) {
    float sinHalf, cosHalf;
    sincosf(angle * 0.5f, &sinHalf, &cosHalf);
    Vec3 n(axis);
    n.normalize();
    return Quaternion(n.x * sinHalf, n.y * sinHalf, n.z * sinHalf, cosHalf);
}

}  // namespace

Vec3 PSVectorUtil::randomDeviant(const Vec3& v, float angle, const Vec3& up) {
    Vec3 axis = up == Vec3::ZERO ? perpendicular(v) : up;
    const auto spin = static_cast<float>(static_cast<double>(systemRandomFraction()) * M_PI * 2.0);
    axis = rotate(fromAxisAngle(v, spin), axis);
    return rotate(fromAxisAngle(axis, angle), v);
}

}  // namespace tessel
