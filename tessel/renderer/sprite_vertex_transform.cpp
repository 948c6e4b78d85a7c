/*
 * Transforms a run of sprite vertices by one matrix. It uses the SSE2 helper when the build has
 * SSE2 and the scalar helper otherwise; both add in the same order.
 */
#include "tessel/renderer/sprite_vertex_transform.h"

namespace tessel {

void transformSpriteVertices(const Mat4& transform, const SpriteVertex* source, SpriteVertex* target,
                             std::size_t vertexCount) {
    const float* m = transform.m;
#if defined(__SSE2__)
    // The four matrix columns are loaded once and reused for every vertex.
    const __m128 column[4] = {_mm_loadu_ps(&m[0]), _mm_loadu_ps(&m[4]), _mm_loadu_ps(&m[8]),
                              _mm_loadu_ps(&m[12])};
    for (std::size_t i = 0; i < vertexCount; ++i) detail::transformSpriteVertexSSE(column, source[i], target[i]);
#else
    for (std::size_t i = 0; i < vertexCount; ++i) detail::transformSpriteVertexScalar(m, source[i], target[i]);
#endif
}

}  // namespace tessel
