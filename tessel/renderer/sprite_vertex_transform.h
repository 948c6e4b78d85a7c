#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The same for the four vertices of one quad, inline: the renderer does this
// once per sprite, where a call and a loop cost as much as the arithmetic.
inline void transformSpriteQuad(const Mat4& transform, const SpriteQuad& source, SpriteVertex* target);

namespace detail {

#if defined(__SSE2__)
// One vertex: the coordinates are broadcast from the loaded head (x, y, z,
// colour) and the colour is put back into the fourth lane by two shuffles.
inline void transformSpriteVertexSSE(const __m128 column[4], const SpriteVertex& in, SpriteVertex& out) {
    const __m128 head = _mm_loadu_ps(&in.position.x);
    const __m128i bits = _mm_castps_si128(head);
    const __m128 x = _mm_castsi128_ps(_mm_shuffle_epi32(bits, _MM_SHUFFLE(0, 0, 0, 0)));
    const __m128 y = _mm_castsi128_ps(_mm_shuffle_epi32(bits, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 z = _mm_castsi128_ps(_mm_shuffle_epi32(bits, _MM_SHUFFLE(2, 2, 2, 2)));
    __m128 p = _mm_add_ps(_mm_mul_ps(x, column[0]), _mm_mul_ps(y, column[1]));
    p = _mm_add_ps(p, _mm_mul_ps(z, column[2]));
    p = _mm_add_ps(p, column[3]);
    const __m128 zColour = _mm_shuffle_ps(p, head, _MM_SHUFFLE(3, 3, 2, 2));  // p.z, p.z, colour, colour
    _mm_storeu_ps(&out.position.x, _mm_shuffle_ps(p, zColour, _MM_SHUFFLE(2, 0, 1, 0)));
    std::memcpy(&out.texCoord, &in.texCoord, sizeof(TexCoord));
}
#endif

inline void transformSpriteVertexScalar(const float* m, const SpriteVertex& in, SpriteVertex& out) {
    const Vec3& p = in.position;
    out.position.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    out.position.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    out.position.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    out.color = in.color;
    out.texCoord = in.texCoord;
}

}  // namespace detail

inline void transformSpriteQuad(const Mat4& transform, const SpriteQuad& source, SpriteVertex* target) {
    const float* m = transform.m;
#if defined(__SSE2__)
    const __m128 column[4] = {_mm_loadu_ps(&m[0]), _mm_loadu_ps(&m[4]), _mm_loadu_ps(&m[8]),
                              _mm_loadu_ps(&m[12])};
    detail::transformSpriteVertexSSE(column, source.tl, target[0]);
    detail::transformSpriteVertexSSE(column, source.bl, target[1]);
    detail::transformSpriteVertexSSE(column, source.tr, target[2]);
    detail::transformSpriteVertexSSE(column, source.br, target[3]);
#else
    detail::transformSpriteVertexScalar(m, source.tl, target[0]);
    detail::transformSpriteVertexScalar(m, source.bl, target[1]);
    detail::transformSpriteVertexScalar(m, source.tr, target[2]);
    detail::transformSpriteVertexScalar(m, source.br, target[3]);
#endif
}

}  // namespace tessel
