/*
 * Implements value sources that a particle attribute reads as a function of x: a fixed value, a
 * uniform random value in a range, a curve through control points, and a sine or square
 * oscillation. Each one copies its settings only into an attribute of the same type. Each clone is
 * a fresh object of its own class, filled by copyAttributesTo. After points are added to a curve,
 * processControlPoints must run, because it sorts the points, measures their x span and builds the
 * spline.
 */
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/core/string_utils.h"

namespace tessel {

namespace {
template <class T>
PSDynamicAttribute* cloneOf(T* source) {
    // The copy is made with plain new and is not autoreleased; it is null if allocation fails.
    T* copy = new (std::nothrow) T();
    if (copy) source->copyAttributesTo(copy);
    return copy;
}
}  // namespace

float PSDynamicAttributeFixed::getValue(float /*x*/) { return _value; }

void PSDynamicAttributeFixed::copyAttributesTo(PSDynamicAttribute* target) {
    if (!target || target->getType() != getType()) return;
    static_cast<PSDynamicAttributeFixed*>(target)->_value = _value;
}

PSDynamicAttribute* PSDynamicAttributeFixed::clone() { return cloneOf(this); }

float PSDynamicAttributeRandom::getValue(float /*x*/) {
    // Scaling the 32-bit draw by 2^-32 gives u from 0 up to about 1, with the largest draws
    // rounding to exactly 1 in float. The result moves from min toward max by u.
    const float u = static_cast<float>(static_cast<uint32_t>(getRandomEngine()())) * (1.0f / 4294967296.0f);
    return _min + (_max - _min) * u;
}

void PSDynamicAttributeRandom::copyAttributesTo(PSDynamicAttribute* target) {
    if (!target || target->getType() != getType()) return;
    auto* random = static_cast<PSDynamicAttributeRandom*>(target);
    random->_min = _min;
    random->_max = _max;
}

PSDynamicAttribute* PSDynamicAttributeRandom::clone() { return cloneOf(this); }

void PSDynamicAttributeCurved::addControlPoint(float x, float y) { _controlPoints.emplace_back(x, y); }

void PSDynamicAttributeCurved::processControlPoints() {
    if (_controlPoints.empty()) return;
    std::sort(_controlPoints.begin(), _controlPoints.end(),
              [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    _range = _controlPoints.back().x - _controlPoints.front().x;
    if (_interpolationType == IT_SPLINE) {
        _spline.clear();
        for (const Vec2& point : _controlPoints) _spline.addPoint(Vec3(point.x, point.y, 0.0f));
    }
}

float PSDynamicAttributeCurved::linearValue(float x) const {
    if (_controlPoints.empty()) return 0.0f;
    std::size_t start = _controlPoints.size() - 1;
    for (std::size_t i = 0; i < _controlPoints.size(); ++i) {
        // The scan finds the first point to the right of x and interpolates from the point before
        // it. If x is left of every point, the first segment's line is extended; if x is at or
        // past the last point, the last y is kept. Example: with points (0,0), (1,10), (2,20), x =
        // 1.5 picks start 1 and gives 15.
        if (_controlPoints[i].x > x) {
            start = i == 0 ? 0 : i - 1;
            break;
        }
    }
    if (start + 1 == _controlPoints.size()) return _controlPoints[start].y;
    const Vec2& a = _controlPoints[start];
    const Vec2& b = _controlPoints[start + 1];
    // Points sharing one x leave no slope to extend: take the later one.
    if (b.x == a.x) return b.y;
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

float PSDynamicAttributeCurved::getValue(float x) {
    if (_interpolationType == IT_LINEAR) return linearValue(x);
    if (_interpolationType == IT_SPLINE) {
        if (_spline.getNumPoints() == 0) return 0.0f;
        // t is x as a fraction of the control points' x span. Values past 1, NaN included, are
        // clamped here, and values below 0 are clamped by the spline. With a zero span, x of zero
        // or more reads the end of the curve.
        float t = x / _range;
        if (!(t <= 1.0f)) t = 1.0f;  // also a NaN
        return _spline.interpolate(t).y;
    }
    return 0.0f;
}

void PSDynamicAttributeCurved::copyAttributesTo(PSDynamicAttribute* target) {
    if (!target || target == this || target->getType() != getType()) return;
    auto* curved = static_cast<PSDynamicAttributeCurved*>(target);
    curved->_interpolationType = _interpolationType;
    curved->_spline = _spline;
    curved->_range = _range;
    // The target's existing control points are kept; these are appended and then everything is
    // re-sorted.
    curved->_controlPoints.insert(curved->_controlPoints.end(), _controlPoints.begin(), _controlPoints.end());
    curved->processControlPoints();
}

PSDynamicAttribute* PSDynamicAttributeCurved::clone() { return cloneOf(this); }

float PSDynamicAttributeOscillate::getValue(float x) {
    // The angle is the phase plus frequency times x full turns, computed in double.
    const double angle = _phase + static_cast<double>(_frequency * x) * M_PI * 2.0;
    if (_oscillationType == OSCT_SINE) {
        return static_cast<float>(_base + _amplitude * std::sin(angle));
    }
    if (_oscillationType == OSCT_SQUARE) {
        float s = static_cast<float>(std::sin(angle));
        if (std::fabs(s) < 0.00001f) s = s > 0.0f ? 1.0f : -1.0f;
        return _base + s * _amplitude;
    }
    return 0.0f;
}

void PSDynamicAttributeOscillate::copyAttributesTo(PSDynamicAttribute* target) {
    if (!target || target->getType() != getType()) return;
    auto* oscillate = static_cast<PSDynamicAttributeOscillate*>(target);
    oscillate->_oscillationType = _oscillationType;
    oscillate->_frequency = _frequency;
    oscillate->_phase = _phase;
    oscillate->_base = _base;
    oscillate->_amplitude = _amplitude;
}

PSDynamicAttribute* PSDynamicAttributeOscillate::clone() { return cloneOf(this); }

}  // namespace tessel
