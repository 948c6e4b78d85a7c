/*
 * Keeps a fixed number of chains, each a ring of element slots in one shared array, and turns them
 * at draw time into bands of quads facing the eye. Setters that change counts clamp them, rebuild
 * the slot array (emptying every chain) and mark everything dirty, while element edits only mark
 * vertex or index content dirty. render recreates the buffers when flagged, rewrites vertices and
 * indices only when dirty, and submits one slice of the arrays per batch of chains, so vertices,
 * indices and batches all share the same per-batch slot offsets.
 */
#include "tessel/particle3d/runtime/renderers/billboard_chain.h"

#include <algorithm>

#include "tessel/core/log.h"
#include "tessel/particle3d/runtime/particle_system_3d.h"

namespace tessel {

namespace {

// Returned by getChainElement for a chain index past the chain count.
const PSBillboardChain::Element kDefaultElement;

}  // namespace

PSBillboardChain::PSBillboardChain(const std::string& /*name*/, const std::string& textureFile,
                                   std::size_t maxElements, std::size_t numberOfChains, bool useTextureCoords,
                                   bool useVertexColours, bool dynamic)
    : _maxElementsPerChain(maxElements),
      _chainCount(numberOfChains),
      _useTexCoords(useTextureCoords),
      _useVertexColour(useVertexColours),
      _dynamic(dynamic) {
    clampCounts();
    resizeChainStorage();
    _draw.init(textureFile);
    _draw.setDepthTest(true);
    // Bands are depth tested but write no depth, so a band never occludes what is drawn after it.
    _draw.setDepthWrite(false);
    _draw.setCullFaceEnabled(true);
}

PSBillboardChain::~PSBillboardChain() = default;

void PSBillboardChain::clampCounts() {
    if (_chainCount > kMaxTotalElements) {
        log("PSBillboardChain: %zu chains capped at %zu", _chainCount, kMaxTotalElements);
        _chainCount = kMaxTotalElements;
    }
    // The per-chain limit also keeps chains times elements within kMaxTotalElements: 1000 chains
    // allow at most 262144 / 1000 = 262 elements each. With no chains only the per-command limit
    // applies.
    std::size_t limit = kMaxElementsPerChain;
    if (_chainCount > 0) limit = std::min(limit, kMaxTotalElements / _chainCount);
    if (_maxElementsPerChain < 1 || _maxElementsPerChain > limit) {
        // The floor of 1 keeps the ring arithmetic's modulo and chainsPerBatch's division away
        // from zero.
        const std::size_t capped = std::clamp<std::size_t>(_maxElementsPerChain, 1, limit);
        log("PSBillboardChain: %zu elements per chain moved to %zu", _maxElementsPerChain, capped);
        _maxElementsPerChain = capped;
    }
}

void PSBillboardChain::resizeChainStorage() {
    // assign replaces every slot with a default element, so any resize empties all chains; chain i
    // owns slots [i * max, (i + 1) * max).
    _chainElementList.assign(_chainCount * _maxElementsPerChain, Element());
    _chainSegmentList.resize(_chainCount);
    for (std::size_t i = 0; i < _chainCount; ++i) {
        _chainSegmentList[i].start = i * _maxElementsPerChain;
        _chainSegmentList[i].head = _chainSegmentList[i].tail = SEGMENT_EMPTY;
    }
}

void PSBillboardChain::setMaxChainElements(std::size_t maxElements) {
    _maxElementsPerChain = maxElements;
    clampCounts();
    resizeChainStorage();
    markAllDirty();
}

void PSBillboardChain::setNumberOfChains(std::size_t numChains) {
    _chainCount = numChains;
    clampCounts();
    resizeChainStorage();
    markAllDirty();
}

void PSBillboardChain::setUseTextureCoords(bool use) {
    _useTexCoords = use;
    markAllDirty();
}

void PSBillboardChain::setTextureCoordDirection(uint32_t direction) {
    _texCoordDir = direction;
    _vertexContentDirty = true;
}

void PSBillboardChain::setOtherTextureCoordRange(float start, float end) {
    _otherTexCoordRange[0] = start;
    _otherTexCoordRange[1] = end;
    _vertexContentDirty = true;
}

void PSBillboardChain::setUseVertexColours(bool use) {
    _useVertexColour = use;
    markAllDirty();
}

void PSBillboardChain::setDynamic(bool dynamic) {
    _dynamic = dynamic;
    markAllDirty();
}

// The newest element goes in at the head, which moves backwards through the ring, so head to tail
// runs newest to oldest. With 3 slots, adds put the head at 2, 1, 0; a fourth moves it to 2, meets
// the tail and pushes the tail to 1.
void PSBillboardChain::addChainElement(std::size_t chainIndex, const Element& element) {
    if (chainIndex >= _chainCount) return;
    ChainSegment& seg = _chainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY) {
        seg.tail = _maxElementsPerChain - 1;
        seg.head = seg.tail;
    } else {
        seg.head = seg.head == 0 ? _maxElementsPerChain - 1 : seg.head - 1;
        // A full chain drops its oldest element.
        if (seg.head == seg.tail) seg.tail = seg.tail == 0 ? _maxElementsPerChain - 1 : seg.tail - 1;
    }
    _chainElementList[seg.start + seg.head] = element;
    _vertexContentDirty = true;
    _indexContentDirty = true;
}

// Drops the oldest element, at the tail, by stepping the tail back towards the head; the slot's
// data stays.
void PSBillboardChain::removeChainElement(std::size_t chainIndex) {
    if (chainIndex >= _chainCount) return;
    ChainSegment& seg = _chainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY) return;
    if (seg.tail == seg.head) {
        seg.head = seg.tail = SEGMENT_EMPTY;
    } else {
        seg.tail = seg.tail == 0 ? _maxElementsPerChain - 1 : seg.tail - 1;
    }
    _vertexContentDirty = true;
    _indexContentDirty = true;
}

// elementIndex counts from the head (0 is the newest) and wraps within the chain's slots. Only
// vertices are marked dirty, since indices depend only on head and tail.
void PSBillboardChain::updateChainElement(std::size_t chainIndex, std::size_t elementIndex,
                                          const Element& element) {
    if (chainIndex >= _chainCount) return;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    _chainElementList[seg.start + (seg.head + elementIndex) % _maxElementsPerChain] = element;
    _vertexContentDirty = true;
}

PSBillboardChain::Element PSBillboardChain::getChainElement(std::size_t chainIndex, std::size_t elementIndex) const {
    if (chainIndex >= _chainCount) return kDefaultElement;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    return _chainElementList[seg.start + (seg.head + elementIndex) % _maxElementsPerChain];
}

std::size_t PSBillboardChain::getNumChainElements(std::size_t chainIndex) const {
    if (chainIndex >= _chainCount) return 0;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    // With 3 slots, head 2 and tail 1: 1 - 2 + 3 + 1 = 3 elements.
    if (seg.tail < seg.head) return seg.tail - seg.head + _maxElementsPerChain + 1;
    return seg.tail - seg.head + 1;
}

void PSBillboardChain::clearChain(std::size_t chainIndex) {
    if (chainIndex >= _chainCount) return;
    _chainSegmentList[chainIndex].head = _chainSegmentList[chainIndex].tail = SEGMENT_EMPTY;
    _vertexContentDirty = true;
    _indexContentDirty = true;
}

void PSBillboardChain::clearAllChains() {
    for (std::size_t i = 0; i < _chainCount; ++i) clearChain(i);
}

std::size_t PSBillboardChain::getChainHead(std::size_t chainIndex) const {
    return chainIndex < _chainCount ? _chainSegmentList[chainIndex].head : SEGMENT_EMPTY;
}

std::size_t PSBillboardChain::getChainTail(std::size_t chainIndex) const {
    return chainIndex < _chainCount ? _chainSegmentList[chainIndex].tail : SEGMENT_EMPTY;
}

// At least 1, since clampCounts keeps each chain within kMaxElementsPerChain; chains of a quarter
// of that size give 4 per batch.
std::size_t PSBillboardChain::chainsPerBatch() const { return kMaxElementsPerChain / _maxElementsPerChain; }

void PSBillboardChain::recreateBuffers() {
    if (!_buffersNeedRecreating) return;
    _draw.releaseBatches();
    _buffersReady = false;
    const std::size_t elements = _chainCount * _maxElementsPerChain;
    // Two vertices and six indices for every slot, used or not, so each slot's geometry sits at a
    // fixed offset.
    _vertices.assign(2 * elements, PSParticleVertex());
    _indices.assign(6 * elements, 0);
    _buffersNeedRecreating = false;
    if (_chainCount == 0) return;
    const std::size_t perBatch = chainsPerBatch();
    // Ceiling division: 5 chains at 2 per batch give 3 batches, the last sized for one chain.
    const std::size_t batches = (_chainCount + perBatch - 1) / perBatch;
    const auto elementsIn = [&](std::size_t b) {
        return std::min(perBatch, _chainCount - b * perBatch) * _maxElementsPerChain;
    };
    _buffersReady = _draw.reserve(
        batches, [&](std::size_t b) { return 2 * elementsIn(b); }, [&](std::size_t b) { return 6 * elementsIn(b); });
    // A failed buffer is tried again on the next draw.
    if (!_buffersReady) _buffersNeedRecreating = true;
}

void PSBillboardChain::updateVertexBuffer(const PSCameraAxes& camera) {
    recreateBuffers();
    if (!_vertexContentDirty) return;
    // Zeroing first leaves unused slots as degenerate vertices.
    std::fill(_vertices.begin(), _vertices.end(), PSParticleVertex());
    for (std::size_t c = 0; c < _chainCount; ++c) {
        const ChainSegment& seg = _chainSegmentList[c];
        // A single element has no length to span and draws nothing.
        if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail) continue;
        std::size_t prev = seg.head;
        for (std::size_t e = seg.head;; e = (e + 1) % _maxElementsPerChain) {
            const std::size_t next = (e + 1) % _maxElementsPerChain;
            const Element& element = _chainElementList[seg.start + e];
            Vec3 tangent;
            if (e == seg.head) {
                tangent = _chainElementList[seg.start + next].position - element.position;
            } else if (e == seg.tail) {
                tangent = element.position - _chainElementList[seg.start + prev].position;
            } else {
                tangent = _chainElementList[seg.start + next].position - _chainElementList[seg.start + prev].position;
            }
            Vec3 side;
            // The cross product of the tangent and the direction to the eye is perpendicular to
            // both, so the band follows the chain while turning to the camera; it is scaled to
            // half the width on each side.
            Vec3::cross(tangent, camera.eye - element.position, &side);
            side.normalize();
            side *= element.width * 0.5f;
            PSParticleVertex& a = _vertices[2 * (seg.start + e)];
            PSParticleVertex& b = _vertices[2 * (seg.start + e) + 1];
            a.position = element.position - side;
            b.position = element.position + side;
            if (_useVertexColour) {
                a.color = element.color;
                b.color = element.color;
            }
            // texCoord runs along the chain in the chosen direction; the other range spans the
            // band's width.
            if (_useTexCoords) {
                if (_texCoordDir == TCD_U) {
                    a.uv = Vec2(element.texCoord, _otherTexCoordRange[0]);
                    b.uv = Vec2(element.texCoord, _otherTexCoordRange[1]);
                } else {
                    a.uv = Vec2(_otherTexCoordRange[0], element.texCoord);
                    b.uv = Vec2(_otherTexCoordRange[1], element.texCoord);
                }
            }
            if (e == seg.tail) break;
            prev = e;
        }
    }
    _vertexContentDirty = false;
}

void PSBillboardChain::updateIndexBuffer() {
    recreateBuffers();
    if (!_indexContentDirty) return;
    // Each batch's indices start at its own first index and count its
    // vertices from its first chain.
    const std::size_t perBatch = chainsPerBatch();
    std::fill(_indices.begin(), _indices.end(), 0);
    std::size_t batch = SIZE_MAX;
    std::size_t out = 0;
    for (std::size_t c = 0; c < _chainCount; ++c) {
        // Indices are relative to the first slot of chain c's batch so they fit 16 bits and match
        // the vertex slice render submits. With 2 chains per batch and 100 slots, chain 3 has
        // firstSlot 200 and its slot 0 becomes vertex 200.
        const std::size_t firstSlot = (c / perBatch) * perBatch * _maxElementsPerChain;
        if (c / perBatch != batch) {
            batch = c / perBatch;
            // Each batch packs its triangles from the start of its own index region; entries left
            // at 0 form degenerate triangles.
            out = 6 * firstSlot;
        }
        const ChainSegment& seg = _chainSegmentList[c];
        if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail) continue;
        // One quad per neighbouring pair: triangles (p, p+1, q) and (p+1, q+1, q).
        for (std::size_t a = seg.head; a != seg.tail;) {
            const std::size_t b = (a + 1) % _maxElementsPerChain;
            const auto p = static_cast<uint16_t>(2 * (seg.start + a - firstSlot));
            const auto q = static_cast<uint16_t>(2 * (seg.start + b - firstSlot));
            for (uint16_t index : {p, static_cast<uint16_t>(p + 1), q, static_cast<uint16_t>(p + 1),
                                   static_cast<uint16_t>(q + 1), q}) {
                _indices[out++] = index;
            }
            a = b;
        }
    }
    _indexContentDirty = false;
}

void PSBillboardChain::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    if (_chainCount == 0) return;
    const PSCameraAxes camera = visitingCameraAxes();
    updateVertexBuffer(camera);
    // The second recreateBuffers call does anything only when the first one's reserve failed.
    updateIndexBuffer();
    if (!_buffersReady || _vertices.empty() || _indices.empty()) return;
    const BlendFunc blend = system ? system->getBlendFunc() : BlendFunc::STRAIGHT_ALPHA;
    const std::size_t perBatch = chainsPerBatch();
    for (std::size_t b = 0; b < _draw.getBatchCount(); ++b) {
        const std::size_t firstSlot = b * perBatch * _maxElementsPerChain;
        // The last batch may hold fewer chains, and its slice covers only their slots.
        const std::size_t slots = std::min(perBatch, _chainCount - b * perBatch) * _maxElementsPerChain;
        _draw.submit(b, renderer, transform, blend, _vertices.data() + 2 * firstSlot, 2 * slots,
                     _indices.data() + 6 * firstSlot, 6 * slots);
    }
}

}  // namespace tessel
