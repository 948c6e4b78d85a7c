#include "tessel/particle3d/runtime/renderers/box_renderer.h"

#include <algorithm>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {

// The twelve triangles of a box over its eight corners.
constexpr uint16_t kBoxTriangles[36] = {0, 2, 3, 0, 1, 2, 1, 7, 2, 1, 4, 7, 4, 6, 7, 4, 5, 6,
                                        5, 3, 6, 5, 0, 3, 3, 7, 6, 3, 2, 7, 5, 1, 0, 5, 4, 1};
constexpr float kCornerSigns[8][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1},   {-1, 1, 1},
                                      {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}};
constexpr float kCornerUvs[8][2] = {{0, 0.75f}, {0, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.75f},
                                    {0, 0},     {0, 1},     {0.5f, 1},     {0.5f, 0}};

}  // namespace

PSParticle3DBoxRender* PSParticle3DBoxRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PSParticle3DBoxRender();
    if (!render) return nullptr;
    render->initRender(textureFile);
    render->autorelease();
    return render;
}

void PSParticle3DBoxRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    PSParticleSystem3D* scripted = drawableSystem(system);
    if (!scripted) return;
    if (_draw.getBatchCount() == 0) {
        _capacity = scripted->getParticleQuota();
        if (_capacity == 0) return;
        const std::size_t batches = (_capacity + kBoxesPerBatch - 1) / kBoxesPerBatch;
        const auto boxesIn = [&](std::size_t b) { return std::min(kBoxesPerBatch, _capacity - b * kBoxesPerBatch); };
        if (!_draw.reserve(
                batches, [&](std::size_t b) { return 8 * boxesIn(b); }, [&](std::size_t b) { return 36 * boxesIn(b); })) {
            // Both or none: a box renderer tries again only from scratch.
            _draw.releaseBatches();
            return;
        }
        _vertices.assign(8 * _capacity, PSParticleVertex());
        _indices.resize(36 * _capacity);
        for (std::size_t k = 0; k < _capacity; ++k) {
            const auto base = static_cast<uint16_t>((8 * k) % PSParticleMeshDraw::kMaxVerticesPerBatch);
            for (int t = 0; t < 36; ++t) _indices[36 * k + t] = static_cast<uint16_t>(base + kBoxTriangles[t]);
        }
    }

    const PSCameraAxes camera = visitingCameraAxes();
    std::size_t k = 0;
    for (Particle3D* base : scripted->getParticlePool().getActiveDataList()) {
        if (k >= _capacity) break;
        auto* particle = static_cast<PSParticle3D*>(base);
        const Vec3 half(particle->width * 0.5f, particle->height * 0.5f, particle->depth * 0.5f);
        Mat4 turn;
        Mat4::createRotation(camera.z, particle->zRotation, &turn);
        PSParticleVertex* out = &_vertices[8 * k];
        for (int c = 0; c < 8; ++c) {
            out[c].position = particle->position + Vec3(kCornerSigns[c][0] * half.x, kCornerSigns[c][1] * half.y,
                                                         kCornerSigns[c][2] * half.z);
            Vec3 uv;
            turn.transformVector(Vec3(kCornerUvs[c][0], kCornerUvs[c][1], 0.0f), &uv);
            out[c].uv = Vec2(uv.x, uv.y);
            out[c].color = particle->color;
        }
        ++k;
    }
    submitBatches(renderer, transform, scripted->getBlendFunc(), k, kBoxesPerBatch, 8, 36);
}

PSRender* PSParticle3DBoxRender::clone() {
    PSParticle3DBoxRender* copy = create(_texFile);
    if (copy) copyAttributesTo(copy);
    return copy;
}

}  // namespace tessel
