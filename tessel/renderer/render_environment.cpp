/*
 * Forwards the renderer's questions to the director, and the camera questions to function pointers
 * installed by the scene module and held in one file-local copy.
 */
#include "tessel/renderer/render_environment.h"

#include "tessel/core/director.h"
#include "tessel/renderer/renderer.h"

namespace tessel {
namespace RenderEnvironment {

namespace {
CameraQueries g_cameraQueries;
}

Renderer* directorRenderer() { return Director::getInstance()->getRenderer(); }

Size winSize() { return Director::getInstance()->getWinSize(); }

bool depthInVisitingCamera(const Mat4& modelView, float* depth) {
    // A null pointer answers false without being called, leaving depth untouched.
    return g_cameraQueries.depthInVisitingCamera && g_cameraQueries.depthInVisitingCamera(modelView, depth);
}

bool isVisitingNonDefaultCamera() {
    return g_cameraQueries.isVisitingNonDefaultCamera && g_cameraQueries.isVisitingNonDefaultCamera();
}

void installCameraQueries(const CameraQueries& queries) { g_cameraQueries = queries; }

}  // namespace RenderEnvironment
}  // namespace tessel
