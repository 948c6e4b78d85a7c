/*
 * Draws each active particle as a textured sphere. A unit-sphere template of rings by segments is
 * built once. growArrays keeps one index list per sphere, numbered from the start of its batch
 * because the 16-bit indices restart in each batch. render transforms the template per particle
 * into the shared vertex array and passes it to submitBatches in groups of perBatch spheres.
 */
#include "tessel/particle3d/runtime/renderers/sphere_renderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

PSSphereRender* PSSphereRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PSSphereRender();
    if (!render) return nullptr;
    render->initRender(textureFile);
    render->autorelease();
    return render;
}

std::size_t PSSphereRender::verticesPerSphere() const {
    // With the defaults of 16 and 16 this is 17 × 17 = 289 vertices. The last segment repeats the
    // first at u = 1, so the texture runs from u = 0 to 1 around the sphere.
    return static_cast<std::size_t>(_numberOfRings + 1) * (_numberOfSegments + 1);
}

std::size_t PSSphereRender::indicesPerSphere() const {
    // Six indices, forming two triangles, for each vertex of every ring but the last: 6 × 16 × 17
    // = 1632 with the defaults.
    return 6 * static_cast<std::size_t>(_numberOfRings) * (_numberOfSegments + 1);
}

void PSSphereRender::buildTemplate() {
    _sphereTemplate.clear();
    _sphereTemplate.reserve(verticesPerSphere());
    const float ringStep = static_cast<float>(M_PI) / _numberOfRings;
    const float segmentStep = 2.0f * static_cast<float>(M_PI) / _numberOfSegments;
    // The ring angle a runs from 0 to pi, so y = cos a goes from the top pole (ring 0, v = 1) to
    // the bottom pole (v = 0).
    for (uint16_t ring = 0; ring <= _numberOfRings; ++ring) {
        const float a = ringStep * ring;
        for (uint16_t segment = 0; segment <= _numberOfSegments; ++segment) {
            const float b = segmentStep * segment;
            PSParticleVertex vertex;
            vertex.position = Vec3(std::sin(a) * std::sin(b), std::cos(a), std::sin(a) * std::cos(b));
            vertex.uv = Vec2(static_cast<float>(segment) / _numberOfSegments,
                             1.0f - static_cast<float>(ring) / _numberOfRings);
            _sphereTemplate.push_back(vertex);
        }
    }
}

void PSSphereRender::growArrays(std::size_t spheres) {
    const std::size_t v = verticesPerSphere();
    if (_vertices.size() < spheres * v) _vertices.resize(spheres * v);
    const std::size_t perIndex = indicesPerSphere();
    const std::size_t perBatch = PSParticleMeshDraw::kMaxVerticesPerBatch / v;
    const uint16_t segments = _numberOfSegments;
    // The loop starts at the number of spheres already indexed, so each call appends only the new
    // ones.
    for (std::size_t s = _indices.size() / perIndex; s < spheres; ++s) {
        // Vertex numbers count from the first sphere of the batch.
        auto c = static_cast<uint16_t>((s % perBatch) * v);
        for (uint16_t ring = 0; ring <= _numberOfRings; ++ring) {
            for (uint16_t segment = 0; segment <= segments; ++segment) {
                if (ring != _numberOfRings) {
                    const uint16_t next = static_cast<uint16_t>(c + segments + 1);
                    // The triangles (next, c, next - 1) and (next, c + 1, c) join vertex c to the
                    // ring below it.
                    for (uint16_t index : {next, c, static_cast<uint16_t>(c + segments), next,
                                           static_cast<uint16_t>(c + 1), c}) {
                        _indices.push_back(index);
                    }
                }
                ++c;
            }
        }
    }
}

void PSSphereRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    PSParticleSystem3D* scripted = drawableSystem(system);
    if (!scripted) return;
    const std::size_t v = verticesPerSphere();
    const std::size_t perBatch = PSParticleMeshDraw::kMaxVerticesPerBatch / v;
    const std::size_t live = scripted->getParticlePool().activeCount();
    // Buffers only for the batches the live spheres fill, each made at the
    // size the quota would fill, so a system growing to its quota makes every
    // batch once.
    const std::size_t wanted = std::max<std::size_t>(scripted->getParticleQuota(), live);
    // b stays below ceil(live / perBatch), so b × perBatch < live ≤ wanted and the subtraction
    // cannot wrap. Supposing perBatch were 200, with quota 450 and live 250: there are two batches
    // of 200 spheres each, and a third batch of 50 is made only once live passes 400.
    const auto spheresIn = [&](std::size_t b) { return std::min(perBatch, wanted - b * perBatch); };
    if (!_draw.reserve(
            (live + perBatch - 1) / perBatch, [&](std::size_t b) { return v * spheresIn(b); },
            [&](std::size_t b) { return indicesPerSphere() * spheresIn(b); })) {
        return;
    }
    if (_sphereTemplate.empty()) buildTemplate();
    growArrays(live);

    const PSCameraAxes camera = visitingCameraAxes();
    std::size_t s = 0;
    for (Particle3D* base : scripted->getParticlePool().getActiveDataList()) {
        if (s >= live) break;
        auto* particle = static_cast<PSParticle3D*>(base);
        Mat4 model;
        Mat4::createRotation(particle->orientation, &model);
        const float radius = particle->width * 0.5f;
        // Scaling after the rotation means each vertex is scaled first, then turned, then moved by
        // the translation written into m[12..14].
        model.scale(radius, radius, radius);
        model.m[12] = particle->position.x;
        model.m[13] = particle->position.y;
        model.m[14] = particle->position.z;
        Mat4 turn;
        Mat4::createRotation(camera.z, particle->zRotation, &turn);
        PSParticleVertex* out = &_vertices[s * v];
        for (std::size_t i = 0; i < v; ++i) {
            const PSParticleVertex& unit = _sphereTemplate[i];
            model.transformVector(unit.position.x, unit.position.y, unit.position.z, 1.0f, &out[i].position);
            Vec3 uv;
            // The uv is taken as the point (u, v, 0), turned about the camera's z axis by the
            // particle's zRotation, and its z is then dropped.
            turn.transformVector(Vec3(unit.uv.x, unit.uv.y, 0.0f), &uv);
            out[i].uv = Vec2(uv.x, uv.y);
            out[i].color = particle->color;
        }
        ++s;
    }
    submitBatches(renderer, transform, scripted->getBlendFunc(), s, perBatch, v, indicesPerSphere());
}

PSRender* PSSphereRender::clone() {
    PSSphereRender* copy = create(_texFile);
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PSSphereRender::copyAttributesTo(PSRender* render) {
    PSParticle3DEntityRender::copyAttributesTo(render);
    // Only the counts are copied; the copy builds its own template from them on its first render.
    if (auto* sphere = dynamic_cast<PSSphereRender*>(render)) {
        sphere->_numberOfRings = _numberOfRings;
        sphere->_numberOfSegments = _numberOfSegments;
    }
}

}  // namespace tessel
