#pragma once

#include <cstdint>

#include "tessel/core/ref.h"

namespace tessel {

class Action;
class Node;
struct ActionTargetEntry;

// Holds the running actions of every target node and advances them once per
// frame. The director creates one and registers its update with the
// scheduler ahead of every other per-frame update.
//
// Actions and targets may be added and removed from inside an action's step:
// the action being stepped and the entry being processed are kept alive
// ("salvaged") until the step or the pass leaves them, so nothing is copied
// before iterating.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Starts managing the action for the target and starts it at once (start
    // values are taken now, also for a paused target). `paused` only applies
    // when the target has no entry yet. Both pointers are required. A target
    // being destroyed is refused: the action is neither kept nor started.
    void addAction(Action* action, Node* target, bool paused);
    // Drops every action of the target without stopping them.
    void removeAllActionsFromTarget(Node* target);
    // Drops every action of every target (the director's reset), which
    // breaks the node <-> manager reference cycle of running actions.
    void removeAllActions();
    // Drops the action (found under the node it was last started on) without
    // stopping it.
    void removeAction(Action* action);
    // The first action of the target with the tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // The per-frame step.
    void update(float dt);

private:
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    ActionTargetEntry* findEntry(const Node* target) const;
    void removeActionAt(std::int64_t index, ActionTargetEntry* entry);
    void deleteTargetEntry(ActionTargetEntry* entry);
    void ensureActionCapacity(ActionTargetEntry* entry);
    // Ends the update's turn of the current entry: makes its successor
    // current, deletes the entry when its actions went during the turn, and
    // returns the successor.
    ActionTargetEntry* leaveCurrentTarget(ActionTargetEntry* entry);

    ActionTargetEntry* _targets = nullptr;
    ActionTargetEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

}  // namespace tessel
