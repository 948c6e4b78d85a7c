#pragma once

#include <string>

#include "tessel/content/font.h"

namespace tessel {

class Texture2D;

// A font of one image cut into equal cells holding consecutive character
// codes, row by row from the first character.
class FontCharMap : public Font {
public:
    // From a property list with "textureFilename", "itemWidth",
    // "itemHeight" and "firstChar". Autoreleased; null when the image cannot
    // be loaded or a cell size is not above 0.
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int firstChar);
    // The texture is not retained until the atlas is made.
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int firstChar);

    FontAtlas* createFontAtlas() override;
    // All zero: character maps have no kerning.
    std::vector<int> getKerningsForText(const std::u16string& text) const override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int firstChar)
        : _texture(texture), _itemWidth(itemWidth), _itemHeight(itemHeight), _firstChar(firstChar) {}

    Texture2D* _texture = nullptr;
    int _itemWidth = 0;
    int _itemHeight = 0;
    int _firstChar = 0;
};

}  // namespace tessel
