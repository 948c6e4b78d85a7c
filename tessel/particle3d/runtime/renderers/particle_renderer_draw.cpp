/*
 * Owns the GL state that particle meshes and chains are drawn with: a retained program state, an
 * optional retained texture, and a growing list of batches. Each batch owns a vertex buffer, an
 * index buffer and a mesh command. init must run first. reserve adds batches through addBatch, and
 * submit then uploads one batch's data and queues its command each frame. Depth and cull flags are
 * stored here. applySettings copies them onto each new command, and the setters push changes to
 * the commands already made. visitingCameraAxes separately reads the current visiting camera's
 * world matrix.
 */
#include "tessel/particle3d/runtime/renderers/particle_renderer_draw.h"

#include <algorithm>
#include <cstddef>

#include "tessel/core/director.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/mesh_command.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/renderer/vertex_buffer.h"
#include "tessel/scene/camera.h"

namespace tessel {

PSCameraAxes visitingCameraAxes() {
    PSCameraAxes axes;
    const Camera* camera = Camera::getVisitingCamera();
    // Outside a camera visit the default axes are returned.
    if (!camera) return axes;
    const Mat4 world = camera->getNodeToWorldTransform();
    // Elements 0-2, 4-6 and 8-10 are the first three matrix columns, and 12-14 hold the
    // translation used as the eye.
    axes.x = Vec3(world.m[0], world.m[1], world.m[2]);
    axes.y = Vec3(world.m[4], world.m[5], world.m[6]);
    axes.z = Vec3(world.m[8], world.m[9], world.m[10]);
    axes.eye = Vec3(world.m[12], world.m[13], world.m[14]);
    return axes;
}

struct PSParticleMeshDraw::Batch {
    ~Batch() {
        // Buffers are retained in addBatch, so a partly built batch also releases what it got.
        safeRelease(vertexBuffer);
        safeRelease(indexBuffer);
    }
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    MeshCommand command;
};

PSParticleMeshDraw::PSParticleMeshDraw() = default;

PSParticleMeshDraw::~PSParticleMeshDraw() {
    _batches.clear();
    safeRelease(_programState);
    safeRelease(_texture);
}

bool PSParticleMeshDraw::init(const std::string& textureFile) {
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* program = programs->getGLProgram(SHADER_3D_PARTICLE_COLOR);
    if (!textureFile.empty()) {
        if (Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(textureFile)) {
            // Retained: a purge of the cache must not leave the renderer a
            // texture that is gone.
            texture->retain();
            // A second init drops the texture held from before.
            safeRelease(_texture);
            _texture = texture;
            program = programs->getGLProgram(SHADER_3D_PARTICLE_TEXTURE);
        }
    }
    // A missing program fails init, while a texture loaded above stays held.
    if (!program) return false;
    GLProgramState* state = GLProgramState::create(program);
    if (!state) return false;
    state->retain();
    safeRelease(_programState);
    _programState = state;
    // Offsets follow the 36-byte vertex: position at 0, uv at 12, colour at 20.
    const auto stride = static_cast<GLsizei>(sizeof(PSParticleVertex));
    state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<GLvoid*>(offsetof(PSParticleVertex, position)));
    state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<GLvoid*>(offsetof(PSParticleVertex, uv)));
    state->setVertexAttribPointer("a_color", 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<GLvoid*>(offsetof(PSParticleVertex, color)));
    return true;
}

void PSParticleMeshDraw::applySettings(MeshCommand& command) const {
    command.setTransparent(true);
    command.setDepthTestEnabled(_depthTest);
    command.setDepthWriteEnabled(_depthWrite);
    command.setCullFace(GL_BACK);
    command.setCullFaceEnabled(_cullFace);
}

void PSParticleMeshDraw::setDepthTest(bool enabled) {
    _depthTest = enabled;
    for (auto& batch : _batches) batch->command.setDepthTestEnabled(enabled);
}

void PSParticleMeshDraw::setDepthWrite(bool enabled) {
    _depthWrite = enabled;
    for (auto& batch : _batches) {
        batch->command.setDepthWriteEnabled(enabled);
        batch->command.setTransparent(true);
    }
}

void PSParticleMeshDraw::setCullFaceEnabled(bool enabled) {
    _cullFace = enabled;
    for (auto& batch : _batches) batch->command.setCullFaceEnabled(enabled);
}

bool PSParticleMeshDraw::addBatch(std::size_t vertexCount, std::size_t indexCount) {
    // Capping at 65536 keeps every vertex reachable by a 16-bit index.
    vertexCount = std::min(vertexCount, kMaxVerticesPerBatch);
    // The buffers take int counts, so larger index counts are refused.
    if (vertexCount == 0 || indexCount == 0 || indexCount > static_cast<std::size_t>(INT32_MAX)) return false;
    auto batch = std::make_unique<Batch>();
    batch->vertexBuffer = VertexBuffer::create(static_cast<int>(sizeof(PSParticleVertex)),
                                               static_cast<int>(vertexCount), GL_DYNAMIC_DRAW);
    // Returning here destroys the unique_ptr and, with it, the partly built batch.
    if (!batch->vertexBuffer) return false;
    batch->vertexBuffer->retain();
    batch->indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                             static_cast<int>(indexCount), GL_DYNAMIC_DRAW);
    if (!batch->indexBuffer) return false;
    batch->indexBuffer->retain();
    // New commands start with the currently stored depth and cull flags.
    applySettings(batch->command);
    _batches.push_back(std::move(batch));
    return true;
}

// Buffers are recreated on the next reserve.
void PSParticleMeshDraw::releaseBatches() { _batches.clear(); }

MeshCommand* PSParticleMeshDraw::getMeshCommand(std::size_t batch) const {
    return batch < _batches.size() ? &_batches[batch]->command : nullptr;
}

int PSParticleMeshDraw::getBatchVertexCapacity(std::size_t batch) const {
    // Out-of-range batches report zero capacity.
    return batch < _batches.size() ? _batches[batch]->vertexBuffer->getVertexNumber() : 0;
}

int PSParticleMeshDraw::getBatchIndexCapacity(std::size_t batch) const {
    return batch < _batches.size() ? _batches[batch]->indexBuffer->getIndexNumber() : 0;
}

void PSParticleMeshDraw::submit(std::size_t batchIndex, Renderer* renderer, const Mat4& transform,
                                const BlendFunc& blend, const PSParticleVertex* vertices, std::size_t vertexCount,
                                const uint16_t* indices, std::size_t indexCount) {
    if (batchIndex >= _batches.size() || !_programState || !renderer || vertexCount == 0 || indexCount == 0) return;
    Batch& batch = *_batches[batchIndex];
    // Counts are cut to the buffer sizes, so oversized input uploads only what fits.
    vertexCount = std::min<std::size_t>(vertexCount, batch.vertexBuffer->getVertexNumber());
    indexCount = std::min<std::size_t>(indexCount, batch.indexBuffer->getIndexNumber());
    // Each upload starts at offset 0 and overwrites the previous frame's data.
    batch.vertexBuffer->updateVertices(vertices, static_cast<int>(vertexCount), 0);
    batch.indexBuffer->updateIndices(indices, static_cast<int>(indexCount), 0);
    // Texture name 0 is passed when no texture loaded, which is the colour-program case.
    batch.command.init(0.0f, _texture ? _texture->getGLName() : 0, _programState, blend,
                       batch.vertexBuffer->getVBO(), batch.indexBuffer->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       static_cast<std::ptrdiff_t>(indexCount), transform, 8u);
    // Kept transparent after each init, as applySettings and setDepthWrite also do.
    batch.command.setTransparent(true);
    renderer->addCommand(&batch.command);
}

}  // namespace tessel
