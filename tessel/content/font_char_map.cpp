#include "tessel/content/font_char_map.h"

#include <algorithm>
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

// Letters are 16-bit: a map of more cells than that has nothing to add.
constexpr long kMaxCells = 65536;

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

Texture2D* loadTexture(const std::string& file) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    return textures && !file.empty() ? textures->addImage(file) : nullptr;
}

int intValue(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second.asInt();
}

}  // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    const std::string path = files->fullPathForFilename(plistFile);
    const ValueMap dict = files->getValueMapFromFile(path);
    auto nameIt = dict.find("textureFilename");
    const std::string textureName = nameIt == dict.end() ? std::string() : nameIt->second.asString();
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const float scale = contentScale();
    const int itemWidth = static_cast<int>(static_cast<float>(intValue(dict, "itemWidth")) / scale);
    const int itemHeight = static_cast<int>(static_cast<float>(intValue(dict, "itemHeight")) / scale);
    const int firstChar = intValue(dict, "firstChar");
    if (textureName.empty()) {
        log("FontCharMap: %s names no texture", plistFile.c_str());
        return nullptr;
    }
    return create(loadTexture(base + textureName), itemWidth, itemHeight, firstChar);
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
    font->autorelease();
    return font;
}

std::vector<int> FontCharMap::getKerningsForText(const std::u16string& text) const {
    return std::vector<int>(text.size(), 0);
}

FontAtlas* FontCharMap::createFontAtlas() {
    if (!_texture || _itemWidth <= 0 || _itemHeight <= 0) return nullptr;
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;
    const Size size = _texture->getContentSize();
    const long columns = static_cast<long>(size.width / static_cast<float>(_itemWidth));
    const long rows = static_cast<long>(size.height / static_cast<float>(_itemHeight));
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const int advance = static_cast<int>(static_cast<float>(_itemWidth) * contentScale());
    long code = _firstChar;
    long cells = 0;
    for (long row = 0; row < rows && cells < kMaxCells; ++row) {
        for (long column = 0; column < columns && cells < kMaxCells; ++column, ++code, ++cells) {
            LetterDefinition definition;
            definition.letter = static_cast<char16_t>(code & 0xFFFF);
            definition.u = static_cast<float>(column * _itemWidth);
            definition.v = static_cast<float>(row * _itemHeight);
            definition.width = static_cast<float>(_itemWidth);
            definition.height = static_cast<float>(_itemHeight);
            definition.valid = true;
            definition.xAdvance = advance;
            atlas->addLetterDefinition(definition);
        }
    }
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace tessel
