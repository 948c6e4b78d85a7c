#pragma once

#include "tessel/core/ref.h"
#include "tessel/editor/loader/node_reader_protocol.h"

namespace studio {

// "ArmatureNode": a skeletal armature from its configuration file, named
// after the file and playing (or paused at frame 0 on) one of its movements.
class ArmatureNodeReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(ArmatureNodeReader)
};

}  // namespace studio
