/*
 * Builds point emitters, autoreleased on success, and clones them by copying attributes; all
 * placement comes from the base emitter.
 */
#include "tessel/particle3d/runtime/emitters/ps_point_emitter.h"

#include <new>

namespace tessel {

PSPointEmitter* PSPointEmitter::create() {
    auto* emitter = new (std::nothrow) PSPointEmitter();
    if (emitter) emitter->autorelease();
    return emitter;
}

PSEmitter* PSPointEmitter::clone() {
    PSPointEmitter* emitter = create();
    if (emitter) copyAttributesTo(emitter);
    return emitter;
}

}  // namespace tessel
