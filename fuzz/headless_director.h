#pragma once

// A director drawing into a small headless GL view, made once per process:
// the scene-file harnesses build real nodes and widgets, which need one.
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
        return true;
    }();
    return ready;
}

// Drops what one input left behind, as the end of a frame does.
inline void endOfInput() { tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

}  // namespace fuzzsupport
