#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tessel/renderer/sprite_types.h"

namespace tessel {

// Whether quads are drawn untinted: every vertex colour opaque white, the
// colour words all ones. The AND of the words says it for any number of
// vertices at once.
constexpr uint32_t kUntintedColorWord = 0xFFFFFFFFu;

inline uint32_t vertexColorWord(const SpriteVertex& vertex) {
    uint32_t word;
    std::memcpy(&word, &vertex.color, sizeof(word));
    return word;
}

inline uint32_t quadColorWords(const SpriteQuad& quad) {
    return vertexColorWord(quad.tl) & vertexColorWord(quad.bl) & vertexColorWord(quad.tr) &
           vertexColorWord(quad.br);
}

inline bool isTintedQuad(const SpriteQuad& quad) { return quadColorWords(quad) != kUntintedColorWord; }

// The AND of the vertices' colour words; it stops at the first tinted one,
// after which the AND can only stay tinted.
inline uint32_t verticesColorWords(const SpriteVertex* vertices, std::size_t count) {
    uint32_t words = kUntintedColorWord;
    for (std::size_t i = 0; i < count && words == kUntintedColorWord; ++i) words &= vertexColorWord(vertices[i]);
    return words;
}

}  // namespace tessel
