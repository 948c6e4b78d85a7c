#pragma once

#include <cstdint>
#include <string>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace tessel {
class Node;
}

namespace studio {

struct CsbCommonOptions;
struct CsbResource;

// The layout-component values of one XML node element.
struct LayoutComponentValues {
    bool positionPercentXEnabled = false;
    bool positionPercentYEnabled = false;
    float positionPercentX = 0;
    float positionPercentY = 0;
    bool percentWidthEnabled = false;
    bool percentHeightEnabled = false;
    float percentWidth = 0;
    float percentHeight = 0;
    bool stretchWidthEnabled = false;
    bool stretchHeightEnabled = false;
    std::string horizontalEdge;
    std::string verticalEdge;
    float leftMargin = 0;
    float rightMargin = 0;
    float topMargin = 0;
    float bottomMargin = 0;
};

// The properties every node shares, as the editor's XML gives them, with the
// converters' defaults (so the anchor is (0, 0) when the element has none).
struct CommonOptionsValues {
    std::string name;
    int actionTag = 0;
    float rotationSkewX = 0, rotationSkewY = 0;
    int zOrder = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int tag = 0;
    float positionX = 0, positionY = 0;
    float scaleX = 1, scaleY = 1;
    float anchorX = 0, anchorY = 0;
    uint8_t colorA = 255, colorR = 255, colorG = 255, colorB = 255;
    float width = 0, height = 0;
    bool flipX = false, flipY = false;
    bool touchEnabled = false;
    std::string frameEvent;
    std::string customProperty;
    std::string callBackType;
    std::string callBackName;
    LayoutComponentValues layout;
};

// Reads the common attributes and child elements of one node element. Widgets
// also take their callback type and name from it; plain nodes ignore them.
CommonOptionsValues readCommonOptions(const tinyxml2::XMLElement* objectData, bool widget);
// Writes the layout component, the strings and the common table; widgets
// carry the callback strings, plain nodes leave them out.
flatbuffers::Offset<CsbCommonOptions> writeCommonOptions(flatbuffers::FlatBufferBuilder* builder,
                                                          const CommonOptionsValues& values, bool widget);

// The layout-component step shared by node and widget readers: with a layout
// record present, the node's layout component (attached when missing) takes
// its values in the order in which they act on each other.
void applyLayoutComponentOptions(tessel::Node* node, const CsbCommonOptions* options);

// Edge names of the layout record as the layout component's edge values.
int horizontalEdgeValue(const flatbuffers::String* edge);
int verticalEdgeValue(const flatbuffers::String* edge);

// The resource type of an XML "Type" attribute: "Normal" and "Default" are
// plain files (0), anything else a frame of a sprite sheet (1).
int resourceTypeFromXml(const char* type);

// The "Src" and "Dst" of a "BlendFunc" child; one and one-minus-source-alpha
// (1, 771) for what is missing.
struct BlendValues {
    int src = 1;
    int dst = 771;
};
BlendValues readBlendFunc(const tinyxml2::XMLElement* objectData);

// A resource element ("FileData" and the like) with its path, sheet and type.
struct ResourceValues {
    std::string path;
    std::string plist;
    int type = 0;
};
// Reads "Path", "Plist" and, when `readType`, "Type" of the named child of
// `objectData`. Sprite-frame resources record their sheet in the converter
// context.
ResourceValues readResource(const tinyxml2::XMLElement* objectData, const char* childName, bool readType);
flatbuffers::Offset<CsbResource> writeResource(flatbuffers::FlatBufferBuilder* builder, const ResourceValues& values);

}  // namespace studio
