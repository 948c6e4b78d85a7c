#include "tessel/renderer/render_environment.h"

#include "tessel/core/director.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/camera.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace RenderEnvironment {

Renderer* directorRenderer() { return Director::getInstance()->getRenderer(); }

Size winSize() { return Director::getInstance()->getWinSize(); }

bool depthInVisitingCamera(const Mat4& modelView, float* depth) {
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera) return false;
    *depth = camera->getDepthInView(modelView);
    return true;
}

bool isVisitingNonDefaultCamera() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene && Camera::getVisitingCamera() != scene->getDefaultCamera();
}

}  // namespace RenderEnvironment
}  // namespace tessel
