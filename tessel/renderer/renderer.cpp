#include "tessel/renderer/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tessel/renderer/batch_command.h"
#include "tessel/renderer/box_culling.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/core/configuration.h"
#include "tessel/core/log.h"
#include "tessel/renderer/gl_extensions.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/group_command.h"
#include "tessel/renderer/mesh_command.h"
#include "tessel/renderer/quad_command.h"
#include "tessel/renderer/quad_tint.h"
#include "tessel/renderer/render_environment.h"
#include "tessel/renderer/sprite_vertex_transform.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {

namespace {

constexpr GLsizei kVertexStride = sizeof(SpriteVertex);

// Room for the commands of a busy frame, so that steady frames do not grow
// the lists.
constexpr size_t kInitialPendingQuads = 1024;
constexpr size_t kInitialRenderQueues = 16;

// Commands are prefetched this far ahead of the one being drawn, and the
// quads and model-view of quad commands half as far.
constexpr size_t kPrefetchCommandsAhead = 16;
constexpr size_t kPrefetchQuadsAhead = 8;
// What drawing reads of a command: a quad command's members before the copy
// of the model-view that ends it (only a hint: the copy is seldom used).
constexpr size_t kCommandFrameBytes = 64;

void prefetchLines(const void* start, size_t bytes) {
    const char* p = static_cast<const char*>(start);
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset);
    __builtin_prefetch(p + bytes - 1);
}

}  // namespace

Renderer::Renderer() {
    _groupCommandManager = new GroupCommandManager(this);
    _commandGroupStack.reserve(kInitialRenderQueues);
    _commandGroupStack.push_back(0);
    _renderGroups.reserve(kInitialRenderQueues);
    _renderGroups.emplace_back();
    _pendingQuads.reserve(kInitialPendingQuads);
}

Renderer::~Renderer() {
    _renderGroups.clear();
    _groupCommandManager->forgetRenderer();
    _groupCommandManager->release();
    if (!_glViewAssigned) return;
    glDeleteBuffers(2, _quadBuffersVBO);
    if (_quadVAO != 0) {
        glDeleteVertexArraysOES(1, &_quadVAO);
        GLStateCache::bindVAO(0);
    }
}

void Renderer::setupGLBuffers() {
    for (int i = 0; i < MAX_QUADS; ++i) {
        const GLushort first = static_cast<GLushort>(i * 4);
        GLushort* quad = &_quadIndices[static_cast<size_t>(i) * 6];
        quad[0] = first;
        quad[1] = first + 1;
        quad[2] = first + 2;
        quad[3] = first + 3;
        quad[4] = first + 2;
        quad[5] = first + 1;
    }
    if (Configuration::getInstance()->supportsShareableVAO()) {
        setupVBOAndVAO();
    } else {
        setupVBO();
    }
    _glViewAssigned = true;
}

void Renderer::setQuadVertexPointers() {
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, position)));
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, color)));
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, texCoord)));
}

void Renderer::setupVBOAndVAO() {
    glGenVertexArraysOES(1, &_quadVAO);
    GLStateCache::bindVAO(_quadVAO);
    glGenBuffers(2, _quadBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _quadBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quadVerts), _quadVerts.data(), GL_DYNAMIC_DRAW);
    _quadBufferBytes = sizeof(_quadVerts);
    glEnableVertexAttribArray(VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
    setQuadVertexPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_quadIndices), _quadIndices.data(), GL_STATIC_DRAW);
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO() {
    glGenBuffers(2, _quadBuffersVBO);
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _quadBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quadVerts), _quadVerts.data(), GL_DYNAMIC_DRAW);
    _quadBufferBytes = sizeof(_quadVerts);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_quadIndices), _quadIndices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::pushGroup(int renderQueueId) {
    // An id that names no queue would make every later command unreachable.
    if (renderQueueId < 0 || renderQueueId >= static_cast<int>(_renderGroups.size())) return;
    _commandGroupStack.push_back(renderQueueId);
}

void Renderer::popGroup() {
    // The root queue stays: commands always have somewhere to go.
    if (_commandGroupStack.size() > 1) _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render() {
    _isRendering = true;
    if (_glViewAssigned) visitRenderQueue(0);
    clean();
    _isRendering = false;
}

void Renderer::addCommandToNextRender(RenderCommand* command) {
    if (_isRendering) {
        _nextRenderCommands.push_back(command);
    } else {
        _renderGroups[0].pushBack(command);
    }
}

void Renderer::renderQueueNow(int renderQueueId) {
    if (renderQueueId <= 0 || renderQueueId >= static_cast<int>(_renderGroups.size())) return;
    const bool inARender = _isRendering;
    if (inARender && !_runningCommandFunction) {
        log("Renderer: a queue asked to be drawn in the middle of a draw is dropped");
        clearQueueWithGroups(renderQueueId, 0);
        return;
    }
    _isRendering = true;
    // The queue is drawn by itself, as a group command drawn at this place
    // would be, without the command function's mark.
    _runningCommandFunction = false;
    // Only the queues drawn now are sorted (as they are visited): the
    // frame's own queues wait for its render.
    if (_glViewAssigned) visitRenderQueue(renderQueueId);
    resetBatchState();
    clearQueueWithGroups(renderQueueId, 0);
    _runningCommandFunction = inARender;
    if (inARender) return;  // the render under way hands on what it was asked
    // Asked for while this queue drew: the coming render is the next one.
    for (RenderCommand* command : _nextRenderCommands) _renderGroups[0].pushBack(command);
    _nextRenderCommands.clear();
    _isRendering = false;
}

bool Renderer::isRenderQueueEmpty(int renderQueueId) const {
    if (renderQueueId < 0 || renderQueueId >= static_cast<int>(_renderGroups.size())) return true;
    return _renderGroups[static_cast<size_t>(renderQueueId)].size() == 0;
}

void Renderer::emptyRenderQueue(int renderQueueId) {
    if (renderQueueId < 0 || renderQueueId >= static_cast<int>(_renderGroups.size())) return;
    _renderGroups[static_cast<size_t>(renderQueueId)].clear();
}

void Renderer::dropCommand(const RenderCommand* command) {
    for (RenderQueue& queue : _renderGroups) queue.replaceCommand(command, &_droppedCommand);
    for (RenderCommand*& next : _nextRenderCommands) {
        if (next == command) next = &_droppedCommand;
    }
}

void Renderer::clearQueueWithGroups(int queueId, int depth) {
    RenderQueue& queue = _renderGroups[static_cast<size_t>(queueId)];
    // A group nested deeper than there are queues holds itself somewhere:
    // the walk stops as the draw does.
    if (depth < static_cast<int>(_renderGroups.size())) {
        for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group) {
            const auto list = static_cast<RenderQueue::QueueGroup>(group);
            for (size_t i = 0; i < queue.getSubQueueSize(list); ++i) {
                RenderCommand* command = queue.getSubQueueCommand(list, i);
                if (command->getType() != RenderCommand::Type::GROUP_COMMAND) continue;
                const int id = static_cast<GroupCommand*>(command)->getRenderQueueId();
                if (id > 0 && id < static_cast<int>(_renderGroups.size()) && id != queueId) {
                    clearQueueWithGroups(id, depth + 1);
                }
            }
        }
    }
    queue.clear();
}

void Renderer::resetBatchState() {
    if (_batchMapped) unmapQuadBuffer();
    _batchVerts = nullptr;
    _batchMapped = false;
    _batchQuadLimit = 0;
    _pendingQuads.clear();
    _numberQuads = 0;
    _lastMaterialId = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clean() {
    resetBatchState();
    for (RenderQueue& queue : _renderGroups) queue.clear();
    for (RenderCommand* command : _nextRenderCommands) _renderGroups[0].pushBack(command);
    _nextRenderCommands.clear();
}

void Renderer::clear() {
    // The colour is cleared now, the depth buffer only before something may
    // use it (clearPendingDepth): a 2D frame drawn without depth testing
    // never does, and clearing it costs the driver a pass over the buffer.
    // Until then only quads and batches are drawn, with the depth test off,
    // which neither read nor write depth, nor change the state a clear uses.
    glClear(GL_COLOR_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    _depthClearPending = true;
}

void Renderer::clearPendingDepth() {
    if (!_depthClearPending) return;
    _depthClearPending = false;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthWrite);
}

void Renderer::setDepthTest(bool enable) {
    // The pending clear uses the clear depth in force when it was asked for.
    clearPendingDepth();
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    _isDepthTestFor2D = enable;
}

void Renderer::apply2DDepthState() const {
    if (_isDepthTestFor2D) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
}

inline bool Renderer::appendSingleQuad(const QuadCommand* command) {
    // Most commands are one sprite's quad joining the open batch: this is
    // what processQuadCommand does for them, without its general steps.
    // An open batch has a pending stretch and no open mesh batch: it was
    // opened by a quad command, after the mesh batch was ended.
    if (_numberQuads >= _batchQuadLimit || command->getQuadCount() != 1 || command->isSkipBatching() ||
        !command->getQuads()) {
        return false;
    }
    const uint32_t materialId = command->getMaterialId();
    const SpriteQuad& quad = *command->getQuads();
    const uint32_t colorWords = quadColorWords(quad);
    PendingQuads& last = _pendingQuads.back();
    if (materialId != 0 && last.materialId == materialId) {
        ++last.quadCount;
        last.colorWords &= colorWords;
    } else {
        _pendingQuads.push_back(PendingQuads{command, 1, materialId, colorWords});
    }
    transformSpriteQuad(command->getModelView(), quad,
                        _batchVerts + static_cast<size_t>(_numberQuads) * kVerticesPerQuad);
    ++_numberQuads;
    return true;
}

void Renderer::visitRenderQueue(int queueId) {
    // By index: a command that makes a group command while it runs may add a
    // render queue, moving the list of queues.
    auto queue = [this, queueId]() -> RenderQueue& { return _renderGroups[static_cast<size_t>(queueId)]; };
    auto processList = [&](RenderQueue::QueueGroup group) {
        _listGroup = group;
        size_t count = queue().getSubQueueSize(group);
        for (size_t i = 0; i < count; ++i) {
            // Commands live in the nodes that issued them, all over memory:
            // fetching them ahead keeps a long list from waiting on each.
            if (i + kPrefetchCommandsAhead < count) {
                prefetchLines(queue().getSubQueueCommand(group, i + kPrefetchCommandsAhead), kCommandFrameBytes);
            }
            if (i + kPrefetchQuadsAhead < count) {
                const RenderCommand* ahead = queue().getSubQueueCommand(group, i + kPrefetchQuadsAhead);
                if (ahead->getType() == RenderCommand::Type::QUAD_COMMAND) {
                    const auto* quads = static_cast<const QuadCommand*>(ahead);
                    if (quads->getQuadCount() == 1) prefetchLines(quads->getQuads(), sizeof(SpriteQuad));
                    prefetchLines(&quads->getModelView(), sizeof(Mat4));
                }
            }
            RenderCommand* command = queue().getSubQueueCommand(group, i);
            if (command->getType() == RenderCommand::Type::QUAD_COMMAND) {
                const auto* quads = static_cast<const QuadCommand*>(command);
                if (!appendSingleQuad(quads)) processQuadCommand(quads, i);
            } else {
                processRenderCommand(command);
                // A group drawn by the command had lists of its own.
                _listQueueId = queueId;
                _listGroup = group;
                // A command's function may have let this queue's owner go,
                // which empties it: what was in it is not drawn.
                count = std::min(count, queue().getSubQueueSize(group));
            }
        }
        flush();
    };
    _listQueueId = queueId;
    // An empty queue changes no GL state: there is nothing to save and give
    // back (the director renders once more after the scene, mostly for
    // nothing, and the GL queries cost every frame).
    if (queue().size() == 0) return;
    // Sorted as it is reached, so that a render sorts only what it draws.
    // The order is total (global order, then arrival): a queue sorted again
    // comes out the same.
    queue().sort();
    queue().saveGLState();
    // Whether this visit has turned the depth test off: until then the lists
    // draw with a depth state they did not set.
    bool depthTestOff = false;
    if (queue().getSubQueueSize(RenderQueue::GLOBALZ_NEG) > 0) {
        if (_isDepthTestFor2D) clearPendingDepth();
        apply2DDepthState();
        depthTestOff = !_isDepthTestFor2D;
        processList(RenderQueue::GLOBALZ_NEG);
    }
    if (queue().getSubQueueSize(RenderQueue::OPAQUE_3D) > 0) {
        clearPendingDepth();
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        processList(RenderQueue::OPAQUE_3D);
    }
    if (queue().getSubQueueSize(RenderQueue::TRANSPARENT_3D) > 0) {
        clearPendingDepth();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        processList(RenderQueue::TRANSPARENT_3D);
    }
    if (queue().getSubQueueSize(RenderQueue::GLOBALZ_ZERO) > 0) {
        if (_isDepthTestFor2D) clearPendingDepth();
        apply2DDepthState();
        depthTestOff = !_isDepthTestFor2D;
        processList(RenderQueue::GLOBALZ_ZERO);
    }
    if (queue().getSubQueueSize(RenderQueue::GLOBALZ_POS) > 0) {
        // Drawn with the depth state the previous list left. (A depth clear
        // still pending means only quads and batches have run since.)
        if (!depthTestOff) clearPendingDepth();
        processList(RenderQueue::GLOBALZ_POS);
    }
    queue().restoreGLState();
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND:
            // Drawn by the list's loop.
            break;
        case RenderCommand::Type::CUSTOM_COMMAND:
            flush();
            // It may do anything with GL, depth included.
            clearPendingDepth();
            {
                const bool outer = _runningCommandFunction;
                _runningCommandFunction = true;
                static_cast<CustomCommand*>(command)->execute();
                _runningCommandFunction = outer;
            }
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            // Draws quads with the depth state in force, like quad commands.
            flush();
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            clearPendingDepth();
            const int id = static_cast<GroupCommand*>(command)->getRenderQueueId();
            // Queue 0 holds the group itself; an unknown id has nothing to draw.
            // A group nested deeper than there are queues draws a queue that
            // holds itself: it is cut off rather than recursing for ever.
            if (id > 0 && id < static_cast<int>(_renderGroups.size()) &&
                _groupDepth < static_cast<int>(_renderGroups.size())) {
                ++_groupDepth;
                visitRenderQueue(id);
                --_groupDepth;
            }
            break;
        }
        case RenderCommand::Type::MESH_COMMAND:
            clearPendingDepth();
            processMeshCommand(static_cast<MeshCommand*>(command));
            break;
        default:
            break;
    }
}

void Renderer::processQuadCommand(const QuadCommand* command, size_t index) {
    endMeshBatch();
    const std::ptrdiff_t total = command->getQuadCount();
    if (total <= 0 || !command->getQuads()) {
        // Nothing to copy; a command that skips batching still ends the run.
        if (command->isSkipBatching()) drawQuadBatch();
        return;
    }
    if (command->isSkipBatching() || _numberQuads + total > MAX_QUADS) drawQuadBatch();
    // A command larger than the array goes out in array-sized parts; each
    // part after the first starts a fresh array.
    std::ptrdiff_t done = 0;
    while (done < total) {
        const int room = MAX_QUADS - _numberQuads;
        const int part = static_cast<int>(std::min<std::ptrdiff_t>(room, total - done));
        appendQuads(command, index, static_cast<int>(done), part);
        done += part;
        if (done < total) drawQuadBatch();
    }
    if (command->isSkipBatching()) drawQuadBatch();
}

void Renderer::appendQuads(const QuadCommand* command, size_t index, int firstQuad, int quadCount) {
    // A command of the material of the stretch before it extends that
    // stretch: drawQuadBatch would draw them in one call anyway.
    const uint32_t materialId = command->getMaterialId();
    const SpriteQuad* source = command->getQuads() + firstQuad;
    const uint32_t colorWords =
        quadCount == 1 ? quadColorWords(*source)
                       : verticesColorWords(&source->tl, static_cast<size_t>(quadCount) * kVerticesPerQuad);
    if (materialId != 0 && !_pendingQuads.empty() && _pendingQuads.back().materialId == materialId) {
        _pendingQuads.back().quadCount += quadCount;
        _pendingQuads.back().colorWords &= colorWords;
    } else {
        _pendingQuads.push_back(PendingQuads{command, quadCount, materialId, colorWords});
    }
    if (!_batchVerts) beginQuadBatch(index, firstQuad);
    SpriteVertex* target = _batchVerts + static_cast<size_t>(_numberQuads) * kVerticesPerQuad;
    if (quadCount == 1) {
        transformSpriteQuad(command->getModelView(), *source, target);
    } else {
        transformSpriteVertices(command->getModelView(), &source->tl, target,
                                static_cast<size_t>(quadCount) * kVerticesPerQuad);
    }
    _numberQuads += quadCount;
}

void Renderer::beginQuadBatch(size_t index, int firstQuad) {
    _batchFirstCommand = index;
    _batchFirstQuad = firstQuad;
    _batchVerts = _quadVerts.data();
    _batchMapped = false;
    _batchQuadLimit = MAX_QUADS;
    if (_quadVAO == 0 || !Configuration::getInstance()->supportsShareableVAO()) return;
    // The buffer keeps its storage: writing into it in place costs no
    // allocation, and the driver orders the writes after earlier draws that
    // read it (new storage for every batch made the driver allocate and clear
    // the whole buffer each time).
    glBindBuffer(GL_ARRAY_BUFFER, _quadBuffersVBO[0]);
    ensureQuadBufferCapacity();
    void* mapped = glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!mapped) return;
    _batchVerts = static_cast<SpriteVertex*>(mapped);
    _batchMapped = true;
}

void Renderer::ensureQuadBufferCapacity() {
    if (_quadBufferBytes == static_cast<GLsizeiptr>(sizeof(_quadVerts))) return;
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quadVerts), nullptr, GL_DYNAMIC_DRAW);
    _quadBufferBytes = sizeof(_quadVerts);
}

bool Renderer::unmapQuadBuffer() {
    glBindBuffer(GL_ARRAY_BUFFER, _quadBuffersVBO[0]);
    const bool kept = glUnmapBufferOES(GL_ARRAY_BUFFER) == GL_TRUE;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _batchMapped = false;
    return kept;
}

void Renderer::rebuildQuadBatch() {
    // The batch is a run of one list: anything but a quad command drew the
    // batch before it, so its quads are the next _numberQuads quads of the
    // list's quad commands from where it started.
    const RenderQueue& queue = _renderGroups[static_cast<size_t>(_listQueueId)];
    const auto group = static_cast<RenderQueue::QueueGroup>(_listGroup);
    const size_t count = queue.getSubQueueSize(group);
    int written = 0;
    int firstQuad = _batchFirstQuad;
    for (size_t i = _batchFirstCommand; i < count && written < _numberQuads; ++i, firstQuad = 0) {
        const RenderCommand* command = queue.getSubQueueCommand(group, i);
        if (command->getType() != RenderCommand::Type::QUAD_COMMAND) continue;
        const auto* quads = static_cast<const QuadCommand*>(command);
        if (quads->getQuadCount() <= firstQuad || !quads->getQuads()) continue;
        const int part = static_cast<int>(
            std::min<std::ptrdiff_t>(_numberQuads - written, quads->getQuadCount() - firstQuad));
        transformSpriteVertices(quads->getModelView(), &quads->getQuads()[firstQuad].tl,
                                &_quadVerts[static_cast<size_t>(written) * kVerticesPerQuad],
                                static_cast<size_t>(part) * kVerticesPerQuad);
        written += part;
    }
}

void Renderer::drawQuadBatch() {
    const bool mapped = _batchMapped;
    const bool lost = mapped && !unmapQuadBuffer();
    _batchVerts = nullptr;
    _batchQuadLimit = 0;
    if (_numberQuads == 0 || _pendingQuads.empty()) {
        _pendingQuads.clear();
        _numberQuads = 0;
        return;
    }
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(SpriteQuad)) * _numberQuads;
    const bool useVAO = _quadVAO != 0 && Configuration::getInstance()->supportsShareableVAO();
    if (lost) {
        // GL lost what was written into the mapped buffer (it may, on a mode
        // change): the quads are made again and uploaded.
        rebuildQuadBatch();
    }
    if (useVAO) {
        GLStateCache::bindVAO(_quadVAO);
        if (!mapped || lost) {
            glBindBuffer(GL_ARRAY_BUFFER, _quadBuffersVBO[0]);
            ensureQuadBufferCapacity();
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, _quadVerts.data());
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _quadBuffersVBO[0]);
        if (!mapped || lost) {
            glBufferData(GL_ARRAY_BUFFER, bytes, _quadVerts.data(), GL_DYNAMIC_DRAW);
            _quadBufferBytes = bytes;
        }
        GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setQuadVertexPointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadBuffersVBO[1]);

    int indexCount = 0;
    int startIndex = 0;
    auto drawRun = [&]() {
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * sizeof(GLushort)));
        _drawnBatches += 1;
        _drawnVertices += indexCount;
        startIndex += indexCount;
        indexCount = 0;
    };
    const bool shortcut = s_untintedShortcut;
    for (const PendingQuads& pending : _pendingQuads) {
        const uint32_t materialId = pending.materialId;
        // An opaque white stretch is drawn with the colourless twin of its
        // program where that is the same draw. Neighbouring stretches never
        // share a non-zero material within a batch (they would be one), so
        // the choice below splits no draw; across batches a skipped
        // material must also have been applied with the same program.
        GLProgram* untinted =
            shortcut && pending.colorWords == kUntintedColorWord ? pending.command->getUntintedProgram() : nullptr;
        const bool isUntinted = untinted != nullptr;
        if (materialId == 0 || materialId != _lastMaterialId || isUntinted != _lastMaterialUntinted) {
            if (indexCount > 0) drawRun();
            if (untinted) {
                pending.command->applyUntintedMaterial(untinted);
            } else {
                pending.command->applyMaterial();
                // A program state that enables attribute arrays itself leaves
                // the default vertex array state bound; the quads need theirs.
                if (useVAO) GLStateCache::bindVAO(_quadVAO);
            }
            _lastMaterialId = materialId;
            _lastMaterialUntinted = isUntinted;
        }
        indexCount += pending.quadCount * kIndicesPerQuad;
    }
    if (indexCount > 0) drawRun();

    if (useVAO) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    _pendingQuads.clear();
    _numberQuads = 0;
}

void Renderer::processMeshCommand(MeshCommand* command) {
    // Pending quads go first; an open mesh batch may continue.
    if (!_pendingQuads.empty()) {
        drawQuadBatch();
        _lastMaterialId = 0;
    }
    if (command->isSkipBatching()) {
        endMeshBatch();
        command->execute();
        return;
    }
    if (_lastBatchedMeshCommand &&
        _lastBatchedMeshCommand->getMaterialId() == command->getMaterialId()) {
        command->drawInBatch();
        return;
    }
    endMeshBatch();
    command->beginBatch();
    command->drawInBatch();
    _lastBatchedMeshCommand = command;
}

void Renderer::endMeshBatch() {
    if (!_lastBatchedMeshCommand) return;
    _lastBatchedMeshCommand->endBatch();
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::flush() {
    if (!_pendingQuads.empty()) {
        drawQuadBatch();
        _lastMaterialId = 0;
    }
    endMeshBatch();
}

bool Renderer::isBoxVisible(const Mat4& transform, const Size& size) const {
    if (RenderEnvironment::isVisitingNonDefaultCamera()) return true;
    return isBoxInWindow(transform, size, RenderEnvironment::winSize());
}

}  // namespace tessel
