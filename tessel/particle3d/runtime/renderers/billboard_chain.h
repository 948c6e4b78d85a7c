#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel/math/quaternion.h"
#include "tessel/math/vec3.h"
#include "tessel/math/vec4.h"
#include "tessel/particle3d/runtime/renderers/particle_renderer_draw.h"

namespace tessel {

class ParticleSystem3D;

// Independent strips of elements, each a ring buffer drawn as a band of
// quads turned towards the eye. Chains are drawn in groups of at most 65536
// vertices, one mesh command each.
class PSBillboardChain {
public:
    struct Element {
        Element() = default;
        Element(const Vec3& position, float width, float texCoord, const Vec4& color, const Quaternion& orientation)
            : position(position), width(width), texCoord(texCoord), color(color), orientation(orientation) {}

        Vec3 position;
        float width = 0.0f;
        float texCoord = 0.0f;
        Vec4 color{0.0f, 0.0f, 0.0f, 0.0f};
        Quaternion orientation;
    };
    enum TexCoordDirection : uint32_t { TCD_U = 0, TCD_V = 1 };

    static constexpr std::size_t SEGMENT_EMPTY = SIZE_MAX;
    // One chain's two vertices per element fit one mesh command.
    static constexpr std::size_t kMaxElementsPerChain = PSParticleMeshDraw::kMaxVerticesPerBatch / 2;

    // Element slots of all chains together: bounds what a script's counts allocate.
    static constexpr std::size_t kMaxTotalElements = std::size_t{1} << 18;

    // maxElements is at least 1 and at most kMaxElementsPerChain, and fewer
    // when the chains together would pass kMaxTotalElements (a value moved
    // in is logged). The name is not used.
    PSBillboardChain(const std::string& name, const std::string& textureFile = "", std::size_t maxElements = 20,
                     std::size_t numberOfChains = 1, bool useTextureCoords = true, bool useVertexColours = true,
                     bool dynamic = true);
    virtual ~PSBillboardChain();
    PSBillboardChain(const PSBillboardChain&) = delete;
    PSBillboardChain& operator=(const PSBillboardChain&) = delete;

    virtual void setMaxChainElements(std::size_t maxElements);
    virtual std::size_t getMaxChainElements() const { return _maxElementsPerChain; }
    virtual void setNumberOfChains(std::size_t numChains);
    virtual std::size_t getNumberOfChains() const { return _chainCount; }
    virtual void setUseTextureCoords(bool use);
    virtual bool getUseTextureCoords() const { return _useTexCoords; }
    virtual void setTextureCoordDirection(uint32_t direction);
    virtual uint32_t getTextureCoordDirection() const { return _texCoordDir; }
    virtual void setOtherTextureCoordRange(float start, float end);
    virtual const float* getOtherTextureCoordRange() const { return _otherTexCoordRange; }
    virtual void setUseVertexColours(bool use);
    virtual bool getUseVertexColours() const { return _useVertexColour; }
    virtual void setDynamic(bool dynamic);
    virtual bool getDynamic() const { return _dynamic; }

    // Chain indices at or past the chain count are ignored (reads give a
    // default element).
    virtual void addChainElement(std::size_t chainIndex, const Element& element);
    virtual void removeChainElement(std::size_t chainIndex);
    virtual void updateChainElement(std::size_t chainIndex, std::size_t elementIndex, const Element& element);
    virtual Element getChainElement(std::size_t chainIndex, std::size_t elementIndex) const;
    // tail - head + 1 (wrapping): 1 for an empty chain, so check the head first.
    virtual std::size_t getNumChainElements(std::size_t chainIndex) const;
    virtual void clearChain(std::size_t chainIndex);
    virtual void clearAllChains();

    virtual void setDepthTest(bool enabled) { _draw.setDepthTest(enabled); }
    virtual void setDepthWrite(bool enabled) { _draw.setDepthWrite(enabled); }

    // Builds what changed and queues one mesh command per group of chains.
    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system);

    // Head and tail of a chain (SEGMENT_EMPTY when empty).
    std::size_t getChainHead(std::size_t chainIndex) const;
    std::size_t getChainTail(std::size_t chainIndex) const;
    const PSParticleMeshDraw& getDraw() const { return _draw; }
    const std::vector<PSParticleVertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    // Chains drawn by one mesh command.
    std::size_t chainsPerBatch() const;

protected:
    struct ChainSegment {
        std::size_t start = 0;
        std::size_t head = SEGMENT_EMPTY;
        std::size_t tail = SEGMENT_EMPTY;
    };

    virtual void resizeChainStorage();
    virtual void declareVertexLayout() {}
    virtual void recreateBuffers();
    virtual void updateVertexBuffer(const PSCameraAxes& camera);
    virtual void updateIndexBuffer();
    // Moves the counts into the limits above.
    void clampCounts();
    void markAllDirty() { _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true; }

    std::size_t _maxElementsPerChain;
    std::size_t _chainCount;
    bool _useTexCoords;
    bool _useVertexColour;
    bool _dynamic;
    bool _buffersNeedRecreating = true;
    bool _indexContentDirty = true;
    bool _vertexContentDirty = true;
    uint32_t _texCoordDir = TCD_U;
    float _otherTexCoordRange[2] = {0.0f, 1.0f};
    std::vector<Element> _chainElementList;
    std::vector<ChainSegment> _chainSegmentList;
    PSParticleMeshDraw _draw;
    std::vector<PSParticleVertex> _vertices;
    std::vector<uint16_t> _indices;
    // Whether the buffers exist for the current chains.
    bool _buffersReady = false;
};

}  // namespace tessel
