#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tessel/math/mat4.h"
#include "tessel/math/size.h"
#include "tessel/renderer/render_queue.h"
#include "tessel/renderer/sprite_types.h"

namespace tessel {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;

// The director's single renderer. During the visit nodes queue render
// commands into the current render queue; `render` then sorts every queue,
// walks queue 0 in drawing order (a group command draws its own queue in
// place), copies the quads of quad commands into one world-space vertex
// array and draws runs of equal material with one glDrawElements each.
// Other commands execute between those runs. Nothing queued survives a
// render, and no storage is allocated per frame once the queues have grown.
class Renderer {
public:
    // Quads and vertices the shared array holds.
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int MAX_QUADS = VBO_SIZE / 4;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Called when the director gets its GL view: fills the index array and
    // creates the GL buffers. Until then `render` only empties the queues.
    void setupGLBuffers();

    // Appends to the render queue on top of the group stack.
    void addCommand(RenderCommand* command);
    void pushGroup(int renderQueueId);
    void popGroup();
    // Appends an empty render queue; its index.
    int createRenderQueue();

    // Draws everything queued since the last render, then empties the queues.
    void render();
    // Clears colour and depth with the clear colour GL holds.
    void clear();
    // The depth state used for 2D drawing.
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Whether a box of the size, placed by the transform, is on screen.
    bool isBoxVisible(const Mat4& transform, const Size& size) const;

    // Draw calls and indices drawn since the counters were last zeroed.
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    long getDrawnBatches() const { return _drawnBatches; }
    long getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(long number) { _drawnBatches += number; }
    void addDrawnVertices(long number) { _drawnVertices += number; }

    bool isGLViewAssigned() const { return _glViewAssigned; }
    bool isRendering() const { return _isRendering; }
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    int getRenderQueueCount() const { return static_cast<int>(_renderGroups.size()); }

private:
    // A stretch of one quad command's quads in the vertex array; a command
    // larger than the array is spread over several draws.
    struct PendingQuads {
        const QuadCommand* command;
        int quadCount;
        uint32_t materialId;
    };

    void setupVBOAndVAO();
    void setupVBO();
    void setQuadVertexPointers();

    void visitRenderQueue(int queueId);
    void processRenderCommand(RenderCommand* command);
    void processQuadCommand(const QuadCommand* command);
    void processMeshCommand(MeshCommand* command);
    // Copies quads of the command into the array, in world space.
    void appendQuads(const QuadCommand* command, int firstQuad, int quadCount);
    void drawQuadBatch();
    // Moves the batch so far into the mapped GL buffer, where the rest of
    // it is then written; without mapping the batch stays in the array.
    void mapQuadBuffer();
    void unmapQuadBuffer();
    void endMeshBatch();
    void flush();
    void clean();
    // The depth state of the 2D lists.
    void apply2DDepthState() const;

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;

    std::vector<PendingQuads> _pendingQuads;
    uint32_t _lastMaterialId = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;

    std::array<SpriteVertex, VBO_SIZE> _quadVerts{};
    std::array<GLushort, INDEX_VBO_SIZE> _quadIndices{};
    GLuint _quadVAO = 0;
    GLuint _quadBuffersVBO[2] = {0, 0};  // vertices, indices
    int _numberQuads = 0;
    SpriteVertex* _mappedQuadVerts = nullptr;  // the GL buffer while a batch is written into it
    bool _quadBufferMapTried = false;          // once per batch

    bool _glViewAssigned = false;
    long _drawnBatches = 0;
    long _drawnVertices = 0;
    bool _isRendering = false;
    int _groupDepth = 0;  // group commands being drawn inside each other
    bool _isDepthTestFor2D = false;

    GroupCommandManager* _groupCommandManager = nullptr;
};

}  // namespace tessel
