#pragma once

#include "tessel/editor/animation/actions/com_audio.h"

namespace studio {

// The audio component's rows in a node of the legacy binary tree (by
// position: class name, name, file data with path and resource type, loop).
void readComAudioBinaryProperties(BinaryJsonDocument* document, BinaryJsonNode* node, ComAudio::Properties& out);

}  // namespace studio
