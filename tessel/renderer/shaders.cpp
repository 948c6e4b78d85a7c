/*
 * Builds the two tables the program cache reads: every built-in program's key with the vertex and
 * fragment sources it is compiled from, and the colourless twins that stand in for two of those
 * programs. Each table is a function-local static, built on the first call and returned by
 * reference. Its entries hold pointers to string literals and namespace-scope constants, so they
 * stay valid for as long as the caller can use them.
 */
#include "tessel/renderer/shaders.h"

#include "tessel/renderer/shaders/shader_sources.h"

namespace tessel {

// Sources are shared: one vertex source serves many fragment sources, and some keys differ only in
// the pair they name. needsLightHeader is true only for the three entries built from the lit mesh
// sources, which test the light-count defines.
const std::vector<BuiltinProgramSource>& builtinProgramSources() {
    using namespace shaders;
    // The cache loads the programs in this order.
    static const std::vector<BuiltinProgramSource> kPrograms = {
        {SHADER_NAME_POSITION_TEXTURE_COLOR, kPositionTextureColorVert, kPositionTextureColorFrag, false},
        {SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, kPositionTextureColorNoMVPVert,
         kPositionTextureColorFrag, false},
        {SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, kPositionTextureColorVert,
         kPositionTextureColorAlphaTestFrag, false},
        {SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, kPositionTextureColorNoMVPVert,
         kPositionTextureColorAlphaTestFrag, false},
        {SHADER_NAME_POSITION_COLOR, kPositionColorVert, kPositionColorFrag, false},
        {SHADER_NAME_POSITION_COLOR_TEX_AS_POINTSIZE, kPositionColorTexAsPointsizeVert,
         kPositionColorFrag, false},
        {SHADER_NAME_POSITION_COLOR_NO_MVP, kPositionTextureColorNoMVPVert, kPositionColorFrag, false},
        {SHADER_NAME_POSITION_TEXTURE, kPositionTextureVert, kPositionTextureFrag, false},
        {SHADER_NAME_POSITION_TEXTURE_U_COLOR, kPositionTextureVert, kPositionTextureUColorFrag, false},
        {SHADER_NAME_POSITION_TEXTURE_A8_COLOR, kPositionTextureColorVert, kPositionTextureA8ColorFrag,
         false},
        {SHADER_NAME_POSITION_U_COLOR, kPositionUColorVert, kPositionColorFrag, false},
        {SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, kPositionColorLengthTextureVert,
         kPositionColorLengthTextureFrag, false},
        {SHADER_NAME_UI_GRAY_SCALE, kPositionTextureColorNoMVPVert, kUIGrayScaleFrag, false},
        {SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, kPositionTextureColorVert, kLabelDistanceFieldNormalFrag,
         false},
        {SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, kPositionTextureColorVert, kLabelDistanceFieldGlowFrag,
         false},
        {SHADER_NAME_LABEL_NORMAL, kPositionTextureColorVert, kLabelNormalFrag, false},
        {SHADER_NAME_LABEL_OUTLINE, kPositionTextureColorVert, kLabelOutlineFrag, false},
        {SHADER_3D_POSITION, kMeshPositionTextureVert, kMeshColorFrag, false},
        {SHADER_3D_POSITION_TEXTURE, kMeshPositionTextureVert, kMeshColorTextureFrag, false},
        {SHADER_3D_SKINPOSITION_TEXTURE, kMeshSkinPositionTextureVert, kMeshColorTextureFrag, false},
        {SHADER_3D_POSITION_NORMAL, kMeshPositionNormalTextureVert, kMeshColorNormalFrag, true},
        {SHADER_3D_POSITION_NORMAL_TEXTURE, kMeshPositionNormalTextureVert, kMeshColorNormalTextureFrag,
         true},
        {SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, kMeshSkinPositionNormalTextureVert,
         kMeshColorNormalTextureFrag, true},
        {SHADER_3D_PARTICLE_COLOR, kParticle3DVert, kParticle3DColorFrag, false},
        {SHADER_3D_PARTICLE_TEXTURE, kParticle3DVert, kParticle3DTextureFrag, false},
        {SHADER_3D_SKYBOX, kSkyboxVert, kSkyboxFrag, false},
        {SHADER_3D_TERRAIN, kTerrainVert, kTerrainFrag, false},
    };
    // Later calls return the same vector and do not rebuild it.
    return kPrograms;
}

// Each twin keeps its program's transform path, the no-MVP vertex source for the no-MVP program.
// It drops only the vertex colour, so its pixels match only when every vertex is opaque white.
const std::vector<UntintedProgramSource>& untintedProgramSources() {
    using namespace shaders;
    // The twin keys start with "(untinted) " and match none of the SHADER_NAME constants, so a
    // lookup by a public key never finds a twin. Neither twin needs the light header.
    static const std::vector<UntintedProgramSource> kVariants = {
        {SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
         {"(untinted) ShaderPositionTextureColor_noMVP", kPositionTextureNoMVPVert, kPositionTextureFrag, false}},
        {SHADER_NAME_POSITION_TEXTURE_COLOR,
         {"(untinted) ShaderPositionTextureColor", kPositionTextureVert, kPositionTextureFrag, false}},
    };
    // Built once on the first call, like the built-in table.
    return kVariants;
}

}  // namespace tessel
