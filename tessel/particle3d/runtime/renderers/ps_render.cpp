#include "tessel/particle3d/runtime/renderers/ps_render.h"

namespace tessel {

void PSRender::copyAttributesTo(PSRender* render) {
    render->setParticleSystem(_particleSystem);
    render->_visible = _visible;
    render->_rendererScale = _rendererScale;
    render->_depthTest = _depthTest;
    render->_depthWrite = _depthWrite;
    render->_renderType = _renderType;
}

}  // namespace tessel
