#pragma once

#include <string>
#include <vector>

#include "tessel/math/rect.h"
#include "tessel/math/size.h"
#include "tessel/math/vec2.h"

namespace tessel {

// Property lists write points and sizes as {a,b} and rectangles as
// {{x,y},{w,h}}. Malformed texts give zero results.

// Splits the inside of the first {...} at its commas; true only for exactly
// two non-empty pieces. On false `pieces` is left empty.
bool splitWithForm(const std::string& text, std::vector<std::string>& pieces);

Vec2 PointFromString(const std::string& text);
Size SizeFromString(const std::string& text);
Rect RectFromString(const std::string& text);

}  // namespace tessel
