#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/renderer/quad_tint.h"
#include "tessel/renderer/sprite_types.h"

namespace tessel {

class Texture2D;

// A growable array of quads on one texture, with its index array and GL
// buffers, drawn with one call. Sprite batch nodes, atlas nodes and labels
// keep their quads here. Quads changed since the last draw are uploaded by
// the next one.
class TextureAtlas : public Ref {
public:
    // Quads that 16-bit indices reach from one vertex pointer; larger atlases
    // are drawn in parts of this many quads.
    static constexpr std::ptrdiff_t kQuadsPerDraw = 16384;

    TextureAtlas() = default;
    ~TextureAtlas() override;

    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Retains the texture. A capacity below 1 makes an empty atlas. False
    // (nothing held) when the arrays cannot be allocated.
    bool initWithTexture(Texture2D* texture, std::ptrdiff_t capacity);

    std::ptrdiff_t getTotalQuads() const { return _totalQuads; }
    std::ptrdiff_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);

    // The quads, for direct writing: marks the atlas dirty (and its count of
    // tinted quads unknown until the next hasOnlyUntintedQuads).
    SpriteQuad* getQuads();
    // Copies the quad to index (< capacity); the total grows to include it.
    // Inline: batches call it for every moving sprite every frame.
    void updateQuad(const SpriteQuad& quad, std::ptrdiff_t index) {
        SpriteQuad& slot = _quads[static_cast<size_t>(index)];
        if (index < _totalQuads) {
            _tintedQuads += static_cast<std::ptrdiff_t>(isTintedQuad(quad)) - isTintedQuad(slot);
        } else {
            // Slots skipped over join the total with whatever they hold.
            if (index > _totalQuads) _tintCountStale = true;
            _tintedQuads += isTintedQuad(quad);
            _totalQuads = index + 1;
        }
        slot = quad;
        _dirty = true;
    }
    // Inserts at index (<= total quads < capacity), moving later quads up.
    void insertQuad(const SpriteQuad& quad, std::ptrdiff_t index);
    // Removes the quad at index (< total quads), moving later quads down.
    void removeQuadAtIndex(std::ptrdiff_t index);
    void removeAllQuads() {
        _totalQuads = 0;
        _tintedQuads = 0;
        _tintCountStale = false;
    }
    // Exchanges two quads (both < total quads).
    void swapQuads(std::ptrdiff_t first, std::ptrdiff_t second);
    // For callers that wrote quads through getQuads (new total <= capacity).
    void addToQuadCount(std::ptrdiff_t amount) {
        _totalQuads += amount;
        _tintCountStale = true;
    }
    // Grows or shrinks the arrays (the total is cut to the new capacity).
    // False, leaving an empty atlas of capacity 0, when allocation fails.
    bool resizeCapacity(std::ptrdiff_t newCapacity);

    // The caller has made its program current and set the blend function.
    void drawQuads();
    void drawRange(std::ptrdiff_t count, std::ptrdiff_t start);

    std::string description() const;

    bool isDirty() const { return _dirty; }
    // Whether every quad up to the total is opaque white (drawQuads then
    // needs no vertex colours). Counted as quads change; after writes
    // through getQuads, counted again here.
    bool hasOnlyUntintedQuads();
    const std::vector<GLushort>& getIndices() const { return _indices; }

private:
    void fillIndices();
    void setupVAO();
    void uploadBuffers();
    void setVertexPointers(std::ptrdiff_t firstQuad) const;

    std::vector<GLushort> _indices;
    GLuint _vao = 0;
    GLuint _buffersVBO[2] = {0, 0};  // vertices, indices
    bool _dirty = false;
    // Quads below the total that are not opaque white, unless stale.
    bool _tintCountStale = false;
    std::ptrdiff_t _tintedQuads = 0;
    std::ptrdiff_t _totalQuads = 0;
    std::ptrdiff_t _capacity = 0;
    Texture2D* _texture = nullptr;
    std::vector<SpriteQuad> _quads;
};

}  // namespace tessel
