#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

namespace tessel {

// Attribute slots shared by every program and every vertex layout. The first
// seven names are bound to their slots before a program links, so vertex data
// can be pointed at a slot without asking the program; the two skinning
// attributes are left to the linker.
enum VertexAttribIndex : int {
    VERTEX_ATTRIB_POSITION = 0,
    VERTEX_ATTRIB_COLOR = 1,
    VERTEX_ATTRIB_TEX_COORD = 2,
    VERTEX_ATTRIB_TEX_COORD1 = 3,
    VERTEX_ATTRIB_TEX_COORD2 = 4,
    VERTEX_ATTRIB_TEX_COORD3 = 5,
    VERTEX_ATTRIB_NORMAL = 6,
    VERTEX_ATTRIB_BLEND_WEIGHT = 7,
    VERTEX_ATTRIB_BLEND_INDEX = 8,
    VERTEX_ATTRIB_MAX = 9,
};

// How many slots are bound by name before linking.
constexpr int kBoundVertexAttribCount = VERTEX_ATTRIB_NORMAL + 1;

// Bits of the enabled-attribute masks: bit value 1 << slot.
enum VertexAttribFlag : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1u << VERTEX_ATTRIB_POSITION,
    VERTEX_ATTRIB_FLAG_COLOR = 1u << VERTEX_ATTRIB_COLOR,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1u << VERTEX_ATTRIB_TEX_COORD,
    VERTEX_ATTRIB_FLAG_NORMAL = 1u << VERTEX_ATTRIB_NORMAL,
    VERTEX_ATTRIB_FLAG_BLEND_WEIGHT = 1u << VERTEX_ATTRIB_BLEND_WEIGHT,
    VERTEX_ATTRIB_FLAG_BLEND_INDEX = 1u << VERTEX_ATTRIB_BLEND_INDEX,
    // What a sprite quad uses.
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
constexpr const char* ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
constexpr const char* ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
constexpr const char* ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
constexpr const char* ATTRIBUTE_NAME_NORMAL = "a_normal";
constexpr const char* ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
constexpr const char* ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

// The attribute name of a slot, or null outside 0 .. VERTEX_ATTRIB_MAX - 1.
const char* vertexAttribName(int index);

// An active attribute of a linked program, as the linker reports it.
struct VertexAttribute {
    GLint index = -1;  // the attribute location
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

}  // namespace tessel
