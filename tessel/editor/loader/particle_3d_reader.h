#pragma once

#include <flatbuffers/flatbuffers.h>

#include "tessel/core/ref.h"
#include "tessel/editor/loader/node_reader_protocol.h"

namespace studio {

// "Particle3D": a scripted 3D particle system, started once its node
// options are applied. A missing or unloadable script gives an empty system.
class Particle3DReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(Particle3DReader)
};

}  // namespace studio
