/*
 * Builds character-map fonts, in which one texture is cut into equal cells holding consecutive
 * character codes, and turns them into atlases. A map comes from a property list (read by
 * readSettings, which resolves the texture path and cell size), from an image file, or from a
 * texture already loaded. All three routes end in the texture overload, which checks the cell size
 * and makes an autoreleased font. createFontAtlas then walks the cells row by row, gives each one
 * a letter definition and adds the texture as page 0.
 */
#include "tessel/content/font_char_map.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/content/font_atlas.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/value.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {

namespace {

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

Texture2D* loadTexture(const std::string& file) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    // Null for an empty file name or when there is no texture cache; create turns a null texture
    // into a null font.
    return textures && !file.empty() ? textures->addImage(file) : nullptr;
}

int intValue(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    // A missing key reads as 0, which makes a missing cell size fail the check in readSettings.
    return it == map.end() ? 0 : it->second.asInt();
}

}  // namespace

bool FontCharMap::readSettings(const ValueMap& dict, const std::string& plistPath, float contentScale,
                               Settings& out) {
    auto nameIt = dict.find("textureFilename");
    const std::string textureName = nameIt == dict.end() ? std::string() : nameIt->second.asString();
    if (textureName.empty()) {
        log("FontCharMap: %s names no texture", plistPath.c_str());
        return false;
    }
    const size_t slash = plistPath.find_last_of('/');
    // Keeps the directory with its trailing slash: "a/b.plist" naming "c.png" gives "a/c.png". A
    // list path with no slash leaves the name unchanged.
    const std::string base = slash == std::string::npos ? std::string() : plistPath.substr(0, slash + 1);
    // A scale not above 0 is treated as 1, so the divisions below never divide by zero.
    const float scale = contentScale > 0.0f ? contentScale : 1.0f;
    out.textureFile = base + textureName;
    // Pixels to points: an itemWidth of 64 at scale 2 gives 32. The int cast truncates, so 1 at
    // scale 2 gives 0 and fails the check below.
    out.itemWidth = static_cast<int>(static_cast<float>(intValue(dict, "itemWidth")) / scale);
    out.itemHeight = static_cast<int>(static_cast<float>(intValue(dict, "itemHeight")) / scale);
    out.firstChar = intValue(dict, "firstChar");
    if (out.itemWidth <= 0 || out.itemHeight <= 0) {
        log("FontCharMap: cells of %d x %d in %s cannot cut a character map", out.itemWidth, out.itemHeight,
            plistPath.c_str());
        return false;
    }
    return true;
}

long FontCharMap::cellCount(const Size& textureSize, int itemWidth, int itemHeight) {
    // Written with ! so that a NaN size also gives 0 cells.
    if (itemWidth <= 0 || itemHeight <= 0 || !(textureSize.width > 0.0f) || !(textureSize.height > 0.0f)) return 0;
    const double columns = std::floor(static_cast<double>(textureSize.width) / itemWidth);
    const double rows = std::floor(static_cast<double>(textureSize.height) / itemHeight);
    // For example, a 256 x 64 texture with 16 x 16 cells gives 16 columns times 4 rows, or 64
    // cells. Partial cells at the right or bottom edge are not counted.
    return static_cast<long>(std::min(columns * rows, static_cast<double>(kMaxCells)));
}

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    const std::string path = files->fullPathForFilename(plistFile);
    Settings settings;
    if (!readSettings(files->getValueMapFromFile(path), path, contentScale(), settings)) return nullptr;
    // A texture that fails to load reaches the next overload as null and gives a null font.
    return create(loadTexture(settings.textureFile), settings.itemWidth, settings.itemHeight, settings.firstChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int firstChar) {
    return create(loadTexture(charMapFile), itemWidth, itemHeight, firstChar);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int firstChar) {
    if (!texture) return nullptr;
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap: cells of %d x %d cannot cut a character map", itemWidth, itemHeight);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, firstChar);
    if (!font) return nullptr;
    // Autoreleased, so a caller that keeps the font must retain it.
    font->autorelease();
    return font;
}

std::vector<int> FontCharMap::getKerningsForText(const std::u16string& text) const {
    // One 0 for each UTF-16 unit of the text.
    return std::vector<int>(text.size(), 0);
}

FontAtlas* FontCharMap::createFontAtlas() {
    if (!_texture || _itemWidth <= 0 || _itemHeight <= 0) return nullptr;
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;
    const Size size = _texture->getContentSize();
    // Columns truncate as in cellCount. When the texture is narrower than a cell this is 0, but
    // cellCount is then 0 as well, so the loop never runs and nothing divides by it.
    const long columns = static_cast<long>(size.width / static_cast<float>(_itemWidth));
    const long cells = cellCount(size, _itemWidth, _itemHeight);
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    // Every letter gets the same advance: the cell width scaled back by the content scale.
    const int advance = static_cast<int>(static_cast<float>(_itemWidth) * contentScale());
    long code = _firstChar;
    // The cell index and the code advance together. With firstChar 32 and 16 columns of 16 x 16,
    // cell 17 is code 49 at row 1, column 1, so u = 16 and v = 16.
    for (long cell = 0; cell < cells; ++cell, ++code) {
        const long row = cell / columns;
        const long column = cell % columns;
        LetterDefinition definition;
        // Codes past 0xFFFF wrap around to 0.
        definition.letter = static_cast<char16_t>(code & 0xFFFF);
        definition.u = static_cast<float>(column * _itemWidth);
        definition.v = static_cast<float>(row * _itemHeight);
        definition.width = static_cast<float>(_itemWidth);
        definition.height = static_cast<float>(_itemHeight);
        definition.valid = true;
        definition.xAdvance = advance;
        atlas->addLetterDefinition(definition);
    }
    // The whole map is one texture, added as page 0.
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace tessel
