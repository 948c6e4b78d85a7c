#pragma once

#include <string>

#include "tessel/content/font.h"
#include "tessel/math/vec2.h"

namespace tessel {

class FontAtlas;
class Texture2D;
struct TrueTypeConfig;

// One font atlas per font configuration for the whole process. The cache
// holds no reference of its own: each caller that gets an atlas owns one
// reference and gives it back with releaseFontAtlas; the entry goes with the
// last of them.
class FontAtlasCache {
public:
    static FontAtlas* getFontAtlasTTF(const TrueTypeConfig& config);
    static FontAtlas* getFontAtlasFNT(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startChar);
    // False for null or an atlas the cache does not hold (left alone).
    static bool releaseFontAtlas(FontAtlas* atlas);

    // name + "_DYNAMIC_" / "_NEHE_" / "_ASCII_" / "_CUSTOM_" + "df" when the
    // distance field is on + the size.
    static std::string makeAtlasKey(const std::string& name, int size, GlyphSet glyphs, bool distanceField);
    // Atlases currently held.
    static std::size_t getCachedAtlasCount();

    FontAtlasCache() = delete;
};

}  // namespace tessel
