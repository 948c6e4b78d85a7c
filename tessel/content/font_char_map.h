#pragma once

#include <string>

#include "tessel/content/font.h"
#include "tessel/core/value.h"
#include "tessel/math/size.h"

namespace tessel {

class Texture2D;

// A font of one image cut into equal cells holding consecutive character
// codes, row by row from the first character.
class FontCharMap : public Font {
public:
    // Letters are 16-bit: no map holds more cells than that.
    static constexpr long kMaxCells = 65536;

    // What a character-map property list says.
    struct Settings {
        std::string textureFile;  // full path
        int itemWidth = 0;        // points
        int itemHeight = 0;
        int firstChar = 0;
    };
    // Reads "textureFilename" (relative to the list's directory),
    // "itemWidth" and "itemHeight" (pixels, divided by the content scale)
    // and "firstChar". False, with a log line, without a texture name or
    // with a cell size not above 0.
    static bool readSettings(const ValueMap& dict, const std::string& plistPath, float contentScale,
                             Settings& out);
    // Whole cells of the size in a texture of that size, at most kMaxCells.
    static long cellCount(const Size& textureSize, int itemWidth, int itemHeight);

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
