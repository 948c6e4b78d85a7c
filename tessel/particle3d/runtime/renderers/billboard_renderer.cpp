/*
 * Turns each live particle into a four-vertex quad and submits the quads in batches whose vertices
 * fit 16-bit indices. render reserves the batches, and buildGeometry picks the quad's right and up
 * axes from the camera, a common direction or the particle itself. It shifts the corners by the
 * origin, picks the texture cell, applies the z rotation to the corners or the UVs, and writes
 * indices local to each batch.
 */
#include "tessel/particle3d/runtime/renderers/billboard_renderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {

Vec3 normalized(Vec3 v) {
    v.normalize();
    return v;
}

Vec3 crossed(const Vec3& a, const Vec3& b) {
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}

// (ox, oy) of each origin: how far the corners shift, in half sizes.
constexpr float kOriginShift[9][2] = {{1, -1}, {0, -1}, {-1, -1}, {1, 0}, {0, 0},
                                      {-1, 0}, {1, 1},  {0, 1},   {-1, 1}};

}  // namespace

PSParticle3DQuadRender* PSParticle3DQuadRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PSParticle3DQuadRender();
    if (!render) return nullptr;
    render->initRender(textureFile);
    render->autorelease();
    return render;
}

void PSParticle3DQuadRender::setType(int32_t type) {
    _type = type;
    // In the perpendicular types the quad lies across a direction instead of facing the eye, so
    // its back can face the camera.
    _draw.setCullFaceEnabled(type != PSBT_PERPENDICULAR_COMMON && type != PSBT_PERPENDICULAR_SELF);
}

void PSParticle3DQuadRender::setTextureCoordsRows(uint16_t rows) {
    _textureCoordsRows = std::max<uint16_t>(rows, 1);
    // E.g. 4 rows give a step of 0.25.
    _textureCoordsRowStep = 1.0f / _textureCoordsRows;
}

void PSParticle3DQuadRender::setTextureCoordsColumns(uint16_t columns) {
    _textureCoordsColumns = std::max<uint16_t>(columns, 1);
    _textureCoordsColStep = 1.0f / _textureCoordsColumns;
}

void PSParticle3DQuadRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    PSParticleSystem3D* scripted = drawableSystem(system);
    if (!scripted) return;
    const std::size_t live = scripted->getParticlePool().activeCount();
    // Batch count follows the live particles, batch sizes the larger of quota and live count: with
    // K per batch, 1.5K live and quota 3K, two batches of K are reserved.
    const std::size_t wanted = std::max<std::size_t>(scripted->getParticleQuota(), live);
    const bool ready = _draw.reserve(
        (live + kBillboardsPerBatch - 1) / kBillboardsPerBatch,
        [&](std::size_t b) { return 4 * std::min(kBillboardsPerBatch, wanted - b * kBillboardsPerBatch); },
        [&](std::size_t b) { return 6 * std::min(kBillboardsPerBatch, wanted - b * kBillboardsPerBatch); });
    if (!ready) return;
    const std::size_t done = buildGeometry(scripted);
    submitBatches(renderer, transform, scripted->getBlendFunc(), done, kBillboardsPerBatch, 4, 6);
}

std::size_t PSParticle3DQuadRender::buildGeometry(PSParticleSystem3D* scripted) {
    const ParticlePool::List& particles = scripted->getParticlePool().getActiveDataList();
    const std::size_t live = particles.size();
    // Arrays grow here and are trimmed to the built count at the end.
    if (_vertices.size() < 4 * live) {
        _vertices.resize(4 * live);
        _indices.resize(6 * live);
    }

    const PSCameraAxes camera = visitingCameraAxes();
    Vec3 right = camera.x;
    Vec3 up = camera.y;
    Vec3 facing = camera.z;
    // Oriented-common stands along the common direction with right perpendicular to it and the
    // view axis; perpendicular-common lies across the common direction.
    if (_type == PSBT_ORIENTED_COMMON) {
        up = normalized(_commonDirection);
        right = normalized(crossed(up, camera.z));
    } else if (_type == PSBT_PERPENDICULAR_COMMON) {
        up = normalized(_commonUpVector);
        right = normalized(crossed(up, _commonDirection));
        facing = _commonDirection;
    }
    const bool cells = !(_textureCoordsRows == 1 && _textureCoordsColumns == 1);
    const int32_t origin = std::clamp<int32_t>(_origin, 0, 8);
    // PSBO_TOP_LEFT gives (1, -1): corners span [0, width] along right and [-height, 0] along up,
    // putting the position at the top-left corner.
    const float ox = kOriginShift[origin][0];
    const float oy = kOriginShift[origin][1];

    std::size_t done = 0;
    for (Particle3D* base : particles) {
        auto* particle = static_cast<PSParticle3D*>(base);
        const std::size_t n = 4 * done;
        const std::size_t m = 6 * done;
        if (cells) {
            const uint16_t i = particle->textureCoordsCurrent;
            // Row 0 gets the highest v: in a 2 x 2 grid index 3 is row 1, column 1, giving UVs
            // (0.5, 0) to (1, 0.5); index 0 gives (0, 0.5) to (0.5, 1).
            const uint16_t row = static_cast<uint16_t>(i / _textureCoordsColumns);
            const uint16_t column = static_cast<uint16_t>(i - row * _textureCoordsColumns);
            const float left = _textureCoordsColStep * column;
            const float top = _textureCoordsRowStep * static_cast<uint16_t>(_textureCoordsRows - 1 - row);
            particle->uvLowerLeft = Vec2(left, top);
            particle->uvUpperRight = Vec2(left + _textureCoordsColStep, top + _textureCoordsRowStep);
        }
        // Per-particle types override the axes; perpendicular-self rebuilds up from the direction
        // so right, up and facing stay orthogonal.
        if (_type == PSBT_ORIENTED_SELF) {
            up = normalized(particle->direction);
            right = normalized(crossed(up, camera.z));
        } else if (_type == PSBT_ORIENTED_SHAPE) {
            const Quaternion& q = particle->orientation;
            up = normalized(Vec3(q.x, q.y, q.z));
            right = normalized(crossed(up, camera.z));
        } else if (_type == PSBT_PERPENDICULAR_SELF) {
            const Vec3 d = normalized(particle->direction);
            right = normalized(crossed(_commonUpVector, d));
            up = normalized(crossed(d, right));
            facing = d;
        }
        const Vec3 hw = right * (particle->width * 0.5f);
        const Vec3 hh = up * (particle->height * 0.5f);
        const Vec3 shift = hw * ox + hh * oy;
        const Vec3 corners[4] = {-hw - hh + shift, hw - hh + shift, -hw + hh + shift, hw + hh + shift};
        const float left = particle->uvLowerLeft.x;
        const float top = particle->uvLowerLeft.y;
        const float rightU = particle->uvUpperRight.x;
        const float bottom = particle->uvUpperRight.y;
        const Vec2 uvs[4] = {{left, top}, {rightU, top}, {left, bottom}, {rightU, bottom}};
        PSParticleVertex* out = &_vertices[n];
        // Vertex rotation turns the corners about the facing axis by the negative z rotation.
        if (_rotationType == PSBRT_VERTEX) {
            Mat4 turn;
            Mat4::createRotation(facing, -particle->zRotation, &turn);
            for (int k = 0; k < 4; ++k) {
                Vec3 corner;
                turn.transformVector(corners[k], &corner);
                out[k].position = particle->position + corner;
                out[k].uv = uvs[k];
            }
        } else {
            // Texcoord rotation keeps the corners and rotates each UV about the rectangle's centre
            // by the negative z rotation.
            const float r = particle->zRotation;
            const float c = std::cos(r);
            const float s = std::sin(-r);
            const float cu = (left + rightU) * 0.5f;
            const float cv = (top + bottom) * 0.5f;
            for (int k = 0; k < 4; ++k) {
                const float du = uvs[k].x - cu;
                const float dv = uvs[k].y - cv;
                out[k].position = particle->position + corners[k];
                out[k].uv = Vec2(cu + c * du - s * dv, cv + s * du + c * dv);
            }
        }
        for (int k = 0; k < 4; ++k) out[k].color = particle->color;
        // Indices count from the first vertex of the particle's batch.
        const auto local = static_cast<uint16_t>(n % PSParticleMeshDraw::kMaxVerticesPerBatch);
        // Triangles (0, 1, 3) and (0, 3, 2) split the quad along its lower-left to upper-right
        // diagonal.
        const uint16_t pattern[6] = {0, 1, 3, 0, 3, 2};
        for (int k = 0; k < 6; ++k) _indices[m + k] = static_cast<uint16_t>(local + pattern[k]);
        ++done;
    }
    _vertices.resize(4 * done);
    _indices.resize(6 * done);
    return done;
}

PSRender* PSParticle3DQuadRender::clone() {
    PSParticle3DQuadRender* copy = create(_texFile);
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PSParticle3DQuadRender::copyAttributesTo(PSRender* render) {
    PSParticle3DEntityRender::copyAttributesTo(render);
    auto* quad = dynamic_cast<PSParticle3DQuadRender*>(render);
    if (!quad) return;
    // setType makes the copy's face culling follow its type.
    quad->setType(_type);
    quad->_origin = _origin;
    quad->_rotationType = _rotationType;
    quad->_commonDirection = _commonDirection;
    quad->_commonUpVector = _commonUpVector;
    quad->_textureCoordsRows = _textureCoordsRows;
    quad->_textureCoordsColumns = _textureCoordsColumns;
    quad->_textureCoordsRowStep = _textureCoordsRowStep;
    quad->_textureCoordsColStep = _textureCoordsColStep;
}

}  // namespace tessel
