#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/math/blend_func.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec2.h"
#include "tessel/math/vec3.h"
#include "tessel/math/vec4.h"

namespace tessel {

class GLProgramState;
class IndexBuffer;
class MeshCommand;
class Renderer;
class Texture2D;
class VertexBuffer;

// The vertex of every particle mesh and chain: world position, texture
// coordinate and colour, tightly packed.
struct PSParticleVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(PSParticleVertex) == 36, "particle vertices are 36 bytes");

// The axes of the camera visiting the scene: the first three columns of
// its node-to-world matrix, not normalised (the identity's outside a visit).
struct PSCameraAxes {
    Vec3 x{1.0f, 0.0f, 0.0f};
    Vec3 y{0.0f, 1.0f, 0.0f};
    Vec3 z{0.0f, 0.0f, 1.0f};
    Vec3 eye;
};
PSCameraAxes visitingCameraAxes();

// The GL side of a particle renderer or chain: the program state, the
// texture and, because indices are 16-bit, one vertex buffer, index buffer
// and mesh command per batch of at most 65536 vertices, so that any number
// of particles draws without an index wrapping.
class PSParticleMeshDraw {
public:
    static constexpr std::size_t kMaxVerticesPerBatch = 65536;

    PSParticleMeshDraw();
    ~PSParticleMeshDraw();
    PSParticleMeshDraw(const PSParticleMeshDraw&) = delete;
    PSParticleMeshDraw& operator=(const PSParticleMeshDraw&) = delete;

    // Takes the colour program, or the texture program when the file loads;
    // false when the program is missing (nothing draws then).
    bool init(const std::string& textureFile);

    // Stored and applied to every batch's command.
    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    void setCullFaceEnabled(bool enabled);
    bool isCullFaceEnabled() const { return _cullFace; }
    bool isDepthTest() const { return _depthTest; }
    bool isDepthWrite() const { return _depthWrite; }

    Texture2D* getTexture() const { return _texture; }
    GLProgramState* getGLProgramState() const { return _programState; }

    // Makes batches until there are `count`; batch b gets buffers for
    // verticesFor(b) vertices and indicesFor(b) indices. False when a
    // buffer cannot be made (the batches made so far stay).
    template <typename VerticesFor, typename IndicesFor>
    bool reserve(std::size_t count, VerticesFor verticesFor, IndicesFor indicesFor) {
        while (_batches.size() < count) {
            const std::size_t b = _batches.size();
            if (!addBatch(verticesFor(b), indicesFor(b))) return false;
        }
        return true;
    }
    // Drops every batch (their buffers are made again on demand).
    void releaseBatches();
    std::size_t getBatchCount() const { return _batches.size(); }
    MeshCommand* getMeshCommand(std::size_t batch) const;
    int getBatchVertexCapacity(std::size_t batch) const;
    int getBatchIndexCapacity(std::size_t batch) const;

    // Uploads the vertices and indices into batch b's buffers (cut to what
    // they hold) and queues its command; nothing when either list is empty.
    void submit(std::size_t batch, Renderer* renderer, const Mat4& transform, const BlendFunc& blend,
                const PSParticleVertex* vertices, std::size_t vertexCount, const uint16_t* indices,
                std::size_t indexCount);

private:
    struct Batch;
    bool addBatch(std::size_t vertexCount, std::size_t indexCount);
    void applySettings(MeshCommand& command) const;

    Texture2D* _texture = nullptr;  // the cache's, not retained
    GLProgramState* _programState = nullptr;
    bool _depthTest = true;
    bool _depthWrite = false;
    bool _cullFace = true;
    std::vector<std::unique_ptr<Batch>> _batches;
};

}  // namespace tessel
