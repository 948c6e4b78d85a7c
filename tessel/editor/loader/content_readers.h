#pragma once

#include <string>

#include "tessel/core/ref.h"
#include "tessel/editor/loader/node_reader_protocol.h"

namespace studio {

struct CsbComAudioOptions;

// "Sprite": an image file or a frame of a sprite sheet, blend function,
// colour with its own alpha, flips.
class SpriteReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(SpriteReader)
    // "Normal" and "Default" are plain files (0), anything else a frame (1).
    static int getResourceType(const std::string& type);
};

// "Particle": a quad particle system from a property list.
class ParticleReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(ParticleReader)
};

// "GameMap": a tile map, checked layer by layer for tiles no tile set holds.
class GameMapReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(GameMapReader)
};

// "ProjectNode": a nested scene file. The loader builds the nested tree; this
// reader converts the file name and applies the common options.
class ProjectNodeReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(ProjectNodeReader)
};

// "SimpleAudio": a node carrying an audio component. Audio components are not
// in the engine yet, so the node stays bare.
class ComAudioReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(ComAudioReader)
    // The audio component of the node, or null when none can be made.
    tessel::Ref* createComAudioFromOptions(const CsbComAudioOptions* options);
};

}  // namespace studio
