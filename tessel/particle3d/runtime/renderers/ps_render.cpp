#include "tessel/particle3d/runtime/renderers/ps_render.h"

namespace tessel {

void PSRender::copyAttributesTo(PSRender* render) {
    // The technique is not copied: the copy belongs to the technique it is
    // set on, and until then to none. It may outlive this renderer's
    // technique, and preparing it must not reach a technique that is gone.
    render->_visible = _visible;
    render->_rendererScale = _rendererScale;
    render->_depthTest = _depthTest;
    render->_depthWrite = _depthWrite;
    render->_renderType = _renderType;
}

}  // namespace tessel
