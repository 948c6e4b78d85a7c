#include "tessel/renderer/shaders/shader_sources.h"

namespace tessel {
namespace shaders {

// The cube's own vertex positions serve as look-up directions.
const char* const kSkyboxVert = R"(
attribute vec3 a_position;

#ifdef GL_ES
varying mediump vec3 v_reflect;
#else
varying vec3 v_reflect;
#endif

void main()
{
    v_reflect = normalize(TS_NormalMatrix * a_position);
    gl_Position = TS_MVPMatrix * vec4(a_position, 1.0);
}
)";

const char* const kSkyboxFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec3 v_reflect;
uniform samplerCube u_Env;
uniform vec4 u_color;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

}  // namespace shaders
}  // namespace tessel
