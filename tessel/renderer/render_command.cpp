/*
 * Marks the command 3D and copies the local depth into it only when the environment's camera query
 * succeeds.
 */
#include "tessel/renderer/render_command.h"

#include "tessel/renderer/render_environment.h"

namespace tessel {

void RenderCommand::init3D(const Mat4& modelViewTransform) {
    _is3D = true;
    float depth = 0.0f;
    if (RenderEnvironment::depthInVisitingCamera(modelViewTransform, &depth)) _depth = depth;
}

}  // namespace tessel
