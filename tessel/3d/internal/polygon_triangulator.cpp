#include "tessel/3d/internal/polygon_triangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {
namespace {

constexpr uint32_t kRemoved = std::numeric_limits<uint32_t>::max();

double component(const Vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

double PolygonTriangulator::turn(uint32_t a, uint32_t b, uint32_t c) const {
    return ((_x[b] - _x[a]) * (_y[c] - _y[a]) - (_y[b] - _y[a]) * (_x[c] - _x[a])) * _winding;
}

void PolygonTriangulator::updateTurn(uint32_t corner) {
    _turn[corner] = turn(_prev[corner], corner, _next[corner]);
    if (_turn[corner] <= 0 && !_listed[corner]) {
        _listed[corner] = 1;
        _notConvex.push_back(corner);
    }
}

bool PolygonTriangulator::triangulate(const std::vector<Vec3>& corners, std::vector<uint32_t>& out) {
    const size_t count = corners.size();
    if (count < 3) return true;
    if (count == 3) {
        out.insert(out.end(), {0, 1, 2});
        return true;
    }
    const auto n = static_cast<uint32_t>(count);

    // The Newell normal is the polygon's area vector even when corners are
    // collinear or the polygon bends a little out of its plane; its largest
    // component names the axis plane where the polygon keeps most of its shape.
    double nx = 0, ny = 0, nz = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Vec3& p = corners[i];
        const Vec3& q = corners[(i + 1) % n];
        nx += (double(p.y) - q.y) * (double(p.z) + q.z);
        ny += (double(p.z) - q.z) * (double(p.x) + q.x);
        nz += (double(p.x) - q.x) * (double(p.y) + q.y);
    }
    // Axes taken in cyclic order, so a positive normal component means the
    // projected corners run counter-clockwise.
    int u = 0, v = 1;
    double dominant = nz;
    if (std::fabs(nx) > std::fabs(dominant) && std::fabs(nx) >= std::fabs(ny)) {
        u = 1, v = 2, dominant = nx;
    } else if (std::fabs(ny) > std::fabs(dominant)) {
        u = 2, v = 0, dominant = ny;
    }
    _winding = dominant < 0 ? -1.0 : 1.0;

    _x.resize(n);
    _y.resize(n);
    _turn.resize(n);
    _prev.resize(n);
    _next.resize(n);
    _listed.assign(n, 0);
    _notConvex.clear();
    // Relative to the first corner: models far from the origin keep their
    // small differences exact.
    const Vec3& origin = corners[0];
    for (uint32_t i = 0; i < n; ++i) {
        _x[i] = component(corners[i], u) - component(origin, u);
        _y[i] = component(corners[i], v) - component(origin, v);
        _prev[i] = i == 0 ? n - 1 : i - 1;
        _next[i] = i + 1 == n ? 0 : i + 1;
    }
    for (uint32_t i = 0; i < n; ++i) updateTurn(i);

    uint32_t remaining = n;
    uint32_t corner = 0;
    uint32_t tested = 0;  // ear tests since the last clip
    auto strictness = Strictness::kNoCornerOnEar;
    while (remaining > 3) {
        if (_workLeft == 0) return false;
        --_workLeft;
        if (isEar(corner, strictness)) {
            const uint32_t next = _next[corner];
            clip(corner, out);
            --remaining;
            corner = next;
            tested = 0;
            strictness = Strictness::kNoCornerOnEar;
            continue;
        }
        corner = _next[corner];
        // A whole round without an ear happens only when rounding or a
        // polygon that crosses itself hides them: each round after that
        // accepts more, up to any corner, so the cut always finishes.
        if (++tested >= remaining) {
            tested = 0;
            if (strictness != Strictness::kAnything) strictness = static_cast<Strictness>(int(strictness) + 1);
        }
    }
    out.insert(out.end(), {corner, _next[corner], _next[_next[corner]]});
    return true;
}

bool PolygonTriangulator::isEar(uint32_t corner, Strictness strictness) {
    const double t = _turn[corner];
    // A flat or repeated corner closes a triangle of no area: cutting it off
    // leaves the rest of the polygon as it was.
    if (t == 0 || strictness == Strictness::kAnything) return true;
    if (t < 0) return false;
    if (strictness == Strictness::kAnyConvex) return true;

    const uint32_t a = _prev[corner];
    const uint32_t c = _next[corner];
    const bool onEdgeBlocks = strictness == Strictness::kNoCornerOnEar;
    // Raw arrays and the ear's box: this loop is where the cut spends its time.
    const double* x = _x.data();
    const double* y = _y.data();
    const double* turns = _turn.data();
    const uint32_t* prev = _prev.data();
    const double ax = x[a], ay = y[a], bx = x[corner], by = y[corner], cx = x[c], cy = y[c];
    const double minX = std::min(ax, std::min(bx, cx)), maxX = std::max(ax, std::max(bx, cx));
    const double minY = std::min(ay, std::min(by, cy)), maxY = std::max(ay, std::max(by, cy));
    const double w = _winding;
    // Only a corner that is not convex can lie inside an ear of a simple
    // polygon; corners that turned convex since are dropped from the list.
    uint32_t* list = _notConvex.data();
    size_t size = _notConvex.size();
    bool ear = true;
    size_t k = 0;
    while (k < size) {
        const uint32_t p = list[k];
        if (prev[p] == kRemoved || turns[p] > 0) {
            _listed[p] = 0;
            list[k] = list[--size];
            continue;
        }
        ++k;
        const double px = x[p], py = y[p];
        if (px < minX || px > maxX || py < minY || py > maxY || p == a || p == corner || p == c) continue;
        const double d1 = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) * w;
        const double d2 = ((cx - bx) * (py - by) - (cy - by) * (px - bx)) * w;
        const double d3 = ((ax - cx) * (py - cy) - (ay - cy) * (px - cx)) * w;
        if (onEdgeBlocks ? (d1 >= 0 && d2 >= 0 && d3 >= 0) : (d1 > 0 && d2 > 0 && d3 > 0)) {
            ear = false;
            break;
        }
    }
    _notConvex.resize(size);
    // Every corner looked at counts, inside the box or not.
    _workLeft -= std::min<uint64_t>(_workLeft, k);
    return ear;
}

void PolygonTriangulator::clip(uint32_t corner, std::vector<uint32_t>& out) {
    const uint32_t a = _prev[corner];
    const uint32_t c = _next[corner];
    // The polygon's winding, starting at the clipped corner.
    out.insert(out.end(), {corner, c, a});
    _next[a] = c;
    _prev[c] = a;
    _prev[corner] = kRemoved;
    updateTurn(a);
    updateTurn(c);
}

}  // namespace tessel
