#include "tessel/renderer/shaders/shader_sources.h"

namespace tessel {
namespace shaders {

const char* const kTerrainVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
#else
varying vec2 v_texCoord;
varying vec3 v_normal;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// Up to four detail textures mixed by the channels of an alpha map, under a
// fixed light. Texture coordinates are scaled by the detail sizes, so this
// source needs more than low precision.
const char* const kTerrainFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

uniform int u_has_alpha;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform float u_detailSize[4];
uniform vec4 u_color;

varying vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    vec3 lightDir = vec3(-1.0, -1.0, 0.0);
    // Neither normalised nor clamped: the factor scales the colour as it is.
    float lightFactor = dot(-lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightFactor;
    } else {
        vec4 blendFactor = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blendFactor.r +
                     texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blendFactor.g +
                     texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blendFactor.b +
                     texture2D(u_texture3, v_texCoord * u_detailSize[3]) *
                         (1.0 - (blendFactor.r + blendFactor.g + blendFactor.b));
        gl_FragColor = color * lightFactor;
    }
}
)";

}  // namespace shaders
}  // namespace tessel
