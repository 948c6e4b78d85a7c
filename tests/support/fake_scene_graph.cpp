/*
 * Implements the scene-graph access interface over FakeNode objects, reinterpreting each Node or
 * Scene pointer as the FakeNode it was made from. A parent holds one reference to each child it
 * adds, and the graph holds the reference each node was created with, dropping it when the graph
 * is destroyed. Entering and leaving walk a node and then its children depth-first, journalling
 * each step, flipping the running flag and resuming or pausing that node's listeners. Construction
 * installs the graph; destruction uninstalls it only if it is still the installed one.
 */
#include "fake_scene_graph.h"

#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"

namespace tessel {
namespace test {

FakeNode::~FakeNode() {
    // One release per entry, matching addChild's retain, so a child added twice is released twice.
    for (FakeNode* child : children) child->release();
}

FakeNode* FakeNode::addChild(FakeNode* child) {
    child->retain();
    children.push_back(child);
    return child;
}

FakeSceneGraph::FakeSceneGraph() { SceneGraphAccess::install(this); }

FakeSceneGraph::~FakeSceneGraph() {
    // Uninstalling before the nodes are released means the installed graph never answers about
    // freed nodes.
    if (SceneGraphAccess::get() == this) SceneGraphAccess::install(nullptr);
    for (FakeNode* node : _owned) node->release();
}

FakeNode* FakeSceneGraph::makeNode(const std::string& name) {
    auto* node = new FakeNode(name);
    // _owned holds the reference the node was created with; the graph's destructor gives it up.
    _owned.push_back(node);
    return node;
}

std::size_t FakeSceneGraph::getChildCount(Node* node) const { return FakeNode::of(node)->children.size(); }

Node* FakeSceneGraph::getChildAt(Node* node, std::size_t index) const {
    // The index is not checked; an index at or past getChildCount is undefined.
    return FakeNode::of(node)->children[index]->asNode();
}

int FakeSceneGraph::getLocalZOrder(Node* node) const { return FakeNode::of(node)->localZOrder; }

float FakeSceneGraph::getGlobalZOrder(Node* node) const { return FakeNode::of(node)->globalZOrder; }

bool FakeSceneGraph::isRunning(Node* node) const { return FakeNode::of(node)->running; }

Node* FakeSceneGraph::sceneAsNode(Scene* scene) const { return FakeNode::of(scene)->asNode(); }

Ref* FakeSceneGraph::nodeAsRef(Node* node) const { return FakeNode::of(node); }

void FakeSceneGraph::onEnter(Node* node) {
    FakeNode* fake = FakeNode::of(node);
    // The journal entry comes before the recursion, so a scene "s" with child "a" logs "enter s"
    // then "enter a".
    journal.push_back("enter " + fake->name);
    fake->running = true;
    Director::getInstance()->getEventDispatcher()->resumeEventListenersForTarget(node);
    for (FakeNode* child : fake->children) onEnter(child->asNode());
}

void FakeSceneGraph::onEnterTransitionFinished(Node* node) {
    journal.push_back("enter-finished " + FakeNode::of(node)->name);
}

void FakeSceneGraph::onExitTransitionStarted(Node* node) {
    journal.push_back("exit-started " + FakeNode::of(node)->name);
}

void FakeSceneGraph::onExit(Node* node) {
    FakeNode* fake = FakeNode::of(node);
    // As with entering, a parent's exit line precedes its children's.
    journal.push_back("exit " + fake->name);
    fake->running = false;
    Director::getInstance()->getEventDispatcher()->pauseEventListenersForTarget(node);
    for (FakeNode* child : fake->children) onExit(child->asNode());
}

// Not recursive: only the given node is journalled.
void FakeSceneGraph::cleanup(Node* node) { journal.push_back("cleanup " + FakeNode::of(node)->name); }

void FakeSceneGraph::render(Scene* scene, Renderer* /*renderer*/) {
    // The renderer is never touched; rendering only leaves a journal line.
    journal.push_back("render " + FakeNode::of(scene)->name);
}

}  // namespace test
}  // namespace tessel
