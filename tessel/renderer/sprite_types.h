#pragma once

#include <cstddef>

#include "tessel/math/color.h"
#include "tessel/math/vec3.h"

namespace tessel {

// A texture coordinate.
struct TexCoord {
    float u = 0.0f;
    float v = 0.0f;

    constexpr TexCoord() = default;
    constexpr TexCoord(float uu, float vv) : u(uu), v(vv) {}
};

// The vertex of every 2D quad: it is also the layout of the GL vertex
// buffers (position at byte 0, colour at 12, texture coordinate at 16,
// stride 24), so arrays of it go to GL without repacking.
struct SpriteVertex {
    Vec3 position;
    ColorRGBA color;
    TexCoord texCoord;
};

// Four vertices in the order top-left, bottom-left, top-right, bottom-right;
// quad i of an array is drawn with the indices 4i, 4i+1, 4i+2, 4i+3, 4i+2,
// 4i+1.
struct SpriteQuad {
    SpriteVertex tl;
    SpriteVertex bl;
    SpriteVertex tr;
    SpriteVertex br;
};

static_assert(sizeof(SpriteVertex) == 24, "GL vertex layout");
static_assert(offsetof(SpriteVertex, color) == 12, "GL vertex layout");
static_assert(offsetof(SpriteVertex, texCoord) == 16, "GL vertex layout");
static_assert(sizeof(SpriteQuad) == 96, "four packed vertices");

// Indices per quad and vertices per quad.
constexpr int kIndicesPerQuad = 6;
constexpr int kVerticesPerQuad = 4;

}  // namespace tessel
