/*
 * Keeps one process-wide map from a text key to a font atlas, so every request with the same font
 * settings gets the same atlas. Each getter builds a key from its arguments and returns a hit from
 * cached with one more reference. On a miss it makes the font, asks it for an atlas and stores
 * that under the key. The map adds no reference of its own, and releaseFontAtlas drops the entry
 * only when the reference being given back is the last one, so every getter call must be paired
 * with a release.
 */
#include "tessel/content/font_atlas_cache.h"

#include <unordered_map>

#include "tessel/content/font_atlas.h"
#include "tessel/content/font_char_map.h"
#include "tessel/content/font_fnt.h"
#include "tessel/content/font_free_type.h"
#include "tessel/core/director.h"
#include "tessel/core/string_utils.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {

namespace {

// Function-local static, built on first use, so it exists whenever any getter runs.
std::unordered_map<std::string, FontAtlas*>& atlases() {
    static std::unordered_map<std::string, FontAtlas*> map;
    return map;
}

// The same form makeAtlasKey gives for a custom glyph set of size 0 without a distance field.
const std::string kCustomSuffix = "_CUSTOM_0";

// The cached atlas with one more reference, or null.
FontAtlas* cached(const std::string& key) {
    auto it = atlases().find(key);
    if (it == atlases().end()) return nullptr;
    // The caller gets its own reference; the map keeps none.
    it->second->retain();
    return it->second;
}

FontAtlas* store(const std::string& key, FontAtlas* atlas) {
    // A null atlas is not stored, so a failed build is tried again on the next request for the
    // same key.
    if (atlas) atlases()[key] = atlas;
    return atlas;
}

// FontCharMap::create returns null for a bad texture or cell size, and that failure stops here.
FontAtlas* charMapAtlas(const std::string& key, FontCharMap* font) {
    if (!font) return nullptr;
    return store(key, font->createFontAtlas());
}

}  // namespace

// For example, "a.ttf" at 24 with the dynamic set and a distance field gives "a.ttf_DYNAMIC_df24".
std::string FontAtlasCache::makeAtlasKey(const std::string& name, int size, GlyphSet glyphs, bool distanceField) {
    std::string key = name;
    switch (glyphs) {
        case GlyphSet::DYNAMIC:
            key += "_DYNAMIC_";
            break;
        case GlyphSet::NEHE:
            key += "_NEHE_";
            break;
        case GlyphSet::ASCII:
            key += "_ASCII_";
            break;
        case GlyphSet::CUSTOM:
            key += "_CUSTOM_";
            break;
    }
    if (distanceField) key += "df";
    key += std::to_string(size);
    return key;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TrueTypeConfig& config) {
    // An outline turns the distance field off, so outlined fonts always use the requested size.
    const bool distanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    // With a distance field the size comes from FontFreeType::kDistanceFontSize divided by the
    // content scale, not from config.fontSize, so all distance-field requests for one file and
    // outline share one atlas.
    const int size = distanceField
                         ? static_cast<int>(static_cast<float>(FontFreeType::kDistanceFontSize) /
                                            Director::getInstance()->getContentScaleFactor())
                         : config.fontSize;
    // The outline size is appended, so "a.ttf" at 24 with outline 0 and with outline 2 are
    // separate atlases.
    const std::string key = makeAtlasKey(config.fontFilePath, size, GlyphSet::DYNAMIC, distanceField) + "_outline_" +
                            std::to_string(config.outlineSize);
    if (FontAtlas* atlas = cached(key)) return atlas;
    FontFreeType* font = FontFreeType::create(config.fontFilePath, size, config.glyphs, config.customGlyphs,
                                              distanceField, config.outlineSize);
    if (!font) return nullptr;
    // createFontAtlas gives up the font's own reference, so only the atlas keeps the font.
    return store(key, font->createFontAtlas());
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fntFile, const Vec2& imageOffset) {
    // The offset is not part of the key: later offsets share the first atlas.
    const std::string key = fntFile + kCustomSuffix;
    if (FontAtlas* atlas = cached(key)) return atlas;
    FontFNT* font = FontFNT::create(fntFile, imageOffset);
    if (!font) return nullptr;
    return store(key, font->createFontAtlas());
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    const std::string key = plistFile + kCustomSuffix;
    if (FontAtlas* atlas = cached(key)) return atlas;
    return charMapAtlas(key, FontCharMap::create(plistFile));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar) {
    if (!texture) return nullptr;
    // Keyed by the texture's GL name and the cell layout, so two maps that cut the same texture
    // differently get separate atlases.
    const std::string key = formatString("name:%u_%d_%d_%d", texture->getGLName(), itemWidth, itemHeight, startChar) +
                            kCustomSuffix;
    if (FontAtlas* atlas = cached(key)) return atlas;
    return charMapAtlas(key, FontCharMap::create(texture, itemWidth, itemHeight, startChar));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startChar) {
    std::string name = formatString("name:%s_%d_%d_%d", charMapFile.c_str(), itemWidth, itemHeight, startChar);
    // Caps the name at 249 characters, so the key with its suffix is at most 258 long. Names that
    // agree in their first 249 characters share one key.
    if (name.size() > 249) name.resize(249);
    const std::string key = name + kCustomSuffix;
    if (FontAtlas* atlas = cached(key)) return atlas;
    return charMapAtlas(key, FontCharMap::create(charMapFile, itemWidth, itemHeight, startChar));
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas) return false;
    auto& map = atlases();
    // Linear search by pointer, since no key is passed in.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second != atlas) continue;
        // A count of 1 means this caller holds the last reference. The entry is erased before the
        // release so the map never keeps a freed pointer.
        if (atlas->getReferenceCount() == 1) map.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

std::size_t FontAtlasCache::getCachedAtlasCount() { return atlases().size(); }

}  // namespace tessel
