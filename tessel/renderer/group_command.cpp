/*
 * Lends render-queue ids to group commands. Each GroupCommand takes an id from the manager of the
 * director's renderer when constructed and gives it back when destroyed. At that point the queue
 * is emptied and the id is pushed for reuse.
 */
#include "tessel/renderer/group_command.h"

#include "tessel/renderer/render_environment.h"
#include "tessel/renderer/renderer.h"

namespace tessel {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

int GroupCommandManager::acquireQueueId() {
    if (_releasedIds.empty()) return _renderer ? _renderer->createRenderQueue() : 0;
    const int id = _releasedIds.back();
    _releasedIds.pop_back();
    return id;
}

void GroupCommandManager::releaseQueueId(int id) {
    // The root queue is never handed out: a group drawing it would draw itself.
    if (id <= 0) return;
    if (_renderer) _renderer->emptyRenderQueue(id);
    _releasedIds.push_back(id);
}

GroupCommand::GroupCommand() {
    _type = Type::GROUP_COMMAND;
    _manager = RenderEnvironment::directorRenderer()->getGroupCommandManager();
    _manager->retain();
    _renderQueueId = _manager->acquireQueueId();
}

GroupCommand::~GroupCommand() {
    _manager->releaseQueueId(_renderQueueId);
    _manager->release();
}

}  // namespace tessel
