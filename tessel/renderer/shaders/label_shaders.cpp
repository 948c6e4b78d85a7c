/*
 * Fragment sources for text: each reads glyph data from the texture and colours it with
 * u_textColor, mixed with u_effectColor for glow and outline. The result is multiplied by the
 * vertex colour, so a label's vertex colour tints and fades all of it. Coverage or distance is
 * read from texture alpha, and the outline source also reads red as outline coverage.
 */
#include "tessel/renderer/shaders/shader_sources.h"

namespace tessel {
namespace shaders {

// Distance-field glyphs: alpha holds the distance to the outline, 0.5 on it.
const char* const kLabelDistanceFieldNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(TS_Texture0, v_texCoord).a;
    // A narrow ramp around the outline keeps the edge sharp at any scale.
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// The text edge uses the same ramp as the normal distance-field source, 0.5 ± 0.04, and mixes from
// effect colour outside to text colour inside. mu starts where sqrt(dist) passes 0.5, that is at
// dist 0.25. At dist 0.5, sqrt is about 0.71, t is about 0.41 and mu is about 0.37, so the glow
// fades outward from the outline.
const char* const kLabelDistanceFieldGlowFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(TS_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    // The glow fades out over the outer half of the distance range.
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// Plain coverage: texture alpha scales u_textColor's alpha and u_textColor's RGB is the colour, so
// one glyph texture serves every text colour.
const char* const kLabelNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor *
        vec4(u_textColor.rgb, u_textColor.a * texture2D(TS_Texture0, v_texCoord).a);
}
)";

// Outlined glyphs: the glyph's coverage is in alpha, the outline's in red.
const char* const kLabelOutlineFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 sample = texture2D(TS_Texture0, v_texCoord);
    float fontAlpha = sample.a;
    float outlineAlpha = sample.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

}  // namespace shaders
}  // namespace tessel
