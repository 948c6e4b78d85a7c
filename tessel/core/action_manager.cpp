#include "tessel/core/action_manager.h"

#include <new>
#include <vector>

#include <uthash.h>

#include "tessel/core/action.h"
#include "tessel/core/log.h"
#include "tessel/core/ref_array.h"
#include "tessel/core/scene_graph_access.h"

namespace tessel {

// One record per target that has, or recently had, actions.
struct ActionTargetEntry {
    RefArray* actions = nullptr;
    Node* target = nullptr;  // retained while the entry exists
    std::int64_t actionIndex = 0;
    Action* currentAction = nullptr;
    // The current action left the array during its own step; the manager
    // holds an extra reference to it until the step returns.
    bool currentActionSalvaged = false;
    bool paused = false;
    UT_hash_handle hh;
};

namespace {
constexpr std::int64_t kInitialActionCapacity = 4;

// Targets are nodes, which the core only knows as incomplete types; the
// scene graph (installed by the first node ever constructed) converts them.
Ref* asRef(Node* node) { return SceneGraphAccess::get()->nodeAsRef(node); }
}  // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    // Outside a pass every removal deletes the entry, so the head advances.
    // Taking the head afresh (rather than a successor read beforehand) stays
    // safe when releasing one target's actions destroys another entry.
    while (_targets) removeAllActionsFromTarget(_targets->target);
}

ActionTargetEntry* ActionManager::findEntry(const Node* target) const {
    ActionTargetEntry* entry = nullptr;
    HASH_FIND_PTR(_targets, &target, entry);
    return entry;
}

void ActionManager::ensureActionCapacity(ActionTargetEntry* entry) {
    if (!entry->actions) {
        entry->actions = refArrayNew(kInitialActionCapacity);
    } else if (entry->actions->count == entry->actions->capacity) {
        refArrayDoubleCapacity(entry->actions);
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;

    ActionTargetEntry* entry = findEntry(target);
    // An action is managed once: adding it again would step it twice a frame.
    if (entry && entry->actions && refArrayContains(entry->actions, action)) return;
    if (!entry) {
        // A target with an entry is held by it; one without whose count is
        // 0 is being destroyed (a callback of its destructor got here), and
        // an entry made now would outlive it.
        if (const Ref* node = asRef(target); node->getReferenceCount() == 0) {
            log("ActionManager: node %u is being destroyed; action refused", node->getObjectId());
            return;
        }
        entry = new (std::nothrow) ActionTargetEntry();
        if (!entry) {
            log("ActionManager: no memory for the actions of a target");
            return;
        }
        entry->paused = paused;
        entry->target = target;
        asRef(target)->retain();
        HASH_ADD_PTR(_targets, target, entry);
    }

    ensureActionCapacity(entry);
    if (!entry->actions) {
        log("ActionManager: no memory for the actions of a target");
        if (_currentTarget != entry) deleteTargetEntry(entry);
        return;
    }
    refArrayAppend(entry->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) return;

    if (entry->currentAction && !entry->currentActionSalvaged &&
        refArrayContains(entry->actions, entry->currentAction)) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    if (entry->actions) refArrayRemoveAll(entry->actions);
    if (_currentTarget == entry) {
        _currentTargetSalvaged = true;
    } else {
        deleteTargetEntry(entry);
    }
}

void ActionManager::removeAllActions() {
    // Targets are held while their actions go: releasing one target's
    // actions may destroy other nodes and delete their entries.
    std::vector<Node*> targets;
    for (ActionTargetEntry* entry = _targets; entry;
         entry = static_cast<ActionTargetEntry*>(entry->hh.next)) {
        asRef(entry->target)->retain();
        targets.push_back(entry->target);
    }
    for (Node* target : targets) removeAllActionsFromTarget(target);
    for (Node* target : targets) asRef(target)->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    ActionTargetEntry* entry = findEntry(action->getOriginalTarget());
    if (!entry || !entry->actions) return;
    std::int64_t index = refArrayIndexOf(entry->actions, action);
    if (index >= 0) removeActionAt(index, entry);
}

void ActionManager::removeActionAt(std::int64_t index, ActionTargetEntry* entry) {
    Ref* action = entry->actions->items[index];
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    refArrayRemoveAt(entry->actions, index, true);
    // Keep the step loop on the action that followed the removed one.
    if (entry->actionIndex >= index) --entry->actionIndex;

    if (entry->actions->count == 0) {
        if (_currentTarget == entry) {
            _currentTargetSalvaged = true;
        } else {
            deleteTargetEntry(entry);
        }
    }
}

void ActionManager::deleteTargetEntry(ActionTargetEntry* entry) {
    refArrayFree(entry->actions);
    HASH_DEL(_targets, entry);
    Node* target = entry->target;
    delete entry;
    // Last: releasing the target may destroy it, and its destructor calls
    // back into this manager.
    asRef(target)->release();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    ActionTargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) return nullptr;
    for (std::int64_t i = 0; i < entry->actions->count; ++i) {
        auto* action = static_cast<Action*>(entry->actions->items[i]);
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

void ActionManager::pauseTarget(Node* target) {
    if (ActionTargetEntry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (ActionTargetEntry* entry = findEntry(target)) entry->paused = false;
}

void ActionManager::update(float dt) {
    ActionTargetEntry* entry = _targets;
    _currentTarget = entry;
    _currentTargetSalvaged = false;
    while (entry) {
        if (entry->paused || !entry->actions || entry->actions->count == 0) {
            entry = leaveCurrentTarget(entry);
            continue;
        }

        // The count is read afresh: steps may add or remove actions.
        for (entry->actionIndex = 0; entry->actionIndex < entry->actions->count;
             ++entry->actionIndex) {
            auto* action = static_cast<Action*>(entry->actions->items[entry->actionIndex]);
            entry->currentAction = action;
            if (!action) continue;

            entry->currentActionSalvaged = false;
            action->step(dt);

            if (entry->currentActionSalvaged) {
                // Removed during its own step: drop the reference that kept
                // it alive until now.
                entry->currentAction->release();
            } else if (action->isDone()) {
                action->stop();
                if (entry->currentActionSalvaged) {
                    // Its own stop removed it: only the salvage reference is left.
                    entry->currentAction->release();
                } else {
                    entry->currentAction = nullptr;
                    removeAction(action);
                }
            }
            entry->currentAction = nullptr;
        }
        entry = leaveCurrentTarget(entry);
    }
    _currentTarget = nullptr;
}

ActionTargetEntry* ActionManager::leaveCurrentTarget(ActionTargetEntry* entry) {
    // The successor is read only now: the steps may have removed other
    // targets' entries, but never this one.
    auto* next = static_cast<ActionTargetEntry*>(entry->hh.next);
    const bool emptied = _currentTargetSalvaged && (!entry->actions || entry->actions->count == 0);
    // The successor becomes current before this entry goes: releasing its
    // target may run a destructor that stops another target's actions, and
    // the successor's entry must then stay (emptied) until its own turn
    // instead of being freed under the walk.
    _currentTarget = next;
    _currentTargetSalvaged = false;
    if (emptied) deleteTargetEntry(entry);
    return next;
}

}  // namespace tessel
