#pragma once

#include "tessel/math/mat4.h"
#include "tessel/math/size.h"

namespace tessel {

class Renderer;

// What rendering needs of the director and of the cameras, kept in one place.
namespace RenderEnvironment {

// The director's renderer.
Renderer* directorRenderer();
// The director's window size in points.
Size winSize();
// The depth of a model-view transform in front of the camera that is
// visiting the scene; false when no camera visits.
bool depthInVisitingCamera(const Mat4& modelView, float* depth);
// True when a camera other than the running scene's default camera visits:
// such cameras are not culled against the window.
bool isVisitingNonDefaultCamera();

// The cameras belong to the scene module, above the renderer: it installs
// the two camera questions above when its first node is made. Until then no
// camera visits.
struct CameraQueries {
    bool (*depthInVisitingCamera)(const Mat4& modelView, float* depth) = nullptr;
    bool (*isVisitingNonDefaultCamera)() = nullptr;
};
void installCameraQueries(const CameraQueries& queries);

}  // namespace RenderEnvironment
}  // namespace tessel
