/*
 * GLSL sources for 3D particles. The vertex shader applies only the projection and flips v, so
 * a_texCoord (0, 0.25) reaches the fragment shader as (0, 0.75). The two fragment shaders tint by
 * the vertex colour and u_color, with or without TS_Texture0.
 */
#include "tessel/renderer/shaders/shader_sources.h"

namespace tessel {
namespace shaders {

// Particle vertices are built in world space: only the projection remains.
const char* const kParticle3DVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_color;
varying vec2 v_texCoord;
#endif

void main()
{
    v_color = a_color;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = TS_PMatrix * a_position;
}
)";

// Texel times vertex colour times u_color. A u_color of (1, 1, 1, 1) leaves the particle colours
// unchanged.
const char* const kParticle3DTextureFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * v_color * u_color;
}
)";

// For untextured particles: the same product without a texel.
const char* const kParticle3DColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_color;
uniform vec4 u_color;

void main()
{
    gl_FragColor = v_color * u_color;
}
)";

}  // namespace shaders
}  // namespace tessel
