#pragma once

#include <cstdint>
#include <vector>

#include "tessel/math/mat4.h"
#include "tessel/math/vec3.h"

namespace tessel {

// A Hermite spline through points with Catmull-Rom tangents, traversed
// uniformly in its parameter. Tangents are recomputed lazily, once before
// the first evaluation after points were added, so building a spline of n
// points one at a time costs O(n) and not O(n^2).
class PSCatmullRomSpline {
public:
    PSCatmullRomSpline();

    void addPoint(const Vec3& point);
    // index < getNumPoints().
    const Vec3& getPoint(uint16_t index) const { return _points[index]; }
    // At most 65535 points are meaningful.
    uint16_t getNumPoints() const;
    void clear();
    void recalcTangents();
    // t is clamped to [0, 1] (NaN reads 0); an empty spline gives (0, 0, 0).
    Vec3 interpolate(float t);
    // The point `t` of the way from point `fromIndex` to the next.
    Vec3 interpolate(uint32_t fromIndex, float t);

    void setAutoCalculate(bool autoCalculate) { _autoCalculate = autoCalculate; }
    bool isAutoCalculate() const { return _autoCalculate; }
    const std::vector<Vec3>& getTangents() { refreshTangents(); return _tangents; }
    const Mat4& getCoefficients() const { return _coefficients; }

private:
    void refreshTangents();

    bool _autoCalculate = true;
    // Points were added since the tangents were last computed.
    bool _tangentsStale = false;
    std::vector<Vec3> _points;
    std::vector<Vec3> _tangents;
    Mat4 _coefficients;
};

}  // namespace tessel
