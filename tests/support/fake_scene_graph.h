#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/core/scene_graph_access.h"

namespace tessel {
namespace test {

// A stand-in scene-graph node: a name, children, z orders and a running
// flag, enough for the director's scene switching and the dispatcher's
// scene-graph ordering.
class FakeNode : public Ref {
public:
    explicit FakeNode(std::string name) : name(std::move(name)) {}
    ~FakeNode() override;

    // Appends a child (retained by this node).
    FakeNode* addChild(FakeNode* child);

    Node* asNode() { return reinterpret_cast<Node*>(this); }
    Scene* asScene() { return reinterpret_cast<Scene*>(this); }
    static FakeNode* of(Node* node) { return reinterpret_cast<FakeNode*>(node); }
    static FakeNode* of(Scene* scene) { return reinterpret_cast<FakeNode*>(scene); }

    std::string name;
    std::vector<FakeNode*> children;
    int localZOrder = 0;
    float globalZOrder = 0.0f;
    bool running = false;
};

// Installs itself as the scene graph while alive and journals every
// life-cycle call ("enter scene", "exit scene", "cleanup scene", ...).
// Entering resumes, leaving pauses the node's listeners with the director's
// event dispatcher, as real nodes do.
class FakeSceneGraph : public SceneGraphAccess {
public:
    FakeSceneGraph();
    ~FakeSceneGraph() override;

    // A node owned by this graph until the graph goes.
    FakeNode* makeNode(const std::string& name);

    std::vector<std::string> journal;

    std::size_t getChildCount(Node* node) const override;
    Node* getChildAt(Node* node, std::size_t index) const override;
    int getLocalZOrder(Node* node) const override;
    float getGlobalZOrder(Node* node) const override;
    bool isRunning(Node* node) const override;
    // "<name>".
    std::string getDescription(Node* node) const override { return "<" + FakeNode::of(node)->name + ">"; }
    Node* sceneAsNode(Scene* scene) const override;
    Ref* nodeAsRef(Node* node) const override;
    void onEnter(Node* node) override;
    void onEnterTransitionFinished(Node* node) override;
    void onExitTransitionStarted(Node* node) override;
    void onExit(Node* node) override;
    void cleanup(Node* node) override;
    void render(Scene* scene, Renderer* renderer) override;

private:
    std::vector<FakeNode*> _owned;
};

}  // namespace test
}  // namespace tessel
