/*
 * Checks the CPU-side sprite vertex transform against arithmetic spelled out in the test: each
 * position is multiplied by a column-major 4×4 matrix and translated, and the other vertex fields
 * are copied. The first test compares transformSpriteVertices with explicit left-to-right scalar
 * sums over seeded random inputs. The second compares transformSpriteQuad and
 * transformSpriteVertices byte for byte with referenceTransform over a table of awkward floats,
 * then checks the quad form against the scalar sums. Every comparison uses memcmp, so signed
 * zeros, NaN bit patterns and infinities must match exactly, not just compare equal.
 */
#include "tessel/renderer/sprite_vertex_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel {
namespace {

// The vertex transform as it was before the one-quad form: lanes blended
// with masks. Today's functions must give its bytes exactly.
void referenceTransform(const Mat4& transform, const SpriteVertex* source, SpriteVertex* target, size_t count) {
    const float* m = transform.m;
#if defined(__SSE2__)
    const __m128 column0 = _mm_loadu_ps(&m[0]);
    const __m128 column1 = _mm_loadu_ps(&m[4]);
    const __m128 column2 = _mm_loadu_ps(&m[8]);
    const __m128 column3 = _mm_loadu_ps(&m[12]);
    // _mm_set_epi32 takes its lanes highest first, so lanes 0 to 2 are all ones and lane 3 is
    // zero: the blend below takes x, y and z from the product and the fourth float from the
    // source.
    const __m128 positionLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    for (size_t i = 0; i < count; ++i) {
        const SpriteVertex& in = source[i];
        // Loads four floats starting at position.x, so the fourth lane holds the four bytes after
        // z. That lane is how colour reaches the target in this branch, since only texCoord is
        // copied separately.
        const __m128 head = _mm_loadu_ps(&in.position.x);
        // Broadcasting each coordinate and adding the column products in this order gives ((x*m0 +
        // y*m4) + z*m8) + m12 in each lane.
        __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(in.position.x), column0),
                              _mm_mul_ps(_mm_set1_ps(in.position.y), column1));
        p = _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(in.position.z), column2));
        p = _mm_add_ps(p, column3);
        const __m128 out = _mm_or_ps(_mm_and_ps(positionLanes, p), _mm_andnot_ps(positionLanes, head));
        _mm_storeu_ps(&target[i].position.x, out);
        target[i].texCoord = in.texCoord;
    }
#else
    for (size_t i = 0; i < count; ++i) {
        const Vec3& p = source[i].position;
        SpriteVertex& out = target[i];
        // Column-major: m[12..14] is the translation, and m[3], m[7], m[11] and m[15] are never
        // read.
        out.position.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        out.position.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        out.position.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
        out.color = source[i].color;
        out.texCoord = source[i].texCoord;
    }
#endif
}

// Positions come out as the scalar sums ((x*a + y*b) + z*c) + d, bit for
// bit (signed zeros, rounding that another order would change, infinities),
// and colours and texture coordinates come out as they went in.
TEST(SpriteVertexTransformTest, PositionsAreTheLeftToRightSumsAndTheRestIsCopied) {
    // A fixed seed and a linear congruential step make every run draw the same values, so a
    // failing round number can be reproduced.
    uint32_t state = 777;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat with short periods in this kind of generator.
        return state >> 8;
    };
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 16777217.0f, 1e-7f, INFINITY, 1e30f};
    auto value = [&]() {
        const uint32_t r = next();
        // About a third of draws (r % 3 == 0) pick a special value, indexed by other bits of r so
        // the choice is not tied to that modulus.
        if (r % 3 == 0) return specials[(r >> 4) % (sizeof(specials) / sizeof(specials[0]))];
        // Otherwise the value lies within about ±1550 and has a non-terminating binary fraction: r
        // % 400001 == 0 gives -200000 / 129 ≈ -1550.39.
        return (static_cast<float>(r % 400001) - 200000.0f) / 129.0f;
    };
    for (int round = 0; round < 200; ++round) {
        float values[16];
        for (float& v : values) v = value();
        const Mat4 transform(values);
        std::vector<SpriteVertex> source(9);
        for (size_t i = 0; i < source.size(); ++i) {
            source[i].position = Vec3(value(), value(), value());
            source[i].color = ColorRGBA(static_cast<uint8_t>(next()), static_cast<uint8_t>(next()),
                                        static_cast<uint8_t>(next()), static_cast<uint8_t>(next()));
            source[i].texCoord = TexCoord(value(), value());
        }
        // One spare element past the count; its bytes are compared afterwards to catch writes
        // beyond the last vertex.
        std::vector<SpriteVertex> target(source.size() + 1);
        const SpriteVertex untouched = target.back();
        transformSpriteVertices(transform, source.data(), target.data(), source.size());
        const float* m = values;
        for (size_t i = 0; i < source.size(); ++i) {
            const Vec3& p = source[i].position;
            SpriteVertex expected = source[i];
            // Three separate statements fix the order of the additions, so expected holds the
            // left-to-right sums and not any fused or reordered form.
            for (int row = 0; row < 3; ++row) {
                float sum = p.x * m[row];
                sum = sum + p.y * m[4 + row];
                sum = sum + p.z * m[8 + row];
                (&expected.position.x)[row] = sum + m[12 + row];
            }
            // memcmp rather than float equality, so -0 against +0 counts as a difference; ASSERT
            // ends the test at the first bad vertex.
            ASSERT_EQ(std::memcmp(&target[i], &expected, sizeof(expected)), 0) << "round " << round << " vertex " << i;
        }
        EXPECT_EQ(std::memcmp(&target.back(), &untouched, sizeof(untouched)), 0);
    }
}

// Both functions give the bytes of the earlier transform: positions
// over a table of values whose sums a shortcut would get wrong (signed zeros,
// denormals, huge values, infinities, NaN), every value in every position and
// matrix entry in turn.
TEST(SpriteVertexTransformTest, BothFormsGiveTheBytesOfTheEarlierTransform) {
    // 18 values. Byte equality demands identical bits, so each sign, denormal and overflow case
    // must round the same way in both forms.
    const float table[] = {0.0f,   -0.0f,      1.0f,     -1.0f,    0.5f,     3.0f,      -7.25f,   1e-45f,
                           -1e-45f, 1e-38f,    16777217.0f, 3.4e38f, -3.4e38f, INFINITY, -INFINITY, NAN,
                           1e-7f,  123.456f};
    const size_t count = sizeof(table) / sizeof(table[0]);
    // Identity with a translation of (100, 200, 0) in column 3; each run below replaces one entry.
    float base[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 0, 1};
    SpriteQuad quad;
    quad.tl = {Vec3(0, 16, 0), ColorRGBA(1, 2, 3, 4), TexCoord(0, 0)};
    quad.bl = {Vec3(0, 0, 0), ColorRGBA(5, 6, 7, 8), TexCoord(0, 1)};
    quad.tr = {Vec3(16, 16, 0), ColorRGBA(9, 10, 11, 12), TexCoord(1, 0)};
    // br starts with z = -0.0f, so a sign-of-zero difference in z shows up before any table value
    // is written.
    quad.br = {Vec3(16, 0, -0.0f), ColorRGBA(13, 14, 15, 16), TexCoord(1, 1)};
    int cases = 0;
    auto check = [&](const float* m, const SpriteQuad& source) {
        SpriteQuad expected;
        SpriteQuad quadAtATime;
        SpriteQuad general;
        // Each output starts with a different fill byte, so any byte a transform leaves unwritten
        // differs from the reference and fails memcmp.
        std::memset(static_cast<void*>(&expected), 0xA5, sizeof(expected));
        std::memset(static_cast<void*>(&quadAtATime), 0x5A, sizeof(quadAtATime));
        std::memset(static_cast<void*>(&general), 0x3C, sizeof(general));
        const Mat4 transform(m);
        // Passing &source.tl with a count of 4 treats the quad's tl, bl, tr and br as four
        // consecutive vertices.
        referenceTransform(transform, &source.tl, &expected.tl, 4);
        transformSpriteQuad(transform, source, &quadAtATime.tl);
        transformSpriteVertices(transform, &source.tl, &general.tl, 4);
        ++cases;
        return std::memcmp(&expected, &quadAtATime, sizeof(SpriteQuad)) == 0 &&
               std::memcmp(&expected, &general, sizeof(SpriteQuad)) == 0;
    };
    // Every table value in every matrix entry, with the table's values as
    // the coordinates of the vertices.
    for (int entry = 0; entry < 16; ++entry) {
        for (size_t v = 0; v < count; ++v) {
            float m[16];
            std::memcpy(m, base, sizeof(m));
            m[entry] = table[v];
            for (size_t c = 0; c < count; ++c) {
                SpriteQuad source = quad;
                // c % 4 picks the vertex and c % 3 the coordinate, so across the 18 values every
                // vertex gets every coordinate slot. For example, c = 5 sets bl.position.z to
                // table[5] = 3.
                SpriteVertex* vertex = &source.tl + c % 4;
                (&vertex->position.x)[c % 3] = table[c];
                (&source.br.position.x)[(c + 1) % 3] = table[(c + v) % count];
                ASSERT_TRUE(check(m, source)) << "entry " << entry << " = " << table[v] << ", coordinate " << table[c];
            }
        }
    }
    // And against the scalar sums for finite and infinite values.
    for (size_t v = 0; v < count; ++v) {
        if (std::isnan(table[v])) continue;
        float m[16];
        // A stride of 5 through the table spreads its values over the matrix. With v = 0, m[3] is
        // table[15], the NaN, and becomes -0.0f below.
        for (int i = 0; i < 16; ++i) m[i] = table[(v + static_cast<size_t>(i) * 5) % count];
        for (int i = 0; i < 16; ++i) {
            if (std::isnan(m[i])) m[i] = -0.0f;
        }
        SpriteQuad source = quad;
        source.tl.position = Vec3(table[v], -0.0f, 0.0f);
        source.tr.position = Vec3(-table[v], table[(v + 1) % count], -0.0f);
        // For v = 14, (v + 1) % 18 is 15, the NaN entry, so y is set to 1e-45f and every input
        // stays non-NaN.
        if (std::isnan(source.tr.position.y)) source.tr.position.y = 1e-45f;
        SpriteQuad actual;
        // Only the quad form is checked against the sums here; the loop above already ties the
        // vertex-array form to it.
        transformSpriteQuad(Mat4(m), source, &actual.tl);
        const SpriteVertex* in = &source.tl;
        const SpriteVertex* out = &actual.tl;
        for (int i = 0; i < 4; ++i) {
            SpriteVertex expected = in[i];
            const Vec3& p = in[i].position;
            for (int row = 0; row < 3; ++row) {
                float sum = p.x * m[row];
                sum = sum + p.y * m[4 + row];
                sum = sum + p.z * m[8 + row];
                (&expected.position.x)[row] = sum + m[12 + row];
            }
            EXPECT_EQ(std::memcmp(&out[i], &expected, sizeof(expected)), 0) << "value " << table[v] << " vertex " << i;
        }
    }
    // 16 entries × 18 matrix values × 18 coordinates give 5184 checks when every loop runs to the
    // end.
    EXPECT_GT(cases, 5000);
}

}  // namespace
}  // namespace tessel
