#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessel/math/vec3.h"

namespace tessel {

// Cuts polygons of any corner count into triangles by clipping ears on the
// plane the polygon faces most (the axis plane of its Newell normal). A
// simple polygon, concave or not, becomes n - 2 triangles that cover it;
// collinear and repeated corners give thin triangles instead of stopping the
// cut, and a polygon that is not simple still gets n - 2 triangles.
//
// Every ear test and every corner tested against an ear counts against one
// budget for the life of the object, so a file full of hostile polygons
// costs a bounded time: once the budget is spent, cutting fails.
class PolygonTriangulator {
public:
    explicit PolygonTriangulator(uint64_t workBudget) : _workLeft(workBudget) {}

    // Appends the triangles of the polygon with these corners to `out`, three
    // corner numbers (0 to corners.size() - 1) each, in the polygon's own
    // winding. Fewer than three corners give nothing. False when the budget
    // ran out (what was appended for this polygon is then incomplete).
    bool triangulate(const std::vector<Vec3>& corners, std::vector<uint32_t>& out);

private:
    enum class Strictness { kNoCornerOnEar, kNoCornerInsideEar, kAnyConvex, kAnything };

    double turn(uint32_t a, uint32_t b, uint32_t c) const;
    void updateTurn(uint32_t corner);
    bool isEar(uint32_t corner, Strictness strictness);
    void clip(uint32_t corner, std::vector<uint32_t>& out);

    uint64_t _workLeft;
    // Scratch kept between polygons so a model does not allocate per face.
    std::vector<double> _x, _y;
    std::vector<double> _turn;  // > 0 convex, < 0 reflex, 0 flat, in the polygon's winding
    std::vector<uint32_t> _prev, _next;
    std::vector<uint32_t> _notConvex;  // corners that may lie inside an ear
    std::vector<uint8_t> _listed;      // whether a corner is in _notConvex
    double _winding = 1.0;
};

}  // namespace tessel
