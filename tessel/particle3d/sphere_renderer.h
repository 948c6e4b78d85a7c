/*
 * Declares a renderer that draws each particle of a 3D particle system through a template of
 * sphere vertices, shaped by ring and segment counts (16 each by default) and built by
 * buildTemplate for a quota of particles. Instances come from create and are copied with clone and
 * copyAttributesTo.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/particle3d/particle_renderer.h"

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
    // Protected, so outside code gets instances through create or clone.
    PSSphereRender() = default;

private:
    std::size_t verticesPerSphere() const;
    std::size_t indicesPerSphere() const;
    bool buildTemplate(std::size_t quota);

    uint16_t _numberOfRings = 16;
    uint16_t _numberOfSegments = 16;
    std::vector<PSParticleVertex> _sphereTemplate;
    std::size_t _capacity = 0;
};

}  // namespace tessel
