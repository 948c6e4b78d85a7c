/*
 * Keeps a second child list beside Node's ordinary one and gives it its own add, find, remove,
 * reorder and sort operations, while the lifecycle calls, drawing, colour, opacity and camera mask
 * overrides run the node's own handling and then pass through to it. Each add or reorder sets
 * _reorderProtectedChildDirty, and visit sorts the list through sortAllProtectedChildren before
 * drawing. Every change to the list's contents or order calls noteChildListChanged, which is how
 * the onEnter walk notices a list changed under it. Removals hold both this node and the child
 * through keepThroughRemoval for the length of the detach.
 */
#include "tessel/scene/protected_node.h"

#include <algorithm>
#include <new>

#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/core/script_engine.h"

namespace tessel {

// Returns an autoreleased node, or nullptr when allocation or init fails.
ProtectedNode* ProtectedNode::create() {
    auto* node = new (std::nothrow) ProtectedNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // Covers both failures: deleting nullptr does nothing.
    delete node;
    return nullptr;
}

ProtectedNode::~ProtectedNode() {
    // Like the ordinary children: no exit or cleanup from the destructor.
    for (Node* child : _protectedChildren) {
        // Only children still pointing here are unlinked, so a child that has since moved keeps
        // its new parent.
        if (child->getParent() == this) child->setParent(nullptr);
    }
}

// Adding and removing

void ProtectedNode::addProtectedChild(Node* child) {
    if (!child) {
        log("ProtectedNode::addProtectedChild: the child is null");
        return;
    }
    // This overload keeps the child's own z order and tag.
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (!child) {
        log("ProtectedNode::addProtectedChild: the child is null");
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("ProtectedNode::addProtectedChild: the child is null");
        return;
    }
    // Any parent refuses the add, this node included, so the same node cannot enter the list
    // twice.
    if (child->getParent()) {
        log("ProtectedNode::addProtectedChild: the child already has a parent");
        return;
    }
    // Walks from this node up through its ancestors: meeting the child would make a cycle, as when
    // adding this node's own grandparent.
    for (const Node* n = this; n; n = n->getParent()) {
        if (n == child) {
            log("ProtectedNode::addProtectedChild: a node cannot be its own descendant");
            return;
        }
    }

    if (_protectedChildren.empty()) _protectedChildren.reserve(4);
    // The new child sits at the end, out of order until the next visit sorts the list.
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    noteChildListChanged();
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    // A fresh arrival number, which reorderProtectedChild also renews.
    child->setOrderOfArrival(takeOrderOfArrival());

    // Enter callbacks go out only if this node is already running, and the transition-finished one
    // only if that has already happened.
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) child->onEnterTransitionFinished();
    }
    // Re-applying the cascades makes the new child pick up the displayed colour and opacity at
    // once.
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        // The first match in list order wins when tags repeat.
        if (child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty() || !child || !_protectedChildren.contains(child)) return;
    // A listed child whose parent is now another node stays in the list untouched.
    if (child->getParent() != this) return;
    // As for the ordinary children: both kept through the exit.
    const bool keptSelf = keepThroughRemoval(this);
    const bool keptChild = keepThroughRemoval(child);
    // The entry is erased only when detachChild reports success.
    if (detachChild(child, cleanup)) {
        _protectedChildren.eraseObject(child);
        noteChildListChanged();
    }
    // Each hold is given back only if it was taken above.
    if (keptChild) child->release();
    if (keptSelf) releaseKeptThroughRemoval(this);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    if (_protectedChildren.empty()) return;
    const bool keptSelf = keepThroughRemoval(this);
    letGoOfEveryChild(_protectedChildren, cleanup);
    if (keptSelf) releaseKeptThroughRemoval(this);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child) return;
    // Membership is not checked: any non-null node gets a new z order and arrival number.
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(takeOrderOfArrival());
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    // Sorting runs only after an add or reorder has marked the list.
    if (!_reorderProtectedChildDirty) return;
    std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
    noteChildListChanged();
    _reorderProtectedChildDirty = false;
}

// Lifecycle: the node's own handling first, then the protected children.

void ProtectedNode::onEnter() {
    // When the script engine call returns true for script type 2, neither Node::onEnter nor any
    // child's onEnter runs.
    if (_scriptType == 2 && ScriptEngineManager::sendNodeEventUnlessFromScript(this, 0)) return;
    Node::onEnter();
    // As the node's own walk: live, looking again from the start when a
    // callback changes the list.
    for (std::size_t i = 0; i < _protectedChildren.size();) {
        Node* child = _protectedChildren.at(i);
        if (child->isRunning()) {
            ++i;
            continue;
        }
        // A snapshot of the change counter: if the callback altered the list, the walk restarts at
        // zero and skips the children already running. For [A, B, C] where A's onEnter removes B,
        // the walk restarts, skips A and enters C.
        const uint32_t changes = _childListChanges;
        callHolding(child, [](Node* c) { c->onEnter(); });
        i = _childListChanges == changes ? i + 1 : 0;
    }
}

void ProtectedNode::onEnterTransitionFinished() {
    Node::onEnterTransitionFinished();
    walkChildren(_protectedChildren, [](Node* child) { child->onEnterTransitionFinished(); });
}

void ProtectedNode::onExitTransitionStarted() {
    Node::onExitTransitionStarted();
    walkChildren(_protectedChildren, [](Node* child) { child->onExitTransitionStarted(); });
}

void ProtectedNode::onExit() {
    Node::onExit();
    walkChildren(_protectedChildren, [](Node* child) {
        // isExitDue decides per child whether its exit runs.
        if (isExitDue(child)) child->onExit();
    });
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    walkChildren(_protectedChildren, [](Node* child) { child->cleanup(); });
}

// Drawing

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Unlike a plain node, a protected node the camera does not see hides
    // its whole subtree.
    if (!_visible || !isSeenByVisitingCamera()) return;

    uint32_t flags = updateTransformFlags(parentTransform, parentFlags);
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The split loops below rely on both lists being in ascending z order.
    sortAllChildren();
    sortAllProtectedChildren();

    // Ordinary below zero, protected below zero, the node, protected at
    // zero or above, ordinary at zero or above.
    std::size_t i = 0;
    // i stops at the first ordinary child with z order zero or above; the last loop resumes there.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    std::size_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    // With ordinary z orders {-1, 2} and protected {-3, 0}, the order is -1, -3, the node, 0, 2.
    draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    // Pops the push made before the children were visited.
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// Colour, opacity, camera mask: protected children always follow.

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Real opacity 200 under a parent at 128 gives 200 * 128 / 255.0 = 100.39, truncated to 100.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
    // Protected children get the new opacity even when cascading is off.
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const ColorRGB& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
    for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity() {
    // The node shows its own opacity again, and its children, given 255, show theirs.
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(ColorRGB::WHITE);
    for (Node* child : _protectedChildren) child->updateDisplayedColor(ColorRGB::WHITE);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren) {
        // Protected children always pass the mask on to their own children.
        for (Node* child : _protectedChildren) child->setCameraMask(mask, true);
    }
}

}  // namespace tessel

