#pragma once

// GLSL ES 1.00 sources of the built-in programs. Each is compiled after the
// program prelude (precision lines and the declarations of the engine's TS_
// uniforms); the lit 3D sources also expect the light-count defines in front.
// Which vertex source goes with which fragment source is in shaders.h.

namespace tessel {
namespace shaders {

// 2D: sprites, primitives, labels.
extern const char* const kPositionUColorVert;              // u_color, u_pointSize
extern const char* const kPositionColorVert;
extern const char* const kPositionColorTexAsPointsizeVert;  // point size from a_texCoord.x
extern const char* const kPositionTextureVert;
extern const char* const kPositionTextureColorVert;
extern const char* const kPositionTextureColorNoMVPVert;    // vertices already in world space
extern const char* const kPositionTextureNoMVPVert;         // world space, no colour
extern const char* const kPositionColorLengthTextureVert;   // premultiplies the vertex colour

extern const char* const kPositionColorFrag;
extern const char* const kPositionTextureFrag;
extern const char* const kPositionTextureA8ColorFrag;
extern const char* const kPositionTextureColorFrag;
extern const char* const kPositionTextureColorAlphaTestFrag;
extern const char* const kPositionTextureUColorFrag;
extern const char* const kPositionColorLengthTextureFrag;
extern const char* const kUIGrayScaleFrag;

extern const char* const kLabelDistanceFieldNormalFrag;
extern const char* const kLabelDistanceFieldGlowFrag;
extern const char* const kLabelNormalFrag;
extern const char* const kLabelOutlineFrag;

// 3D: meshes, skinned meshes, lighting.
extern const char* const kMeshPositionTextureVert;
extern const char* const kMeshSkinPositionTextureVert;
extern const char* const kMeshPositionNormalTextureVert;
extern const char* const kMeshSkinPositionNormalTextureVert;

extern const char* const kMeshColorFrag;
extern const char* const kMeshColorTextureFrag;
extern const char* const kMeshColorNormalFrag;
extern const char* const kMeshColorNormalTextureFrag;

// 3D particles, sky box, terrain.
extern const char* const kParticle3DVert;
extern const char* const kParticle3DTextureFrag;
extern const char* const kParticle3DColorFrag;
extern const char* const kSkyboxVert;
extern const char* const kSkyboxFrag;
extern const char* const kTerrainVert;
extern const char* const kTerrainFrag;

}  // namespace shaders
}  // namespace tessel
