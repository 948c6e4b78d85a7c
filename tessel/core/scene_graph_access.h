#pragma once

#include <cstddef>
#include <string>

namespace tessel {

class Node;
class Ref;
class Renderer;
class Scene;

// What the core needs of the scene graph. Nodes and scenes live in the scene
// module, which is built on top of the core; the director (scene switching)
// and the event dispatcher (ordering listeners by where their nodes sit)
// reach them through this interface, which the scene module installs once.
// Without an installed implementation no scene can run and scene-graph
// listeners count as bound to nodes that are not running.
class SceneGraphAccess {
public:
    virtual ~SceneGraphAccess() = default;

    // The tree, as the event dispatcher walks it. Children are read after
    // sortChildren, so that listeners rank in the order the nodes are drawn
    // even before the first draw has sorted them.
    virtual void sortChildren(Node* /*node*/) {}
    virtual std::size_t getChildCount(Node* node) const = 0;
    virtual Node* getChildAt(Node* node, std::size_t index) const = 0;
    virtual int getLocalZOrder(Node* node) const = 0;
    virtual float getGlobalZOrder(Node* node) const = 0;
    virtual bool isRunning(Node* node) const = 0;
    // The node's one-line description (the console prints the tree with it).
    virtual std::string getDescription(Node* /*node*/) const { return std::string(); }

    // Conversions the core cannot make on incomplete types.
    virtual Node* sceneAsNode(Scene* scene) const = 0;
    virtual Ref* nodeAsRef(Node* node) const = 0;

    // The life-cycle steps the director sends when scenes switch.
    virtual void onEnter(Node* node) = 0;
    virtual void onEnterTransitionFinished(Node* node) = 0;
    virtual void onExitTransitionStarted(Node* node) = 0;
    virtual void onExit(Node* node) = 0;
    virtual void cleanup(Node* node) = 0;

    // Visits the scene's tree once per camera and renders what it queued.
    virtual void render(Scene* scene, Renderer* renderer) = 0;

    // Not owned; null uninstalls.
    static void install(SceneGraphAccess* access);
    static SceneGraphAccess* get();
};

}  // namespace tessel
