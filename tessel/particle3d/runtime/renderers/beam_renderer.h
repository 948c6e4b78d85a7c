#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/renderers/billboard_chain.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/renderers/ps_render.h"

namespace tessel {

class PSParticleSystem3D;

// One particle's beam: its chain and the intermediate points the chain's
// spline runs through, moving towards their targets.
class PSParticle3DBeamVisualData : public Ref {
public:
    static constexpr std::size_t kMaxSegments = 100;

    PSParticle3DBeamVisualData(std::size_t index, PSBillboardChain* chain) : chainIndex(index), billboardChain(chain) {}
    // Every element of the chain gets the width (0 when hidden).
    void setVisible(bool visible, float width = 0.0f);
    // A record handed to a new particle keeps nothing of the particle before:
    // points back at the origin, renewed at the particle's first update.
    void startAsNew();

    std::size_t chainIndex;
    std::array<Vec3, kMaxSegments> halfwayPoints{};
    std::array<Vec3, kMaxSegments> targetPoints{};
    float timeToNextUpdate = 0.0f;
    PSBillboardChain* billboardChain;
};

// Draws a flickering beam from the technique's position to every particle.
class PSBeamRender : public PSRender, public PSListener {
public:
    static PSBeamRender* create(const std::string& textureFile = "");
    ~PSBeamRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    void prepare() override;
    // A copy of an emitted technique, pooled when its carrier expires, keeps
    // its chain and records for its next life and only hides them.
    void unPrepare() override;
    void updateRender(PSParticle3D* particle, float deltaTime, bool firstParticle) override;
    PSRender* clone() override;
    void copyAttributesTo(PSRender* render) override;
    void particleEmitted(PSParticleSystem3D* technique, PSParticle3D* particle) override;
    void particleExpired(PSParticleSystem3D* technique, PSParticle3D* particle) override;

    // With vertex colours the chain draws without texture coordinates.
    void setUseVertexColours(bool use);
    bool isUseVertexColours() const { return _useVertexColours; }
    void setMaxChainElements(std::size_t maxElements) { _maxChainElements = maxElements; }
    std::size_t getMaxChainElements() const { return _maxChainElements; }
    void setUpdateInterval(float interval) { _updateInterval = interval; }
    float getUpdateInterval() const { return _updateInterval; }
    void setDeviation(float deviation) { _deviation = deviation; }
    float getDeviation() const { return _deviation; }
    // At most kMaxSegments (a larger count is capped and logged).
    void setNumberOfSegments(std::size_t count);
    std::size_t getNumberOfSegments() const { return _numberOfSegments; }
    void setJump(bool jump) { _jump = jump; }
    bool isJump() const { return _jump; }
    void setTexCoordDirection(uint32_t direction) { _texCoordDirection = direction; }
    uint32_t getTexCoordDirection() const { return _texCoordDirection; }

    const std::string& getTextureFile() const { return _texFile; }
    PSBillboardChain* getChain() const { return _billboardChain.get(); }
    const std::vector<PSParticle3DBeamVisualData*>& getAllVisualData() const { return _allVisualData; }
    const std::vector<PSParticle3DBeamVisualData*>& getVisualDataPool() const { return _visualDataPool; }

protected:
    PSBeamRender() = default;

private:
    // Every record back in the pool with width 0; the particles keep none.
    void hideBeams(PSParticleSystem3D* technique);
    // Deletes the chain and the records.
    void releaseChain();

    std::string _texFile;
    std::string _beamName;
    std::unique_ptr<PSBillboardChain> _billboardChain;
    std::vector<PSParticle3DBeamVisualData*> _allVisualData;
    std::vector<PSParticle3DBeamVisualData*> _visualDataPool;
    std::size_t _quota = 0;
    bool _useVertexColours = false;
    std::size_t _maxChainElements = 10;
    float _updateInterval = 0.1f;
    float _deviation = 300.0f;
    std::size_t _numberOfSegments = 2;
    bool _jump = false;
    uint32_t _texCoordDirection = PSBillboardChain::TCD_V;
};

}  // namespace tessel
