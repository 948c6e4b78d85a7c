#pragma once

#include <flatbuffers/flatbuffers.h>

#include "tessel/core/ref.h"
#include "tessel/editor/loader/node_reader_protocol.h"

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

struct CsbCommonOptions;
struct CsbVec3;

// "Node3D": a plain node with a 3D position, rotation and scale and a camera
// mask given to its whole subtree. Its table wraps the common options; the
// other 3D readers carry it first.
class Node3DReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(Node3DReader)

    // The common table of a 3D node: anchor, size, skew and flips are fixed,
    // position and scale come from the 3D children's x and y.
    static flatbuffers::Offset<CsbCommonOptions> createNode3DCommonOptionsFromXml(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder);
    // "ValueX", "ValueY", "ValueZ" of the element, 0 where missing; (0, 0, 0)
    // without the element.
    static CsbVec3 readVec3FromXml(const tinyxml2::XMLElement* element);
};

// "Sprite3D": a 3D model, optionally playing its animation forever.
class Sprite3DReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(Sprite3DReader)
};

// "UserCamera": a perspective camera with the window's aspect.
class UserCameraReader : public tessel::Ref, public NodeReaderProtocol {
public:
    STUDIO_NODE_READER_OPERATIONS(UserCameraReader)
    // "ValueX" and "ValueY" of the "ClipPlane" element as near and far.
    static void readClipPlaneFromXml(const tinyxml2::XMLElement* clipPlane, float* nearClip, float* farClip);
};

}  // namespace studio
