#pragma once

#include <vector>

#include "tessel/core/ref.h"
#include "tessel/renderer/render_command.h"

namespace tessel {

class Renderer;

// Hands out the render-queue ids that group commands draw. Render queues are
// never destroyed; ids given back are reused, the last one given back first.
// A queue given back is emptied: whatever its last owner left in it (the
// commands of an owner going away) is never drawn by the next one.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);

    // An id given back earlier, or a new render queue of the renderer. 0 (the
    // root queue) once the renderer is gone.
    int acquireQueueId();
    void releaseQueueId(int id);

    // The renderer is being destroyed: stop asking it for queues.
    void forgetRenderer() { _renderer = nullptr; }
    // The renderer whose queues the ids name; null once it is gone.
    Renderer* getRenderer() const { return _renderer; }

private:
    Renderer* _renderer = nullptr;
    std::vector<int> _releasedIds;
};

// Draws a render queue of its own at its place in the outer order. A node
// that wants its children drawn as one unit adds the group command, then
// pushes the group's queue id on the renderer, visits its children and pops.
class GroupCommand : public RenderCommand {
public:
    // Takes a render-queue id from the director's renderer.
    GroupCommand();
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores the global order; the id stays the same (given back and taken
    // again it would come back at once, the stack being last in, first out),
    // and so does what was queued into it since the last render.
    void init(float globalOrder) { _globalOrder = globalOrder; }

    int getRenderQueueId() const { return _renderQueueId; }
    // The renderer its queue belongs to; null once that renderer is gone.
    Renderer* getRenderer() const { return _manager->getRenderer(); }

private:
    // The manager the id came from, retained so that the id goes back to the
    // same renderer even if the director's renderer was replaced since.
    GroupCommandManager* _manager = nullptr;
    int _renderQueueId = 0;
};

}  // namespace tessel
