#pragma once

#include <cstdint>
#include <string>

#include "tessel/core/value.h"
#include "tessel/math/vec2.h"

// Number readings of TMX attributes that the generic value conversions do
// not cover: whole 32-bit GIDs and clamped conversions of file numbers.
namespace tessel::tmx {

// The low 32 bits of a decimal number; flip flags make GIDs exceed INT_MAX.
uint32_t parseGid(const std::string& text);
// An opacity from 0 to 1 as a byte (times 255, truncated, clamped).
uint8_t opacityByte(float opacity);
// A double truncated to an int, saturating; NaN gives 0.
int saturateToInt(double value);
// The "points" of a polygon or polyline: "x,y" items split at blanks, each
// shifted by the group's offset (truncated).
ValueVector parsePoints(const std::string& points, const Vec2& offset);

}  // namespace tessel::tmx
