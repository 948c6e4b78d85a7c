#pragma once

#include "tessel/math/vec2.h"

namespace tessel {

// Debug lines drawn at once, outside the render queues, with the built-in
// uniform-colour program and the director's current model-view.
namespace ImmediateDraw {

// Takes the uniform-colour program and its uniforms; done on first draw.
void lazyInit();
// Draws the points as a line loop when closed, else as a line strip, in the
// current colour (white).
void drawPoly(const Vec2* points, unsigned int count, bool closed);
// Lets go of the program; the next draw takes it again. The director calls
// this when it is purged.
void free();

}  // namespace ImmediateDraw
}  // namespace tessel
