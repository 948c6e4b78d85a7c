#include "tessel/renderer/sprite_vertex_transform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel {

void transformSpriteVertices(const Mat4& transform, const SpriteVertex* source, SpriteVertex* target,
                             std::size_t vertexCount) {
    const float* m = transform.m;
#if defined(__SSE2__)
    const __m128 column0 = _mm_loadu_ps(&m[0]);
    const __m128 column1 = _mm_loadu_ps(&m[4]);
    const __m128 column2 = _mm_loadu_ps(&m[8]);
    const __m128 column3 = _mm_loadu_ps(&m[12]);
    // Lanes 0-2 take the position, lane 3 keeps the colour's bytes.
    const __m128 positionLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const SpriteVertex& in = source[i];
        const __m128 head = _mm_loadu_ps(&in.position.x);  // x, y, z, colour
        __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(in.position.x), column0),
                              _mm_mul_ps(_mm_set1_ps(in.position.y), column1));
        p = _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(in.position.z), column2));
        p = _mm_add_ps(p, column3);
        const __m128 out = _mm_or_ps(_mm_and_ps(positionLanes, p), _mm_andnot_ps(positionLanes, head));
        _mm_storeu_ps(&target[i].position.x, out);
        target[i].texCoord = in.texCoord;
    }
#else
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const Vec3& p = source[i].position;
        SpriteVertex& out = target[i];
        out.position.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        out.position.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        out.position.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
        out.color = source[i].color;
        out.texCoord = source[i].texCoord;
    }
#endif
}

}  // namespace tessel
