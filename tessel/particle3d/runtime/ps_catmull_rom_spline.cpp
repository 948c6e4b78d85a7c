/*
 * Evaluates a cubic Hermite curve through stored points, taking each tangent as half the
 * difference of the point's neighbours. Adding points only marks the tangents stale, and they are
 * rebuilt on the next evaluation or tangent read. interpolate(t) maps a global parameter to a
 * segment and a local fraction, then blends that segment's points and tangents.
 */
#include "tessel/particle3d/runtime/ps_catmull_rom_spline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

namespace {
// The cubic Hermite basis, column-major.
constexpr float kHermiteBasis[16] = {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0};
}  // namespace

PSCatmullRomSpline::PSCatmullRomSpline() : _coefficients(kHermiteBasis) {}

void PSCatmullRomSpline::addPoint(const Vec3& point) {
    _points.push_back(point);
    if (_autoCalculate) _tangentsStale = true;
}

uint16_t PSCatmullRomSpline::getNumPoints() const {
    // Sizes past 65535 are capped rather than wrapped, so every evaluation ignores the later
    // points.
    return static_cast<uint16_t>(std::min<std::size_t>(_points.size(), std::numeric_limits<uint16_t>::max()));
}

void PSCatmullRomSpline::clear() {
    _points.clear();
    _tangents.clear();
    _tangentsStale = false;
}

void PSCatmullRomSpline::refreshTangents() {
    if (_tangentsStale) recalcTangents();
}

void PSCatmullRomSpline::recalcTangents() {
    _tangentsStale = false;
    const std::size_t n = getNumPoints();
    if (n < 2) return;
    // Equal first and last points make a loop: both end tangents use the neighbours across the
    // join, so the curve stays smooth there.
    const bool closed = _points[0] == _points[n - 1];
    _tangents.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) {
            _tangents[0] = closed ? (_points[1] - _points[n - 2]) * 0.5f : (_points[1] - _points[0]) * 0.5f;
        } else if (i == n - 1) {
            _tangents[i] = closed ? _tangents[0] : (_points[i] - _points[i - 1]) * 0.5f;
        } else {
            _tangents[i] = (_points[i + 1] - _points[i - 1]) * 0.5f;
        }
    }
}

Vec3 PSCatmullRomSpline::interpolate(float t) {
    const uint32_t n = getNumPoints();
    if (n == 0) return Vec3();
    // NaN fails both comparisons and becomes 0.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    // Example: 5 points and t = 0.6 give s = 2.4, which is segment 2 at local 0.4. t = 1 gives
    // index 4, which the other overload returns as the last point.
    const float s = static_cast<float>(n - 1) * t;
    const auto index = static_cast<uint32_t>(s);
    return interpolate(index, s - static_cast<float>(index));
}

Vec3 PSCatmullRomSpline::interpolate(uint32_t fromIndex, float t) {
    const uint32_t n = getNumPoints();
    if (n == 0) return Vec3();
    if (fromIndex >= n) return _points[n - 1];
    if (fromIndex + 1 == n || t == 0.0f) return _points[fromIndex];
    if (t == 1.0f) return _points[fromIndex + 1];
    refreshTangents();
    // Rebuilds the tangents when too few exist, such as when points were added with
    // auto-calculation off.
    if (_tangents.size() < n) recalcTangents();
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h01 = -2 * t3 + 3 * t2;
    const float h10 = t3 - 2 * t2 + t;
    const float h11 = t3 - t2;
    const Vec3& p0 = _points[fromIndex];
    const Vec3& p1 = _points[fromIndex + 1];
    const Vec3& m0 = _tangents[fromIndex];
    const Vec3& m1 = _tangents[fromIndex + 1];
    return p0 * h00 + p1 * h01 + m0 * h10 + m1 * h11;
}

}  // namespace tessel
