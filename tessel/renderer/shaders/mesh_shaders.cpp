/*
 * Shader sources for 3D meshes: vertex sources for static and skinned meshes, with or without
 * normals, and fragment sources that colour with u_color, optionally times a texel and a lighting
 * factor. The unlit vertex sources go straight to clip space with TS_MVPMatrix. The lit ones stop
 * in eye space with TS_MVMatrix, derive the light vectors and normal there, and only then apply
 * TS_PMatrix. A lit vertex source and a lit fragment source are compiled with the same defines, so
 * the light varyings they declare agree in name and array size. Every vertex source flips v, so
 * the fragment sources sample with v_texCoord as given.
 */
#include "tessel/renderer/shaders/shader_sources.h"

// The lit sources expect MAX_DIRECTIONAL_LIGHT_NUM, MAX_POINT_LIGHT_NUM and
// MAX_SPOT_LIGHT_NUM to be defined in front of them; the code of a light kind
// is compiled only when its maximum is above 0.

namespace tessel {
namespace shaders {

// Texture rows are stored top-down in model files: v is flipped.
const char* const kMeshPositionTextureVert = R"(
#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

attribute vec4 a_position;
attribute vec2 a_texCoord;

void main()
{
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = TS_MVPMatrix * a_position;
}
)";

// Linear blend skinning: each joint is three vec4 rows in u_matrixPalette, so joint j fills
// entries 3j to 3j+2, and a_blendIndex components must lie in 0 to 59. The weighted rows are
// summed, and each summed row is dotted with (position, 1), so the row's w acts as the
// translation. Example: weights (0.75, 0.25, 0, 0) and indices (5, 2, …) give rows
// 0.75·palette[15..17] + 0.25·palette[6..8]. The third weight is 0, so the third and fourth slots
// are never read. The first slot is always read, even at weight 0.
const char* const kMeshSkinPositionTextureVert = R"(
#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;

// Blends the bone rows (three vec4 per joint) of up to four joints. Weights
// after the first zero weight are ignored, so unused slots need no valid index.
void getSkinningRows(out vec4 row1, out vec4 row2, out vec4 row3)
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    row1 = u_matrixPalette[matrixIndex] * blendWeight;
    row2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    row3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0) {
        matrixIndex = int(a_blendIndex[1]) * 3;
        row1 += u_matrixPalette[matrixIndex] * blendWeight;
        row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0) {
            matrixIndex = int(a_blendIndex[2]) * 3;
            row1 += u_matrixPalette[matrixIndex] * blendWeight;
            row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0) {
                matrixIndex = int(a_blendIndex[3]) * 3;
                row1 += u_matrixPalette[matrixIndex] * blendWeight;
                row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }
}

void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    getSkinningRows(row1, row2, row3);
    vec4 position = vec4(a_position, 1.0);
    vec4 skinnedPosition = vec4(dot(position, row1), dot(position, row2), dot(position, row3), 1.0);
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = TS_MVPMatrix * skinnedPosition;
}
)";

// Lit static mesh: the light vectors subtract the eye-space vertex position from the light
// positions, so those uniforms must hold eye-space positions. The fragment stage compares the
// vectors with the eye-space normal from TS_NormalMatrix. Directional lights get no varying,
// because the fragment stage reads their direction straight from a uniform. With every maximum at
// 0, USES_LIGHTING is 0, no light varyings or normal are declared, and computeLightVectors has an
// empty body. The source then reduces to an unlit textured transform.
const char* const kMeshPositionNormalTextureVert = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0)
#define USES_LIGHTING 1
#else
#define USES_LIGHTING 0
#endif

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if USES_LIGHTING
varying vec3 v_normal;
#endif

// Vectors from the vertex to each point and spot light, in eye space.
void computeLightVectors(vec4 eyePosition)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - eyePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;
#endif
}

attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

void main()
{
    vec4 eyePosition = TS_MVMatrix * a_position;
    computeLightVectors(eyePosition);
#if USES_LIGHTING
    v_normal = TS_NormalMatrix * a_normal;
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = TS_PMatrix * eyePosition;
}
)";

// Skinned lit mesh: the static lit source's light code, run on a skinned position, so the light
// vectors use the deformed vertex. The normal goes through the same blended rows as (normal, 0),
// which drops each row's w (the translation), and then through TS_NormalMatrix. a_position is a
// vec3 here and w is set to 1 before skinning. computeLightVectors and getSkinningRows are the
// same text as in the other vertex sources, so a change must be made to every copy.
const char* const kMeshSkinPositionNormalTextureVert = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0)
#define USES_LIGHTING 1
#else
#define USES_LIGHTING 0
#endif

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if USES_LIGHTING
varying vec3 v_normal;
#endif

// Vectors from the vertex to each point and spot light, in eye space.
void computeLightVectors(vec4 eyePosition)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - eyePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;
#endif
}

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

// Blends the bone rows (three vec4 per joint) of up to four joints. Weights
// after the first zero weight are ignored, so unused slots need no valid index.
void getSkinningRows(out vec4 row1, out vec4 row2, out vec4 row3)
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    row1 = u_matrixPalette[matrixIndex] * blendWeight;
    row2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    row3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0) {
        matrixIndex = int(a_blendIndex[1]) * 3;
        row1 += u_matrixPalette[matrixIndex] * blendWeight;
        row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0) {
            matrixIndex = int(a_blendIndex[2]) * 3;
            row1 += u_matrixPalette[matrixIndex] * blendWeight;
            row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0) {
                matrixIndex = int(a_blendIndex[3]) * 3;
                row1 += u_matrixPalette[matrixIndex] * blendWeight;
                row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }
}

void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    getSkinningRows(row1, row2, row3);
    vec4 position = vec4(a_position, 1.0);
    vec4 skinnedPosition = vec4(dot(position, row1), dot(position, row2), dot(position, row3), 1.0);
    vec4 eyePosition = TS_MVMatrix * skinnedPosition;
    computeLightVectors(eyePosition);
#if USES_LIGHTING
    vec4 normal = vec4(a_normal, 0.0);
    v_normal = TS_NormalMatrix * vec3(dot(normal, row1), dot(normal, row2), dot(normal, row3));
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = TS_PMatrix * eyePosition;
}
)";

// Flat colour: every fragment is u_color, alpha included, with no texture or lighting. The
// built-in table pairs it with the unlit textured vertex source.
const char* const kMeshColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Unlit texture: the texel times u_color, component by component. A u_color of (1, 1, 1, 1) shows
// the texture as stored, and its alpha fades the mesh. The table uses it for both the static and
// the skinned unlit textured programs.
const char* const kMeshColorTextureFrag = R"(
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

// Lit flat colour: u_color times ambient plus the diffuse term of every light; the factor's alpha
// is fixed at 1, so u_color's alpha passes unchanged. Directional directions are negated to face
// the light. Point and spot attenuation is 1 − (distance/range)², clamped: at range 10 (inverse
// 0.1), distance 5 gives 0.75 and distance 10 or more gives 0. A spot then scales this by
// smoothstep from the outer to the inner cone cosine: with outer 0.8 and inner 0.9, an angle
// cosine of 0.85 gives 0.5.
const char* const kMeshColorNormalFrag = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0)
#define USES_LIGHTING 1
#else
#define USES_LIGHTING 0
#endif

#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;

#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if USES_LIGHTING
uniform vec3 u_AmbientLightSourceColor;
varying vec3 v_normal;

vec3 computeLighting(vec3 normalVector, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    float diffuse = max(dot(normalVector, lightDirection), 0.0);
    return lightColor * diffuse * attenuation;
}

// Ambient plus the diffuse term of every light.
vec4 lightingFactor()
{
    vec3 normal = normalize(v_normal);
    vec4 combinedColor = vec4(u_AmbientLightSourceColor, 1.0);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        vec3 lightDirection = normalize(u_DirLightSourceDirection[i] * 2.0);
        combinedColor.xyz += computeLighting(normal, -lightDirection, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 dir = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);
        combinedColor.xyz += computeLighting(normal, normalize(v_vertexToPointLightDirection[i]),
                                             u_PointLightSourceColor[i], attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 dir = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);
        vec3 vertexToSpotLight = normalize(v_vertexToSpotLightDirection[i]);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        float angleCos = dot(spotDirection, -vertexToSpotLight);
        attenuation = clamp(attenuation * smoothstep(u_SpotLightSourceOuterAngleCos[i],
                                                     u_SpotLightSourceInnerAngleCos[i], angleCos),
                            0.0, 1.0);
        combinedColor.xyz += computeLighting(normal, vertexToSpotLight,
                                             u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return combinedColor;
}
#endif

void main()
{
#if USES_LIGHTING
    gl_FragColor = u_color * lightingFactor();
#else
    gl_FragColor = u_color;
#endif
}
)";

// Lit texture: the same lighting as the flat lit source, times the texel and u_color. With every
// maximum at 0 it gives the same result as kMeshColorTextureFrag. computeLighting and
// lightingFactor are the same text as in the flat lit source, so a change to the lighting must be
// made in both. The table uses it for the static and skinned lit textured programs, both compiled
// with the light header.
const char* const kMeshColorNormalTextureFrag = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0)
#define USES_LIGHTING 1
#else
#define USES_LIGHTING 0
#endif

#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;

#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if USES_LIGHTING
uniform vec3 u_AmbientLightSourceColor;
varying vec3 v_normal;

vec3 computeLighting(vec3 normalVector, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    float diffuse = max(dot(normalVector, lightDirection), 0.0);
    return lightColor * diffuse * attenuation;
}

// Ambient plus the diffuse term of every light.
vec4 lightingFactor()
{
    vec3 normal = normalize(v_normal);
    vec4 combinedColor = vec4(u_AmbientLightSourceColor, 1.0);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        vec3 lightDirection = normalize(u_DirLightSourceDirection[i] * 2.0);
        combinedColor.xyz += computeLighting(normal, -lightDirection, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 dir = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);
        combinedColor.xyz += computeLighting(normal, normalize(v_vertexToPointLightDirection[i]),
                                             u_PointLightSourceColor[i], attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 dir = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);
        vec3 vertexToSpotLight = normalize(v_vertexToSpotLightDirection[i]);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        float angleCos = dot(spotDirection, -vertexToSpotLight);
        attenuation = clamp(attenuation * smoothstep(u_SpotLightSourceOuterAngleCos[i],
                                                     u_SpotLightSourceInnerAngleCos[i], angleCos),
                            0.0, 1.0);
        combinedColor.xyz += computeLighting(normal, vertexToSpotLight,
                                             u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return combinedColor;
}
#endif

void main()
{
#if USES_LIGHTING
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * u_color * lightingFactor();
#else
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * u_color;
#endif
}
)";


}  // namespace shaders
}  // namespace tessel
