#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/quaternion.h"

namespace tessel {

// How a curve fills in between two keys.
enum class EvaluateType : int {
    LINEAR = 0,
    NEAR = 1,
    QUAT_SLERP = 2,  // rotations (4 components) only; other curves go linear
    USER_FUNCTION = 3,
};

// Key frames of N floats each (3 for translation and scale, 4 for rotation
// as x, y, z, w) at ascending times.
template <int N>
class AnimationCurve : public Ref {
public:
    static_assert(N > 0, "a curve has components");

    // Copies count times and count x N values; null for no keys.
    static AnimationCurve* create(const float* keytimes, const float* values, int count) {
        if (!keytimes || !values || count < 1) return nullptr;
        auto* curve = new (std::nothrow) AnimationCurve();
        if (!curve) return nullptr;
        curve->_keytimes.assign(keytimes, keytimes + count);
        curve->_values.assign(values, values + static_cast<size_t>(count) * N);
        curve->autorelease();
        return curve;
    }

    // Writes N floats: an end key outside the keys, else between the two
    // keys around the time.
    void evaluate(float time, float* dst, EvaluateType type) const {
        const int count = static_cast<int>(_keytimes.size());
        if (count == 1 || time <= _keytimes[0]) {
            std::memcpy(dst, &_values[0], sizeof(float) * N);
            return;
        }
        if (time >= _keytimes[count - 1]) {
            std::memcpy(dst, &_values[static_cast<size_t>(count - 1) * N], sizeof(float) * N);
            return;
        }
        const int i = determineIndex(time);
        if (i < 0) return;  // a time that is not a number
        const float span = _keytimes[i + 1] - _keytimes[i];
        const float t = span > 0.0f ? (time - _keytimes[i]) / span : 0.0f;
        const float* from = &_values[static_cast<size_t>(i) * N];
        const float* to = from + N;
        switch (type) {
        case EvaluateType::NEAR:
            std::memcpy(dst, std::fabs(t) > 0.5f ? to : from, sizeof(float) * N);
            return;
        case EvaluateType::QUAT_SLERP:
            if (N == 4) {
                slerp(from, to, t, dst);
                return;
            }
            lerp(from, to, t, dst);
            return;
        case EvaluateType::USER_FUNCTION:
            if (_evaluateFunction) _evaluateFunction(time, dst);
            return;
        case EvaluateType::LINEAR:
            lerp(from, to, t, dst);
            return;
        }
    }

    // The key index i with keytimes[i] <= time <= keytimes[i + 1], or -1.
    int determineIndex(float time) const {
        const int count = static_cast<int>(_keytimes.size());
        int lo = 0;
        int hi = count - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (mid + 1 < count && _keytimes[mid] <= time && time <= _keytimes[mid + 1]) return mid;
            if (time < _keytimes[mid]) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
        }
        return -1;
    }

    void setEvaluateFunction(const std::function<void(float, float*)>& function) { _evaluateFunction = function; }

    int getCount() const { return static_cast<int>(_keytimes.size()); }
    float getStartTime() const { return _keytimes.front(); }
    float getEndTime() const { return _keytimes.back(); }

protected:
    AnimationCurve() = default;

    static void lerp(const float* from, const float* to, float t, float* dst) {
        for (int c = 0; c < N; ++c) dst[c] = from[c] + t * (to[c] - from[c]);
    }
    static void slerp(const float* from, const float* to, float t, float* dst) {
        Quaternion a(from[0], from[1], from[2], from[3]);
        Quaternion b(to[0], to[1], to[2], to[3]);
        if (t < 0.0f) std::swap(a, b);
        Quaternion q;
        Quaternion::slerp(a, b, t, &q);
        dst[0] = q.x;
        dst[1] = q.y;
        dst[2] = q.z;
        dst[3] = q.w;
    }

    std::vector<float> _values;
    std::vector<float> _keytimes;
    std::function<void(float, float*)> _evaluateFunction;
};

}  // namespace tessel
