/*
 * Builds one textured box per live particle and queues it in batches of 16-bit-indexed vertex
 * buffers. render first has the base reserve enough batches, then grows the shared vertex and
 * index arrays, then writes the eight corners of each box and hands the filled range to
 * submitBatches. The index array only grows and never depends on particle data, so it is written
 * once per box slot and reused every frame. The particle's z rotation turns texture coordinates
 * around the visiting camera's z axis, never the corners.
 */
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
// Corner c sits at the particle position plus these signs times half its width, height and depth.
constexpr float kCornerSigns[8][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1},   {-1, 1, 1},
                                      {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}};
// Texture coordinates of each corner before the particle's z rotation turns them.
constexpr float kCornerUvs[8][2] = {{0, 0.75f}, {0, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.75f},
                                    {0, 0},     {0, 1},     {0.5f, 1},     {0.5f, 0}};

}  // namespace

PSParticle3DBoxRender* PSParticle3DBoxRender::create(const std::string& textureFile) {
    // On allocation failure nothing is initialised and null is returned.
    auto* render = new (std::nothrow) PSParticle3DBoxRender();
    if (!render) return nullptr;
    render->initRender(textureFile);
    render->autorelease();
    return render;
}

void PSParticle3DBoxRender::growArrays(std::size_t boxes) {
    // Vertices are overwritten every frame, so only the size matters here.
    if (_vertices.size() < 8 * boxes) _vertices.resize(8 * boxes);
    // The indices of a box depend only on its place in its batch.
    for (std::size_t k = _indices.size() / 36; k < boxes; ++k) {
        // Box 8192 starts the second batch: base = 65536 % 65536 = 0, and the highest index in any
        // batch is 65528 + 7 = 65535, which still fits 16 bits.
        const auto base = static_cast<uint16_t>((8 * k) % PSParticleMeshDraw::kMaxVerticesPerBatch);
        for (uint16_t corner : kBoxTriangles) _indices.push_back(static_cast<uint16_t>(base + corner));
    }
}

void PSParticle3DBoxRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    PSParticleSystem3D* scripted = drawableSystem(system);
    if (!scripted) return;
    const std::size_t live = scripted->getParticlePool().activeCount();
    // Buffers only for the batches the live boxes fill, each made at the
    // size the quota would fill, so a system growing to its quota makes every
    // batch once.
    const std::size_t wanted = std::max<std::size_t>(scripted->getParticleQuota(), live);
    // With quota 10000, batch 0 holds 8192 boxes and batch 1 holds 10000 - 8192 = 1808. Because
    // wanted is at least live, wanted - b * kBoxesPerBatch stays positive for every batch
    // reserved.
    const auto boxesIn = [&](std::size_t b) { return std::min(kBoxesPerBatch, wanted - b * kBoxesPerBatch); };
    // Batch count is live rounded up to whole batches. For example, 9000 live boxes need 2
    // batches.
    if (!_draw.reserve(
            (live + kBoxesPerBatch - 1) / kBoxesPerBatch, [&](std::size_t b) { return 8 * boxesIn(b); },
            [&](std::size_t b) { return 36 * boxesIn(b); })) {
        // A buffer that cannot be made skips the whole frame. Batches already made stay for the
        // next try.
        return;
    }
    growArrays(live);

    const PSCameraAxes camera = visitingCameraAxes();
    std::size_t k = 0;
    for (Particle3D* base : scripted->getParticlePool().getActiveDataList()) {
        // The arrays were grown for live boxes only, so further entries would write past them.
        if (k >= live) break;
        auto* particle = static_cast<PSParticle3D*>(base);
        const Vec3 half(particle->width * 0.5f, particle->height * 0.5f, particle->depth * 0.5f);
        Mat4 turn;
        // createRotation turns by zRotation around the camera's z axis, not necessarily a unit
        // vector.
        Mat4::createRotation(camera.z, particle->zRotation, &turn);
        PSParticleVertex* out = &_vertices[8 * k];
        for (int c = 0; c < 8; ++c) {
            out[c].position = particle->position + Vec3(kCornerSigns[c][0] * half.x, kCornerSigns[c][1] * half.y,
                                                         kCornerSigns[c][2] * half.z);
            Vec3 uv;
            turn.transformVector(Vec3(kCornerUvs[c][0], kCornerUvs[c][1], 0.0f), &uv);
            // Only x and y of the turned coordinate are kept.
            out[c].uv = Vec2(uv.x, uv.y);
            out[c].color = particle->color;
        }
        ++k;
    }
    // k, not live, counts the boxes actually written.
    submitBatches(renderer, transform, scripted->getBlendFunc(), k, kBoxesPerBatch, 8, 36);
}

PSRender* PSParticle3DBoxRender::clone() {
    PSParticle3DBoxRender* copy = create(_texFile);
    // The copy gets the visibility, scale and depth flags, but not a technique.
    if (copy) copyAttributesTo(copy);
    return copy;
}

}  // namespace tessel
