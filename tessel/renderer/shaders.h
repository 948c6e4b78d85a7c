#pragma once

#include <vector>

namespace tessel {

// Keys of the built-in programs in the program cache.
constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
constexpr const char* SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
constexpr const char* SHADER_NAME_POSITION_COLOR_TEX_AS_POINTSIZE = "ShaderPositionColorTexAsPointsize";
constexpr const char* SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
constexpr const char* SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
constexpr const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
constexpr const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
constexpr const char* SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
constexpr const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
constexpr const char* SHADER_NAME_UI_GRAY_SCALE = "ShaderUIGrayScale";
constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
constexpr const char* SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
constexpr const char* SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
constexpr const char* SHADER_3D_POSITION = "Shader3DPosition";
constexpr const char* SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
constexpr const char* SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
constexpr const char* SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
constexpr const char* SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
constexpr const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
constexpr const char* SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
constexpr const char* SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
constexpr const char* SHADER_3D_SKYBOX = "Shader3DSkybox";
constexpr const char* SHADER_3D_TERRAIN = "Shader3DTerrain";

// One built-in program: its key and the sources it is made from.
struct BuiltinProgramSource {
    const char* key;
    const char* vertexSource;
    const char* fragmentSource;
    // Both sources need the light-count defines in front of them.
    bool needsLightHeader;
};

// Every built-in program, in the order the program cache loads them.
const std::vector<BuiltinProgramSource>& builtinProgramSources();

// A built-in program's colourless twin: the same vertex positions and
// texture coordinates, the texel as it is. It draws the same pixels as its
// program when every vertex colour is opaque white (the colour multiply is
// then by exactly 1.0) and spares the rasteriser the colour. Engine-internal:
// the program cache builds it on first use, under no key callers can ask for.
struct UntintedProgramSource {
    const char* programKey;  // the built-in program it stands in for
    BuiltinProgramSource source;
};

const std::vector<UntintedProgramSource>& untintedProgramSources();

}  // namespace tessel
