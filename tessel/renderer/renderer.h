#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tessel/math/mat4.h"
#include "tessel/math/size.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/render_queue.h"
#include "tessel/renderer/sprite_types.h"

namespace tessel {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;

// The director's single renderer. During the visit nodes queue render
// commands into the current render queue; `render` then walks queue 0 in
// drawing order, sorting each queue as it reaches it (a group command draws
// its own queue in place), copies the quads of quad commands into one
// world-space vertex array and draws runs of equal material with one
// glDrawElements each.
// Other commands execute between those runs. Nothing queued survives a
// render but what was asked for the next one (addCommandToNextRender), and
// no storage is allocated per frame once the queues have grown.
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

    // Appends to the render queue on top of the group stack. Inline: every
    // drawing node calls it once a frame.
    void addCommand(RenderCommand* command) {
        _renderGroups[static_cast<size_t>(_commandGroupStack.back())].pushBack(command);
    }
    // Joins queue 0 of the next render to start, whatever group is open: a
    // render under way has fixed its lists, so a command asked for during
    // one waits for the next. The command's owner keeps it alive until then.
    void addCommandToNextRender(RenderCommand* command);
    void pushGroup(int renderQueueId);
    void popGroup();
    // Appends an empty render queue; its index.
    int createRenderQueue();

    // Draws everything queued since the last render, then empties the queues.
    void render();
    // Draws one group's render queue at once, then empties it and the
    // queues of the groups inside it; no other queue is sorted or touched.
    // For an off-screen pass made outside the frame's draw: its nodes may be
    // let go before the frame's render, so it is drawn while they are
    // certain to exist. During a render it draws from a command's function
    // (a save's callback, a custom command), where everything before that
    // command is drawn and nothing is half done, and the render goes on as
    // before; anywhere else in a render the queue is emptied undrawn, with
    // a log line. Commands asked for the next render while it draws join the
    // coming render. Nothing happens for queue 0 or an unknown id, and the
    // queue must not be one the render is walking.
    void renderQueueNow(int renderQueueId);
    // Clears colour and depth with the clear values GL holds; the depth
    // buffer is cleared when the frame's drawing first may use it.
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

    // Runs of quads whose vertex colours are all opaque white are drawn with
    // their program's colourless twin when that gives the same pixels (see
    // QuadCommand::getUntintedProgram and the batch command). A test and
    // diagnostic switch: off, every run uses its own program. On by default.
    static void setUntintedShortcutEnabled(bool enabled) { s_untintedShortcut = enabled; }
    static bool isUntintedShortcutEnabled() { return s_untintedShortcut; }

    bool isGLViewAssigned() const { return _glViewAssigned; }
    bool isRendering() const { return _isRendering; }
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    int getRenderQueueCount() const { return static_cast<int>(_renderGroups.size()); }
    // Whether the render queue holds no command (true for an unknown id).
    bool isRenderQueueEmpty(int renderQueueId) const;
    // Empties one render queue (not those of the groups inside it): its
    // group command's id is given back. A render walking it stops there.
    void emptyRenderQueue(int renderQueueId);
    // Takes a command whose owner goes away before the render out of every
    // queue: its place draws nothing. For the rare owner that cannot wait
    // for the render (a pass left open by a render texture let go), so it
    // looks through every queue; a render walking a queue keeps its place.
    void dropCommand(const RenderCommand* command);

private:
    // A stretch of one quad command's quads in the vertex array; a command
    // larger than the array is spread over several draws.
    struct PendingQuads {
        const QuadCommand* command;
        int quadCount;
        uint32_t materialId;
        // The AND of the stretch's vertex colour words: all ones when every
        // quad of it is opaque white.
        uint32_t colorWords;
    };

    void setupVBOAndVAO();
    void setupVBO();
    void setQuadVertexPointers();

    void visitRenderQueue(int queueId);
    void processRenderCommand(RenderCommand* command);
    // `index` is the command's place in the list being drawn.
    void processQuadCommand(const QuadCommand* command, size_t index);
    // Appends a command of one quad to the open batch when nothing else has
    // to happen first; false when processQuadCommand must handle it.
    bool appendSingleQuad(const QuadCommand* command);
    void processMeshCommand(MeshCommand* command);
    // Transforms quads of the command into the batch, in world space.
    void appendQuads(const QuadCommand* command, size_t index, int firstQuad, int quadCount);
    // Opens a batch: the quads go straight into the mapped GL buffer, or into
    // the renderer's own array when the buffer cannot be mapped.
    void beginQuadBatch(size_t index, int firstQuad);
    void drawQuadBatch();
    // The GL buffer at its full size (a batch drawn without vertex array
    // objects leaves it at the batch's size).
    void ensureQuadBufferCapacity();
    // False when GL lost the mapped buffer's contents.
    bool unmapQuadBuffer();
    // Transforms the open batch's quads again, into the renderer's array, from
    // the commands that made them.
    void rebuildQuadBatch();
    void endMeshBatch();
    void flush();
    void clean();
    // Ends the open batch and forgets the last material: nothing drawn is
    // carried into the next render.
    void resetBatchState();
    // Empties the queue and, through its group commands, those of the
    // groups inside it.
    void clearQueueWithGroups(int queueId, int depth);
    // The depth state of the 2D lists.
    void apply2DDepthState() const;
    // Clears the depth buffer if clear() left that for later.
    void clearPendingDepth();

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    // Asked for during the render under way, for the next one.
    std::vector<RenderCommand*> _nextRenderCommands;

    std::vector<PendingQuads> _pendingQuads;
    uint32_t _lastMaterialId = 0;
    // Whether that material was applied with the colourless twin program.
    bool _lastMaterialUntinted = false;
    MeshCommand* _lastBatchedMeshCommand = nullptr;

    std::array<SpriteVertex, VBO_SIZE> _quadVerts{};
    std::array<GLushort, INDEX_VBO_SIZE> _quadIndices{};
    GLuint _quadVAO = 0;
    GLuint _quadBuffersVBO[2] = {0, 0};  // vertices, indices
    GLsizeiptr _quadBufferBytes = 0;     // the vertex buffer's size in GL
    int _numberQuads = 0;
    // Where the open batch's quads go (null while no batch is open): the
    // mapped GL buffer or the renderer's array.
    SpriteVertex* _batchVerts = nullptr;
    bool _batchMapped = false;
    // MAX_QUADS while a batch is open, else 0: the open batch has room while
    // _numberQuads is below it.
    int _batchQuadLimit = 0;
    // Where the open batch started: the list being drawn, the command's index
    // in it and its first quad in the batch.
    int _listQueueId = 0;
    int _listGroup = 0;
    size_t _batchFirstCommand = 0;
    int _batchFirstQuad = 0;

    bool _glViewAssigned = false;
    long _drawnBatches = 0;
    long _drawnVertices = 0;
    bool _isRendering = false;
    // A custom command's function runs: the render may draw another queue.
    bool _runningCommandFunction = false;
    int _groupDepth = 0;  // group commands being drawn inside each other
    bool _isDepthTestFor2D = false;
    bool _depthClearPending = false;

    GroupCommandManager* _groupCommandManager = nullptr;
    // What a dropped command's place runs: nothing.
    CustomCommand _droppedCommand;

    static inline bool s_untintedShortcut = true;
};

}  // namespace tessel
