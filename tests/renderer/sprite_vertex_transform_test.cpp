#include "tessel/renderer/sprite_vertex_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessel {
namespace {

// Positions come out as the scalar sums ((x*a + y*b) + z*c) + d, bit for
// bit (signed zeros, rounding that another order would change, infinities),
// and colours and texture coordinates come out as they went in.
TEST(SpriteVertexTransformTest, PositionsAreTheLeftToRightSumsAndTheRestIsCopied) {
    uint32_t state = 777;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 16777217.0f, 1e-7f, INFINITY, 1e30f};
    auto value = [&]() {
        const uint32_t r = next();
        if (r % 3 == 0) return specials[(r >> 4) % (sizeof(specials) / sizeof(specials[0]))];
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
        std::vector<SpriteVertex> target(source.size() + 1);
        const SpriteVertex untouched = target.back();
        transformSpriteVertices(transform, source.data(), target.data(), source.size());
        const float* m = values;
        for (size_t i = 0; i < source.size(); ++i) {
            const Vec3& p = source[i].position;
            SpriteVertex expected = source[i];
            for (int row = 0; row < 3; ++row) {
                float sum = p.x * m[row];
                sum = sum + p.y * m[4 + row];
                sum = sum + p.z * m[8 + row];
                (&expected.position.x)[row] = sum + m[12 + row];
            }
            ASSERT_EQ(std::memcmp(&target[i], &expected, sizeof(expected)), 0) << "round " << round << " vertex " << i;
        }
        EXPECT_EQ(std::memcmp(&target.back(), &untouched, sizeof(untouched)), 0);
    }
}

}  // namespace
}  // namespace tessel
