/*
 * Shared plumbing for the renderers that build their own particle geometry. initRender sets up the
 * GL side and pushes the depth and cull flags into it. The depth setters keep the flags in this
 * base and in _draw in step. drawableSystem gates each frame's draw. submitBatches cuts the vertex
 * and index arrays into per-batch slices for _draw.
 */
#include "tessel/particle3d/runtime/renderers/particle_renderer.h"

#include <algorithm>

#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

bool PSParticle3DEntityRender::initRender(const std::string& textureFile) {
    const bool ok = _draw.init(textureFile);
    // A texture that fails to load leaves _texFile unchanged, so it names only a file that
    // produced a texture.
    if (_draw.getTexture()) _texFile = textureFile;
    _draw.setDepthTest(_depthTest);
    _draw.setDepthWrite(_depthWrite);
    // Culling is always turned on here.
    _draw.setCullFaceEnabled(true);
    return ok;
}

void PSParticle3DEntityRender::setDepthTest(bool enabled) {
    PSRender::setDepthTest(enabled);
    _draw.setDepthTest(enabled);
}

void PSParticle3DEntityRender::setDepthWrite(bool enabled) {
    PSRender::setDepthWrite(enabled);
    _draw.setDepthWrite(enabled);
}

void PSParticle3DEntityRender::copyAttributesTo(PSRender* render) {
    PSRender::copyAttributesTo(render);
    // The flags reach the target's commands through its setters.
    render->setDepthTest(_depthTest);
    render->setDepthWrite(_depthWrite);
}

PSParticleSystem3D* PSParticle3DEntityRender::drawableSystem(ParticleSystem3D* system) const {
    if (!_visible) return nullptr;
    auto* scripted = dynamic_cast<PSParticleSystem3D*>(system);
    // An empty pool means nothing to draw this frame.
    if (!scripted || scripted->getParticlePool().empty()) return nullptr;
    return scripted;
}

void PSParticle3DEntityRender::submitBatches(Renderer* renderer, const Mat4& transform, const BlendFunc& blend,
                                             std::size_t particles, std::size_t perBatch, std::size_t vertexStride,
                                             std::size_t indexStride) {
    if (particles == 0 || perBatch == 0) return;
    for (std::size_t first = 0, b = 0; first < particles && b < _draw.getBatchCount(); first += perBatch, ++b) {
        // With 10000 particles and perBatch 8192, batch 0 takes 8192 from offset 0. Batch 1 takes
        // 1808 from vertex offset 8192 * vertexStride.
        const std::size_t count = std::min(perBatch, particles - first);
        // Stops when the arrays hold fewer entries than the slice offset, rather than reading past
        // them.
        if (first * vertexStride >= _vertices.size() || first * indexStride >= _indices.size()) break;
        _draw.submit(b, renderer, transform, blend, _vertices.data() + first * vertexStride, count * vertexStride,
                     _indices.data() + first * indexStride, count * indexStride);
    }
}

}  // namespace tessel
