/*
 * Loads bitmap fonts from a description file and its page image, and turns them into atlases.
 * Parsed descriptions are cached by file name. The cache holds one reference to each, and every
 * FontFNT holds one more, so purgeCachedData can empty the cache while live fonts keep theirs.
 * create succeeds only when both the description and its page image load. createFontAtlas builds
 * every letter at once from the description, converts pixel rectangles to points and adds the page
 * image as texture 0.
 */
#include "tessel/content/font_fnt.h"

#include <new>
#include <unordered_map>

#include "tessel/content/bm_font_configuration.h"
#include "tessel/content/font_atlas.h"
#include "tessel/content/font_purges.h"
#include "tessel/core/director.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {

namespace {

std::unordered_map<std::string, BMFontConfiguration*>& configurations() {
    static std::unordered_map<std::string, BMFontConfiguration*> cache;
    return cache;
}

Texture2D* pageImage(const BMFontConfiguration& configuration) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    // Null when there is no texture cache or the description names no atlas image.
    if (!textures || configuration.getAtlasName().empty()) return nullptr;
    return textures->addImage(configuration.getAtlasName());
}

}  // namespace

BMFontConfiguration* loadBitmapFontConfiguration(const std::string& fntFile) {
    auto& cache = configurations();
    auto it = cache.find(fntFile);
    // A cached description is returned without a new reference; a font that keeps it retains it
    // itself.
    if (it != cache.end()) return it->second;
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (!configuration) return nullptr;
    // Called each time a new description is stored, before the cache gains the entry.
    registerFontPurges();
    // The cache's own reference, given back by purgeCachedData.
    configuration->retain();
    cache.emplace(fntFile, configuration);
    return configuration;
}

void FontFNT::purgeCachedData() {
    auto& cache = configurations();
    for (auto& entry : cache) entry.second->release();
    cache.clear();
}

std::size_t FontFNT::getCachedConfigurationCount() { return configurations().size(); }

FontFNT* FontFNT::create(const std::string& fntFile, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = loadBitmapFontConfiguration(fntFile);
    // The page image is loaded here only to check that it exists; createFontAtlas fetches it
    // again.
    if (!configuration || !pageImage(*configuration)) return nullptr;
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (!font) return nullptr;
    font->autorelease();
    return font;
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration),
      _imageOffset(imageOffset / Director::getInstance()->getContentScaleFactor()) {
    // Keeps the description alive past purgeCachedData; the destructor gives this reference back.
    _configuration->retain();
}

FontFNT::~FontFNT() { _configuration->release(); }

std::vector<int> FontFNT::getKerningsForText(const std::u16string& text) const {
    std::vector<int> kernings(text.size(), 0);
    // "AV" gives { kerning(A, V), 0 }. Element i is the pair that starts at i, whereas
    // FontFreeType puts a pair at its second letter.
    for (size_t i = 0; i + 1 < text.size(); ++i) kernings[i] = getKerningForPair(text[i], text[i + 1]);
    return kernings;
}

int FontFNT::getKerningForPair(char16_t first, char16_t second) const {
    const auto& kernings = _configuration->getKernings();
    // Pairs missing from the description kern by 0.
    auto it = kernings.find(BMFontConfiguration::kerningKey(first, second));
    return it == kernings.end() ? 0 : it->second;
}

FontAtlas* FontFNT::createFontAtlas() {
    const BMFontConfiguration& configuration = *_configuration;
    if (configuration.getDefinitions().empty() || configuration.getCharacterSet().empty() ||
        configuration.getCommonHeight() == 0) {
        return nullptr;
    }
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;
    atlas->setLineHeight(static_cast<float>(configuration.getCommonHeight()));

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const BMFontDef& character : configuration.getDefinitions()) {
        LetterDefinition definition;
        definition.letter = static_cast<char16_t>(character.id & 0xFFFF);
        // A glyph at pixel x 20 at scale 2 gets u = 10, and then the offset is added.
        definition.u = character.rect.origin.x / scale + _imageOffset.x;
        definition.v = character.rect.origin.y / scale + _imageOffset.y;
        definition.width = character.rect.size.width / scale;
        definition.height = character.rect.size.height / scale;
        // Offsets and advance are copied as given, without the scale division applied to the
        // rectangle.
        definition.offsetX = character.xOffset;
        definition.offsetY = character.yOffset;
        definition.textureId = 0;
        definition.valid = true;
        definition.xAdvance = character.xAdvance;
        atlas->addLetterDefinition(definition);
    }

    Texture2D* texture = pageImage(configuration);
    // The letters are already added, so the half-built atlas is released rather than returned.
    if (!texture) {
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

}  // namespace tessel
