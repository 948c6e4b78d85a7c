#pragma once

#include <cstdint>
#include <string>

#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/renderers/particle_renderer.h"

namespace tessel {

// How a billboard stands: facing the camera, along a direction, or flat
// across one.
enum PSBillboardType : int32_t {
    PSBT_POINT = 0,
    PSBT_ORIENTED_COMMON = 1,
    PSBT_ORIENTED_SELF = 2,
    PSBT_ORIENTED_SHAPE = 3,
    PSBT_PERPENDICULAR_COMMON = 4,
    PSBT_PERPENDICULAR_SELF = 5,
};

// Where the particle's position lies on its billboard.
enum PSBillboardOrigin : int32_t {
    PSBO_TOP_LEFT = 0,
    PSBO_TOP_CENTER = 1,
    PSBO_TOP_RIGHT = 2,
    PSBO_CENTER_LEFT = 3,
    PSBO_CENTER = 4,
    PSBO_CENTER_RIGHT = 5,
    PSBO_BOTTOM_LEFT = 6,
    PSBO_BOTTOM_CENTER = 7,
    PSBO_BOTTOM_RIGHT = 8,
};

// What a particle's z rotation turns: its texture coordinates or its corners.
enum PSBillboardRotationType : int32_t {
    PSBRT_TEXCOORD = 0,
    PSBRT_VERTEX = 1,
};

// Draws every particle as a quad of its width and height.
class PSParticle3DQuadRender : public PSParticle3DEntityRender {
public:
    // Billboards drawn in one mesh command: their vertices fill 16-bit indices.
    static constexpr std::size_t kBillboardsPerBatch = PSParticleMeshDraw::kMaxVerticesPerBatch / 4;

    static PSParticle3DQuadRender* create(const std::string& textureFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    // Fills the vertex and index arrays from the live particles (and their
    // texture rectangles); the number of billboards built.
    std::size_t buildGeometry(PSParticleSystem3D* system);
    PSRender* clone() override;
    void copyAttributesTo(PSRender* render) override;

    // The perpendicular types switch face culling off, the others on.
    void setType(int32_t type);
    int32_t getType() const { return _type; }
    void setOrigin(int32_t origin) { _origin = origin; }
    int32_t getOrigin() const { return _origin; }
    void setRotationType(int32_t type) { _rotationType = type; }
    int32_t getRotationType() const { return _rotationType; }
    void setCommonDirection(const Vec3& direction) { _commonDirection = direction; }
    const Vec3& getCommonDirection() const { return _commonDirection; }
    void setCommonUpVector(const Vec3& up) { _commonUpVector = up; }
    const Vec3& getCommonUpVector() const { return _commonUpVector; }
    // A count of 0 counts as 1 (one cell, no division by zero).
    void setTextureCoordsRows(uint16_t rows);
    uint16_t getTextureCoordsRows() const { return _textureCoordsRows; }
    void setTextureCoordsColumns(uint16_t columns);
    uint16_t getTextureCoordsColumns() const { return _textureCoordsColumns; }
    float getTextureCoordsRowStep() const { return _textureCoordsRowStep; }
    float getTextureCoordsColStep() const { return _textureCoordsColStep; }

protected:
    PSParticle3DQuadRender() = default;

private:
    int32_t _type = PSBT_POINT;
    int32_t _origin = PSBO_CENTER;
    int32_t _rotationType = PSBRT_TEXCOORD;
    Vec3 _commonDirection{0.0f, 0.0f, 1.0f};
    Vec3 _commonUpVector{0.0f, 1.0f, 0.0f};
    uint16_t _textureCoordsRows = 1;
    uint16_t _textureCoordsColumns = 1;
    float _textureCoordsRowStep = 1.0f;
    float _textureCoordsColStep = 1.0f;
};

}  // namespace tessel
