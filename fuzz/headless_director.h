#pragma once

// A director drawing into a small headless GL view, made once per process:
// the scene-file harnesses build real nodes and widgets, which need one.
#include <cstdlib>

#include <fontconfig/fontconfig.h>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/platform/linux/gl_view_impl.h"

namespace fuzzsupport {

inline bool ensureHeadlessDirector() {
    static const bool ready = [] {
        tessel::GLViewImpl* view = tessel::GLViewImpl::createHeadless("fuzz", 64, 48);
        if (!view) return false;
        tessel::Director::getInstance()->setGLView(view);
        // System-font lookups start the font configuration library and keep
        // it; it is shut down before the leak check at exit (the engine holds
        // none of its objects between lookups).
        std::atexit([] { FcFini(); });
        return true;
    }();
    return ready;
}

// Drops what one input left behind, as the end of a frame does.
inline void endOfInput() { tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

}  // namespace fuzzsupport
