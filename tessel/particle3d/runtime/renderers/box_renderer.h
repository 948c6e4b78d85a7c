#pragma once

#include <string>

#include "tessel/particle3d/runtime/renderers/particle_renderer.h"

namespace tessel {

// Draws every particle as an unturned box of its width, height and depth;
// its z rotation turns only the texture coordinates.
class PSParticle3DBoxRender : public PSParticle3DEntityRender {
public:
    static constexpr std::size_t kBoxesPerBatch = PSParticleMeshDraw::kMaxVerticesPerBatch / 8;

    static PSParticle3DBoxRender* create(const std::string& textureFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PSRender* clone() override;

protected:
    PSParticle3DBoxRender() = default;

private:
    // Grows the vertex and index arrays to hold `boxes`.
    void growArrays(std::size_t boxes);
};

}  // namespace tessel
