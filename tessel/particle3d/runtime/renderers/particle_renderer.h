#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/particle3d/runtime/renderers/particle_renderer_draw.h"
#include "tessel/particle3d/runtime/renderers/ps_render.h"

namespace tessel {

class MeshCommand;
class PSParticleSystem3D;

// Base of the renderers that turn every particle into geometry of their
// own (billboards, boxes, spheres): the vertex and index arrays rebuilt
// each frame and the GL side they are drawn with.
class PSParticle3DEntityRender : public PSRender {
public:
    ~PSParticle3DEntityRender() override = default;

    void setDepthTest(bool enabled) override;
    void setDepthWrite(bool enabled) override;
    void copyAttributesTo(PSRender* render) override;

    const std::string& getTextureFile() const { return _texFile; }
    Texture2D* getTexture() const { return _draw.getTexture(); }
    GLProgramState* getGLProgramState() const { return _draw.getGLProgramState(); }
    // The first batch's command (null before the first draw made buffers).
    MeshCommand* getMeshCommand() const { return _draw.getMeshCommand(0); }
    const PSParticleMeshDraw& getDraw() const { return _draw; }
    const std::vector<PSParticleVertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }

protected:
    PSParticle3DEntityRender() = default;
    bool initRender(const std::string& textureFile);
    // The scripted system drawn, when it has live visual particles and this
    // renderer is visible; else null.
    PSParticleSystem3D* drawableSystem(ParticleSystem3D* system) const;
    // Queues the used arrays in batches of `perBatch` particles with
    // `vertexStride` vertices and `indexStride` indices each.
    void submitBatches(Renderer* renderer, const Mat4& transform, const BlendFunc& blend, std::size_t particles,
                       std::size_t perBatch, std::size_t vertexStride, std::size_t indexStride);

    PSParticleMeshDraw _draw;
    std::vector<PSParticleVertex> _vertices;
    std::vector<uint16_t> _indices;
    std::string _texFile;
};

}  // namespace tessel
