#include "tessel/renderer/render_command.h"

#include "tessel/renderer/render_environment.h"

namespace tessel {

void RenderCommand::init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags) {
    _globalOrder = globalOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        set3D(true);
        float depth = 0.0f;
        if (RenderEnvironment::depthInVisitingCamera(modelViewTransform, &depth)) _depth = depth;
    } else {
        set3D(false);
        _depth = 0.0f;
    }
}

}  // namespace tessel
