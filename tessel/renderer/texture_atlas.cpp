/*
 * Keeps a CPU array of sprite quads and a matching index array, mirrors them in two GL buffers,
 * and draws ranges of them with one glDrawElements call per part of kQuadsPerDraw quads.
 * Inserting, removing, swapping or handing out the quads changes only the CPU array and marks it
 * dirty. drawRange re-sends the used quads before it draws. When shareable vertex array objects
 * are supported, the attribute setup lives in a VAO built once; otherwise each draw sets it up
 * again. A count of tinted quads is kept step by step and rebuilt lazily when an edit leaves it
 * unknown.
 */
#include "tessel/renderer/texture_atlas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "tessel/core/configuration.h"
#include "tessel/renderer/gl_extensions.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/render_environment.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {

namespace {

constexpr GLsizei kVertexStride = sizeof(SpriteVertex);

// Byte size of a number of quads in the vertex buffer.
GLsizeiptr quadBytes(std::ptrdiff_t quads) { return static_cast<GLsizeiptr>(quads) * sizeof(SpriteQuad); }
// Byte size of a number of quads' indices; drawRange also uses it as the element offset of the
// first quad it draws.
GLsizeiptr indexBytes(std::ptrdiff_t quads) {
    return static_cast<GLsizeiptr>(quads) * kIndicesPerQuad * sizeof(GLushort);
}

}  // namespace

// glDeleteBuffers ignores names of 0. Binding VAO 0 through the cache keeps it from recording a
// deleted VAO as bound.
TextureAtlas::~TextureAtlas() {
    glDeleteBuffers(2, _buffersVBO);
    if (_vao != 0) {
        glDeleteVertexArraysOES(1, &_vao);
        GLStateCache::bindVAO(0);
    }
    safeRelease(_texture);
}

bool TextureAtlas::initWithTexture(Texture2D* texture, std::ptrdiff_t capacity) {
    _totalQuads = 0;
    _tintedQuads = 0;
    _tintCountStale = false;
    // A negative capacity is treated as 0.
    _capacity = std::max<std::ptrdiff_t>(capacity, 0);
    setRetained(_texture, texture);
    // Allocation failure is the one way this can fail; it leaves nothing held.
    try {
        // Quads start zeroed, and with _totalQuads at 0 drawQuads draws nothing until quads are
        // inserted.
        _quads.assign(static_cast<size_t>(_capacity), SpriteQuad{});
        _indices.assign(static_cast<size_t>(_capacity) * kIndicesPerQuad, 0);
    } catch (const std::bad_alloc&) {
        std::vector<SpriteQuad>().swap(_quads);
        std::vector<GLushort>().swap(_indices);
        _capacity = 0;
        safeReleaseNull(_texture);
        return false;
    }
    // Indices must be filled before either path below, because both upload _indices.
    fillIndices();
    if (Configuration::getInstance()->supportsShareableVAO()) {
        setupVAO();
    } else {
        glGenBuffers(2, _buffersVBO);
        uploadBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) { setRetained(_texture, texture); }

// The raw array lets the caller change any quad, so both the upload and the tint count are
// invalidated.
SpriteQuad* TextureAtlas::getQuads() {
    _dirty = true;
    _tintCountStale = true;
    return _quads.data();
}

bool TextureAtlas::hasOnlyUntintedQuads() {
    if (_tintCountStale) {
        // The total is clamped to the vector's size, so the count never reads past its end.
        const auto total =
            std::clamp<std::ptrdiff_t>(_totalQuads, 0, static_cast<std::ptrdiff_t>(_quads.size()));
        _tintedQuads = std::count_if(_quads.begin(), _quads.begin() + total, isTintedQuad);
        _tintCountStale = false;
    }
    return _tintedQuads == 0;
}

// A swap keeps the same set of quads, so the tint count stays valid.
void TextureAtlas::swapQuads(std::ptrdiff_t first, std::ptrdiff_t second) {
    std::swap(_quads[static_cast<size_t>(first)], _quads[static_cast<size_t>(second)]);
    _dirty = true;
}

// Shifts the quads at index and above up by one slot; nothing here grows the array, so the caller
// must keep _totalQuads below capacity. For example, with 5 quads and index 2, the total becomes 6
// and moved = 6-1-2 = 3, so slots 2 to 4 move to 3 to 5.
void TextureAtlas::insertQuad(const SpriteQuad& quad, std::ptrdiff_t index) {
    // A slot beyond the total joins it with whatever it holds.
    if (index > _totalQuads) _tintCountStale = true;
    _tintedQuads += isTintedQuad(quad);
    _totalQuads += 1;
    const std::ptrdiff_t moved = _totalQuads - 1 - index;
    if (moved > 0) {
        std::memmove(&_quads[static_cast<size_t>(index) + 1], &_quads[static_cast<size_t>(index)],
                     static_cast<size_t>(moved) * sizeof(SpriteQuad));
    }
    _quads[static_cast<size_t>(index)] = quad;
    _dirty = true;
}

// For example, with 5 quads and index 1, moved = 5-1-1 = 3, so slots 2 to 4 move down to 1 to 3
// and the total becomes 4. Slot 4 keeps a stale copy that lies beyond the total.
void TextureAtlas::removeQuadAtIndex(std::ptrdiff_t index) {
    if (index >= 0 && index < _totalQuads) {
        _tintedQuads -= isTintedQuad(_quads[static_cast<size_t>(index)]);
    } else {
        _tintCountStale = true;
    }
    const std::ptrdiff_t moved = _totalQuads - 1 - index;
    if (moved > 0) {
        std::memmove(&_quads[static_cast<size_t>(index)], &_quads[static_cast<size_t>(index) + 1],
                     static_cast<size_t>(moved) * sizeof(SpriteQuad));
    }
    _totalQuads -= 1;
    _dirty = true;
}

bool TextureAtlas::resizeCapacity(std::ptrdiff_t newCapacity) {
    newCapacity = std::max<std::ptrdiff_t>(newCapacity, 0);
    // An unchanged capacity needs no new arrays or buffer upload.
    if (newCapacity == _capacity) return true;
    // Quads beyond the new capacity are dropped from the total.
    _totalQuads = std::min(_totalQuads, newCapacity);
    // Quads cut off leave the count.
    _tintCountStale = true;
    try {
        // New quads and indices are zero until written.
        _quads.resize(static_cast<size_t>(newCapacity), SpriteQuad{});
        _indices.resize(static_cast<size_t>(newCapacity) * kIndicesPerQuad, 0);
    } catch (const std::bad_alloc&) {
        // Frees both arrays and zeroes every count, so the atlas is empty throughout; the texture
        // stays held, unlike after a failed initWithTexture.
        std::vector<SpriteQuad>().swap(_quads);
        std::vector<GLushort>().swap(_indices);
        _totalQuads = 0;
        _tintedQuads = 0;
        _tintCountStale = false;
        _capacity = 0;
        return false;
    }
    _capacity = newCapacity;
    // Indices are rebuilt for the new capacity and both GL buffers reallocated at the new size.
    fillIndices();
    uploadBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::fillIndices() {
    // Beyond kQuadsPerDraw quads the indices start again at 0: each part of
    // the atlas is drawn with the vertex pointers moved to its first quad.
    for (std::ptrdiff_t i = 0; i < _capacity; ++i) {
        // Quad i uses vertices first to first+3, where first is (i mod
        // kQuadsPerDraw)*kVerticesPerQuad. Its triangles are (first, first+1, first+2) and
        // (first+3, first+2, first+1), which share the edge between vertices first+1 and first+2.
        const GLushort first = static_cast<GLushort>((i % kQuadsPerDraw) * kVerticesPerQuad);
        GLushort* quad = &_indices[static_cast<size_t>(i) * kIndicesPerQuad];
        quad[0] = first;
        quad[1] = first + 1;
        quad[2] = first + 2;
        quad[3] = first + 3;
        quad[4] = first + 2;
        quad[5] = first + 1;
    }
}

void TextureAtlas::setVertexPointers(std::ptrdiff_t firstQuad) const {
    // Byte offset of quad firstQuad's first vertex in the vertex buffer; each attribute's offset
    // within a vertex is added to it.
    const uintptr_t base = static_cast<uintptr_t>(firstQuad) * sizeof(SpriteQuad);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(SpriteVertex, position)));
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(SpriteVertex, color)));
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(base + offsetof(SpriteVertex, texCoord)));
}

void TextureAtlas::setupVAO() {
    glGenVertexArraysOES(1, &_vao);
    GLStateCache::bindVAO(_vao);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // The buffer is sized for the whole capacity, so drawRange's glBufferSubData of up to
    // _totalQuads quads fits.
    glBufferData(GL_ARRAY_BUFFER, quadBytes(_capacity), _quads.data(), GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
    setVertexPointers(0);
    // The element buffer binding is recorded in the VAO, so it is bound while the VAO is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes(_capacity), _indices.data(), GL_STATIC_DRAW);
    // The VAO is unbound before the element buffer; unbinding the element buffer first would clear
    // the binding the VAO recorded.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::uploadBuffers() {
    // VAO 0 is bound first, so binding GL_ELEMENT_ARRAY_BUFFER here does not change any VAO's
    // element buffer.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // glBufferData reallocates at the full capacity, which is how resizeCapacity grows the GL
    // buffers.
    glBufferData(GL_ARRAY_BUFFER, quadBytes(_capacity), _quads.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes(_capacity), _indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::drawQuads() { drawRange(_totalQuads, 0); }

void TextureAtlas::drawRange(std::ptrdiff_t count, std::ptrdiff_t start) {
    // Only quads inside the array can be drawn.
    start = std::max<std::ptrdiff_t>(start, 0);
    // For example, with capacity 100, start 90 and count 20, only 10 quads are drawn.
    count = std::min(count, _capacity - start);
    if (count <= 0) return;

    // With no texture, 0 is bound.
    GLStateCache::bindTexture2D(_texture ? _texture->getGLName() : 0);
    const bool useVAO = Configuration::getInstance()->supportsShareableVAO() && _vao != 0;
    if (useVAO) {
        // Only the first _totalQuads quads are sent; later slots in the buffer keep whatever they
        // last held.
        if (_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, quadBytes(_totalQuads), _quads.data());
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GLStateCache::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, quadBytes(_totalQuads), _quads.data());
            _dirty = false;
        }
        GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexPointers(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    }

    Renderer* renderer = RenderEnvironment::directorRenderer();
    std::ptrdiff_t pointerBase = 0;
    while (count > 0) {
        // One draw per part of kQuadsPerDraw quads, with the vertex pointers
        // at the part's first quad.
        const std::ptrdiff_t partBase = start - start % kQuadsPerDraw;
        const std::ptrdiff_t quads = std::min(count, partBase + kQuadsPerDraw - start);
        if (partBase != pointerBase) {
            // glVertexAttribPointer takes its buffer from GL_ARRAY_BUFFER, which was unbound after
            // the upload, so the buffer is bound again.
            if (useVAO) glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            setVertexPointers(partBase);
            pointerBase = partBase;
        }
        const GLsizei indexCount = static_cast<GLsizei>(quads * kIndicesPerQuad);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(indexBytes(start))));
        // Draw statistics are only counted when a director renderer exists.
        if (renderer) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(indexCount);
        }
        start += quads;
        count -= quads;
    }

    // Leaves VAO 0 and unbound buffers behind, so the next draw starts from a known state.
    if (useVAO) {
        if (pointerBase != 0) {
            // The vertex array object keeps the pointers: put them back.
            setVertexPointers(0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

std::string TextureAtlas::description() const {
    char text[64];
    // The total is cast to int to match %d.
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

}  // namespace tessel
