/*
 * Implements SceneGraphAccess by forwarding each call to the matching Node or Scene member, so
 * callers that hold only that interface can sort, walk, describe and run the tree and render a
 * scene. installSceneGraphBridge installs one static instance and also registers two free
 * functions through which rendering asks about the visiting camera. Both functions read Camera's
 * visiting camera, which Scene::render sets for each camera and clears after its loop.
 */
#include "tessel/scene/scene_graph_bridge.h"

#include "tessel/core/director.h"
#include "tessel/core/scene_graph_access.h"
#include "tessel/renderer/render_environment.h"
#include "tessel/scene/camera.h"
#include "tessel/scene/node.h"
#include "tessel/scene/scene.h"

namespace tessel {

namespace {

class SceneGraphBridge final : public SceneGraphAccess {
public:
    void sortChildren(Node* node) override { node->sortAllChildren(); }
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

// One instance with static storage; installSceneGraphBridge compares its address to detect an
// earlier install.
SceneGraphBridge g_bridge;

// With no visiting camera this returns false and leaves *depth untouched.
bool depthInVisitingCamera(const Mat4& modelView, float* depth) {
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera) return false;
    *depth = camera->getDepthInView(modelView);
    return true;
}

// False with no running scene. Outside Scene::render the visiting camera is null, so with a scene
// running and a non-null default camera this returns true.
bool isVisitingNonDefaultCamera() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene && Camera::getVisitingCamera() != scene->getDefaultCamera();
}

}  // namespace

void installSceneGraphBridge() {
    // A second call returns here, so the camera queries are registered only once.
    if (SceneGraphAccess::get() == &g_bridge) return;
    SceneGraphAccess::install(&g_bridge);
    // Rendering asks about the visiting camera through these.
    RenderEnvironment::CameraQueries queries;
    queries.depthInVisitingCamera = &depthInVisitingCamera;
    queries.isVisitingNonDefaultCamera = &isVisitingNonDefaultCamera;
    RenderEnvironment::installCameraQueries(queries);
}

}  // namespace tessel
