#include "tessel/scene/scene_graph_bridge.h"

#include "tessel/core/scene_graph_access.h"
#include "tessel/scene/node.h"
#include "tessel/scene/scene.h"

namespace tessel {

namespace {

class SceneGraphBridge final : public SceneGraphAccess {
public:
    std::size_t getChildCount(Node* node) const override { return node->getChildrenCount(); }
    Node* getChildAt(Node* node, std::size_t index) const override {
        return node->getChildren().at(index);
    }
    int getLocalZOrder(Node* node) const override { return node->getLocalZOrder(); }
    float getGlobalZOrder(Node* node) const override { return node->getGlobalZOrder(); }
    bool isRunning(Node* node) const override { return node->isRunning(); }
    std::string getDescription(Node* node) const override { return node->getDescription(); }

    Node* sceneAsNode(Scene* scene) const override { return scene; }
    Ref* nodeAsRef(Node* node) const override { return node; }

    void onEnter(Node* node) override { node->onEnter(); }
    void onEnterTransitionFinished(Node* node) override { node->onEnterTransitionFinished(); }
    void onExitTransitionStarted(Node* node) override { node->onExitTransitionStarted(); }
    void onExit(Node* node) override { node->onExit(); }
    void cleanup(Node* node) override { node->cleanup(); }

    void render(Scene* scene, Renderer* renderer) override { scene->render(renderer); }
};

SceneGraphBridge g_bridge;

}  // namespace

void installSceneGraphBridge() {
    if (SceneGraphAccess::get() != &g_bridge) SceneGraphAccess::install(&g_bridge);
}

}  // namespace tessel
