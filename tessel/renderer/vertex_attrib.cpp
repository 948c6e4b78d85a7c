/*
 * Maps an attribute slot to its shader attribute name through a table ordered like
 * VertexAttribIndex; any index outside the table gives null.
 */
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {

const char* vertexAttribName(int index) {
    static constexpr const char* kNames[VERTEX_ATTRIB_MAX] = {
        ATTRIBUTE_NAME_POSITION,  ATTRIBUTE_NAME_COLOR,     ATTRIBUTE_NAME_TEX_COORD,
        ATTRIBUTE_NAME_TEX_COORD1, ATTRIBUTE_NAME_TEX_COORD2, ATTRIBUTE_NAME_TEX_COORD3,
        ATTRIBUTE_NAME_NORMAL,    ATTRIBUTE_NAME_BLEND_WEIGHT, ATTRIBUTE_NAME_BLEND_INDEX,
    };
    if (index < 0 || index >= VERTEX_ATTRIB_MAX) return nullptr;
    return kNames[index];
}

}  // namespace tessel
