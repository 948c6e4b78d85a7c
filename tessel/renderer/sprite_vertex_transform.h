#pragma once

#include <cstddef>

#include "tessel/math/mat4.h"
#include "tessel/renderer/sprite_types.h"

namespace tessel {

// Copies vertices with their positions transformed by the matrix (w = 1),
// reading each source vertex once and writing each target vertex once.
// Every coordinate is ((x * a + y * b) + z * c) + d in this order whatever
// instructions compute it, so results do not depend on the build. Source and
// target must not overlap.
void transformSpriteVertices(const Mat4& transform, const SpriteVertex* source, SpriteVertex* target,
                             std::size_t vertexCount);

}  // namespace tessel
