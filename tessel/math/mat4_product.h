#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "tessel/math/mat4.h"

namespace tessel {

#if defined(__SSE__)
// The columns of a matrix in four vector registers.
struct Mat4Columns {
    __m128 c0, c1, c2, c3;

    static Mat4Columns load(const Mat4& matrix) {
        return {_mm_loadu_ps(&matrix.m[0]), _mm_loadu_ps(&matrix.m[4]), _mm_loadu_ps(&matrix.m[8]),
                _mm_loadu_ps(&matrix.m[12])};
    }
};

// One column of a x b from the column of b: every element is
// ((a0*b0 + a1*b1) + a2*b2) + a3*b3 in this order, the order of every
// product of two matrices, so a caller holding b's columns in registers
// gets the same bits as Mat4::multiply.
inline __m128 productColumn(const Mat4Columns& a, __m128 b) {
    const __m128 b0 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 b3 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 sum = _mm_add_ps(_mm_mul_ps(a.c0, b0), _mm_mul_ps(a.c1, b1));
    sum = _mm_add_ps(sum, _mm_mul_ps(a.c2, b2));
    return _mm_add_ps(sum, _mm_mul_ps(a.c3, b3));
}

// dst = a x b for b given by its columns; dst may alias a.
inline void multiplyColumns(const Mat4& a, const Mat4Columns& b, Mat4* dst) {
    const Mat4Columns left = Mat4Columns::load(a);
    const __m128 r0 = productColumn(left, b.c0);
    const __m128 r1 = productColumn(left, b.c1);
    const __m128 r2 = productColumn(left, b.c2);
    const __m128 r3 = productColumn(left, b.c3);
    _mm_storeu_ps(&dst->m[0], r0);
    _mm_storeu_ps(&dst->m[4], r1);
    _mm_storeu_ps(&dst->m[8], r2);
    _mm_storeu_ps(&dst->m[12], r3);
}
#endif

}  // namespace tessel
