#include "tessel/renderer/render_environment.h"

#include "tessel/core/director.h"
#include "tessel/renderer/renderer.h"

namespace tessel {
namespace RenderEnvironment {

Renderer* directorRenderer() { return Director::getInstance()->getRenderer(); }

Size winSize() { return Director::getInstance()->getWinSize(); }

// TEMPORARY until the cameras are in: no camera visits.
bool depthInVisitingCamera(const Mat4&, float*) { return false; }

bool isVisitingNonDefaultCamera() { return false; }

}  // namespace RenderEnvironment
}  // namespace tessel
