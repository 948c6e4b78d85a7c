#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/particle3d/runtime/renderers/particle_renderer.h"

namespace tessel {

// Draws every particle as a sphere of radius width / 2, turned by its orientation.
class PSSphereRender : public PSParticle3DEntityRender {
public:
    static PSSphereRender* create(const std::string& textureFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PSRender* clone() override;
    void copyAttributesTo(PSRender* render) override;

    uint16_t getNumberOfRings() const { return _numberOfRings; }
    uint16_t getNumberOfSegments() const { return _numberOfSegments; }
    const std::vector<PSParticleVertex>& getSphereTemplate() const { return _sphereTemplate; }

protected:
    PSSphereRender() = default;

private:
    std::size_t verticesPerSphere() const;
    std::size_t indicesPerSphere() const;
    void buildTemplate();
    // Grows the vertex and index arrays to hold `spheres`; the indices of a
    // sphere depend only on its place in its batch, so they are made once.
    void growArrays(std::size_t spheres);

    uint16_t _numberOfRings = 16;
    uint16_t _numberOfSegments = 16;
    std::vector<PSParticleVertex> _sphereTemplate;
};

}  // namespace tessel
