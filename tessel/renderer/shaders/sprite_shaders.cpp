/*
 * Sources of the 2D programs. Vertex shaders move positions through TS_MVPMatrix, or through
 * TS_PMatrix alone, and pass the colour and texture coordinate on as varyings. A fragment source
 * can only pair with a vertex source that writes the varyings it reads. For example,
 * kPositionColorLengthTextureFrag reads v_color and v_texcoord, which only
 * kPositionColorLengthTextureVert writes.
 */
#include "tessel/renderer/shaders/shader_sources.h"

namespace tessel {
namespace shaders {

// One colour and one point size come from uniforms for the whole draw. gl_PointSize only takes
// effect when points are drawn.
const char* const kPositionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Per-vertex colour with no texture, for kPositionColorFrag.
const char* const kPositionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// a_texCoord.x carries each point's size rather than a coordinate: 8.0 draws an 8-pixel point, and
// a_texCoord.y is ignored.
const char* const kPositionColorTexAsPointsizeVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Texture only, without colour; it pairs with kPositionTextureFrag or kPositionTextureUColorFrag,
// which read nothing but v_texCoord.
const char* const kPositionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The common sprite path: the vertex colour and texture coordinate pass through unchanged, and the
// position goes through the full model-view-projection.
const char* const kPositionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The renderer has already moved these vertices into world space: only the
// projection remains.
const char* const kPositionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TS_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The world-space sprite vertices without their colour: for quads whose
// vertex colours are all opaque white, where the colour multiply leaves every
// texel as it is.
const char* const kPositionTextureNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TS_PMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The attributes are spelled a_texcoord and v_texcoord, unlike the other sources, so the attribute
// binding must use these names. Premultiplying turns colour (1, 0.5, 0, 0.5) into (0.5, 0.25, 0,
// 0.5).
const char* const kPositionColorLengthTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = TS_MVPMatrix * a_position;
}
)";

// The interpolated vertex colour is the pixel colour as it is.
const char* const kPositionColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The texel is drawn untinted, so vertex colour and alpha have no effect.
const char* const kPositionTextureFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord);
}
)";

// The texture holds coverage in alpha only (A8): the colour comes from the vertices.
const char* const kPositionTextureA8ColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(TS_Texture0, v_texCoord).a);
}
)";

// Vertex colour multiplies the texel channel by channel. White (1, 1, 1, 1) leaves the texel
// unchanged, and alpha 0.5 halves its alpha.
const char* const kPositionTextureColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(TS_Texture0, v_texCoord);
}
)";

// With TS_alpha_value 0.5, a texel of alpha 0.5 is discarded and one of 0.51 is drawn. A value of
// 0 drops only fully transparent texels.
const char* const kPositionTextureColorAlphaTestFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float TS_alpha_value;

void main()
{
    vec4 texColor = texture2D(TS_Texture0, v_texCoord);
    // Texels at or below the threshold are not drawn at all, so they leave
    // the depth and stencil buffers alone too.
    if (texColor.a <= TS_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// One uniform colour tints every texel. No vertex colour is read, so this pairs with vertex
// shaders that write only v_texCoord.
const char* const kPositionTextureUColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * u_color;
}
)";

// Solid inside the unit circle around texture coordinate (0, 0), clear outside.
const char* const kPositionColorLengthTextureFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Luminance with the Rec. 709 weights; the vertex colour is not applied.
const char* const kUIGrayScaleFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 c = texture2D(TS_Texture0, v_texCoord);
    float grey = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    gl_FragColor = vec4(grey, grey, grey, c.a);
}
)";

}  // namespace shaders
}  // namespace tessel
