#pragma once

#include "tessel/particle3d/runtime/emitters/ps_emitter.h"

namespace tessel {

// Emits every particle at the emitter's derived position.
class PSPointEmitter : public PSEmitter {
public:
    static PSPointEmitter* create();
    PSEmitter* clone() override;

protected:
    PSPointEmitter() = default;
};

}  // namespace tessel
