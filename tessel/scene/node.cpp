// Node construction, the child list, names, ordering and enumeration.
#include "tessel/scene/node.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <regex>

#include "tessel/core/action_manager.h"
#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/log.h"
#include "tessel/core/scheduler.h"
#include "tessel/core/script_engine.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/scene/component_container.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/scene_graph_bridge.h"

namespace tessel {

namespace {
// Process-wide order-of-arrival counter: among siblings of equal local z
// order, a later add or reorder sorts after an earlier one.
unsigned int g_orderOfArrival = 1;

// getChildByName compares this hash before the string, so a collision still falls back to
// comparing names.
std::size_t hashName(const std::string& name) { return std::hash<std::string>()(name); }
}  // namespace

// A node whose count is zero is being destroyed: it is not retained, and the caller then skips the
// matching release.
bool Node::keepThroughRemoval(Node* node) {
    if (node->getReferenceCount() == 0) return false;
    node->retain();
    return true;
}

// When this hold is the last reference the node is autoreleased rather than released, so it is not
// freed inside the method still using it.
void Node::releaseKeptThroughRemoval(Node* node) {
    if (node->getReferenceCount() == 1) {
        node->autorelease();
    } else {
        node->release();
    }
}

int Node::takeOrderOfArrival() {
    // Unsigned so that the (theoretical) wrap-around is defined.
    return static_cast<int>(g_orderOfArrival++);
}

// Retains the director's scheduler, action manager and event dispatcher, which the destructor
// releases; the name hash starts as that of the empty _name.
Node::Node()
    : _director(Director::getInstance()), _hashOfName(hashName(std::string())) {
    installSceneGraphBridge();
    _scheduler = _director->getScheduler();
    safeRetain(_scheduler);
    _actionManager = _director->getActionManager();
    safeRetain(_actionManager);
    _eventDispatcher = _director->getEventDispatcher();
    safeRetain(_eventDispatcher);
    if (ScriptEngineInterface* engine = ScriptEngineManager::peekScriptEngine()) {
        _scriptType = engine->scriptKind();
    }
}

Node* Node::create() {
    auto* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool Node::init() { return true; }

// Children still pointing here are unparented, so none keeps a pointer to this node; actions,
// schedules and listeners for this target are cleared before their managers are released.
Node::~Node() {
    safeReleaseNull(_userObject);
    safeReleaseNull(_glProgramState);

    for (Node* child : _children) {
        if (child->_parent == this) child->_parent = nullptr;
    }

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    safeReleaseNull(_actionManager);
    safeReleaseNull(_scheduler);

    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this, false);
    safeReleaseNull(_eventDispatcher);
    // The children list releases each child as the members go.
}

std::string Node::getDescription() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "<Node | Tag = %d", _tag);
    return buffer;
}

// Adding children

void Node::addChild(Node* child) {
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    addChild(child, localZOrder, child->_name);
}

// The tag form sets only the tag and the name form only the name; the other field keeps what the
// child had.
void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, -1, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                          bool setTag) {
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    if (child->_parent) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    // Adding a node below itself would make the tree a cycle.
    for (const Node* n = this; n; n = n->_parent) {
        // For A below R, A->addChild(R) walks A, then R, finds the child and refuses.
        if (n == child) {
            log("Node::addChild: a node cannot be its own descendant");
            return;
        }
    }

    if (_children.empty()) _children.reserve(4);
    // Marks the list for sorting on the next sortAllChildren; until then the child sits at the
    // end.
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    noteChildListChanged();
    _mayHaveChildren = true;
    child->_localZOrder = localZOrder;
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    // The arrival number is taken after insertion, so among equal z orders the newest child sorts
    // last.
    child->setOrderOfArrival(takeOrderOfArrival());

    // A child added to a running node enters at once, and finishes its enter transition too when
    // this node already has.
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) child->onEnterTransitionFinished();
    }
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

// Finding children

Node* Node::getChildByTag(int tag) const {
    // Returns the first match in list order, which may be unsorted until sortAllChildren runs.
    for (Node* child : _children) {
        if (child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    std::size_t hash = hashName(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) return child;
    }
    return nullptr;
}

void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformDirty();
}

// A node without a parent answers null even if it is itself a Scene; otherwise the root, when that
// root is a Scene.
Scene* Node::getScene() const {
    if (!_parent) return nullptr;
    const Node* root = _parent;
    while (root->_parent) root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::enumerateChildren(const std::string& name,
                             const std::function<bool(Node*)>& callback) const {
    std::size_t length = name.length();
    std::string searchName = name;
    bool recursive = false;
    // A leading // searches at every depth; a trailing /.. becomes a pattern for any
    // alphanumeric-named child. Example: "//ab/.." turns recursive with "ab/..", then "ab", then
    // "[[:alnum:]]+/ab".
    if (length > 2) {
        if (name[0] == '/' && name[1] == '/') {
            recursive = true;
            searchName = name.substr(2);
        }
        if (length >= 4 && name.compare(length - 3, 3, "/..") == 0) {
            searchName.erase(searchName.length() - std::min<std::size_t>(3, searchName.length()));
            searchName = "[[:alnum:]]+/" + searchName;
        }
    }
    // The callback may take this node out and let it go: it is held for the
    // walk (unless it is being destroyed, its children then still listed).
    Node* self = const_cast<Node*>(this);
    const bool kept = keepThroughRemoval(self);
    if (recursive) {
        doEnumerateRecursive(searchName, callback, nullptr);
    } else {
        doEnumerate(searchName, callback, nullptr);
    }
    if (kept) releaseKeptThroughRemoval(self);
}

bool Node::doEnumerate(const std::string& name, const std::function<bool(Node*)>& callback,
                       const Node* walkParent) const {
    // Only the part before the first slash is matched here; for "a/b", children matching a are
    // searched for b.
    std::size_t slash = name.find('/');
    std::string expression = name;
    std::string rest;
    bool hasRest = slash != std::string::npos;
    if (hasRest) {
        expression = name.substr(0, slash);
        rest = name.substr(slash + 1);
    }

    // regex_match must cover the whole name, so "en" does not match "enemy"; an invalid expression
    // logs and reports no match.
    std::regex pattern;
    try {
        pattern = std::regex(expression, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        log("Node::enumerateChildren: invalid pattern \"%s\"", expression.c_str());
        return false;
    }

    // A callback may add, remove or free children, or take this node out:
    // the walk goes over the children listed when it began, holding each
    // while it is visited, and skips those taken out before their turn.
    Node* self = const_cast<Node*>(this);
    bool found = false;
    self->walkChildrenUntil(_children, [&](Node* child) {
        if (!std::regex_match(child->_name, pattern)) return false;
        // With a rest, found comes from the deeper search; otherwise from the callback, whose true
        // means stop.
        found = hasRest ? child->doEnumerate(rest, callback, self) : callback(child);
        // Returning true ends the walk: after a found match, or when leftWalk(walkParent) is true.
        return found || leftWalk(walkParent);
    });
    return found;
}

bool Node::doEnumerateRecursive(const std::string& name, const std::function<bool(Node*)>& callback,
                                const Node* walkParent) const {
    // Depth-first: this level's direct children first, then each child's subtree, ending the whole
    // search at the first true.
    if (doEnumerate(name, callback, walkParent)) return true;
    if (leftWalk(walkParent)) return false;
    Node* self = const_cast<Node*>(this);
    bool found = false;
    self->walkChildrenUntil(_children, [&](Node* child) {
        found = child->doEnumerateRecursive(name, callback, self);
        return found || leftWalk(walkParent);
    });
    return found;
}

// Removing children

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

bool Node::detachChild(Node* child, bool doCleanup) {
    // A running child leaves the scene with its removal, also when this node
    // is itself leaving (or entering) and its walk has not reached the child
    // yet; one that has left already or is leaving does not leave again.
    if (isExitDue(child)) {
        // The exit transition starts only while this node runs and the child is not already inside
        // it; its callback may move the child, which then ends here with false.
        if (_running && !child->_inExitTransitionCallback) {
            child->onExitTransitionStarted();
            if (child->_parent != this) return false;
        }
        // Asked again, since the transition callback may have changed the answer.
        if (isExitDue(child)) child->onExit();
    }
    // Each check after a callback returns false if the child got another parent meanwhile; true
    // means this call unparented it.
    if (child->_parent != this) return false;
    if (doCleanup) child->cleanup();
    if (child->_parent != this) return false;
    child->setParent(nullptr);
    return true;
}

void Node::removeChild(Node* child, bool cleanup) {
    // A null child, or one not in this list, is ignored.
    if (_children.empty() || !child || !_children.contains(child)) return;
    // Already let go by a removal of all children under way.
    if (child->_parent != this) return;
    // Both are kept through the exit: a callback may take either out of its
    // parent and let it go.
    const bool keptSelf = keepThroughRemoval(this);
    const bool keptChild = keepThroughRemoval(child);
    // The entry is erased only when this call detached the child; otherwise the list stays as the
    // callbacks left it.
    if (detachChild(child, cleanup)) {
        _children.eraseObject(child);
        noteChildListChanged();
        _mayHaveChildren = !_children.empty();
    }
    // The child drops its hold with a plain release, this node through releaseKeptThroughRemoval,
    // since this method still runs on it.
    if (keptChild) child->release();
    if (keptSelf) releaseKeptThroughRemoval(this);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    if (_children.empty()) {
        _mayHaveChildren = false;
        return;
    }
    const bool keptSelf = keepThroughRemoval(this);
    letGoOfEveryChild(_children, cleanup);
    _mayHaveChildren = false;
    if (keptSelf) releaseKeptThroughRemoval(this);
}

void Node::letGoOfEveryChild(Vector<Node*>& list, bool cleanup) {
    // Saved and restored, so a nested call leaves the outer call's value in place.
    const bool lettingGo = _lettingGoOfChildren;
    _lettingGoOfChildren = true;
    for (std::size_t i = 0; i < list.size();) {
        Node* child = list.at(i);
        // Children already unparented, by a callback or earlier in the scan, are skipped.
        if (child->_parent != this) {
            ++i;
            continue;
        }
        const uint32_t changes = _childListChanges;
        child->retain();
        detachChild(child, cleanup);
        child->release();
        // A changed list makes the indices stale, so the scan restarts at 0 and skips detached
        // children. Example: in [A, B, C], B's exit removes C; C leaves through removeChild, and
        // the rescan of [A, B] skips both as detached.
        i = _childListChanges == changes ? i + 1 : 0;
    }
    list.clear();
    noteChildListChanged();
    _lettingGoOfChildren = lettingGo;
}

// Ordering

void Node::setLocalZOrder(int localZOrder) {
    // An unchanged value keeps its arrival number; the dispatcher is told because scene-graph
    // listener priority follows this order.
    if (_localZOrder == localZOrder) return;
    _localZOrder = localZOrder;
    if (_parent) _parent->reorderChild(this, localZOrder);
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

// Only records the new order: sortAllChildren sorts later, and the fresh arrival number puts the
// child last among equal z orders.
void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    _reorderChildDirty = true;
    child->setOrderOfArrival(takeOrderOfArrival());
    child->_localZOrder = localZOrder;
}

bool Node::nodeComparisonLess(Node* a, Node* b) {
    int za = a->getLocalZOrder();
    int zb = b->getLocalZOrder();
    // Two children at z 1 with arrival 9 and 4: the one with 4 comes first.
    return za < zb || (za == zb && a->_orderOfArrival < b->_orderOfArrival);
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // std::sort is not stable, but arrival numbers come from an increasing counter, so ties in z
    // are still ordered.
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    noteChildListChanged();
    _reorderChildDirty = false;
}

// Identity, user data, program state

void Node::setName(const std::string& name) {
    _name = name;
    // The hash must change with the name for getChildByName to find the node.
    _hashOfName = hashName(name);
}

void Node::setUserObject(Ref* userObject) {
    // Retain before release, so passing the current object again does not free it.
    safeRetain(userObject);
    safeRelease(_userObject);
    _userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* state) {
    if (state == _glProgramState) return;
    safeRelease(_glProgramState);
    _glProgramState = state;
    safeRetain(_glProgramState);
}

void Node::setGLProgram(GLProgram* program) {
    if (_glProgramState && _glProgramState->getGLProgram() == program) return;
    safeReleaseNull(_glProgramState);
    _glProgramState = GLProgramState::getShared(program);
    safeRetain(_glProgramState);
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

}  // namespace tessel
