#pragma once

#include <string>

#include "tessel/content/font.h"
#include "tessel/math/vec2.h"

namespace tessel {

class BMFontConfiguration;

// A bitmap font: a parsed description file and its page image. Its atlas is
// made whole at once.
class FontFNT : public Font {
public:
    // Autoreleased; null when the description or its page image cannot be
    // loaded.
    static FontFNT* create(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    // Releases every cached description (the director's reset).
    static void purgeCachedData();
    static std::size_t getCachedConfigurationCount();

    ~FontFNT() override;

    // Null when the description has no characters or no line height, or its
    // page image cannot be loaded.
    FontAtlas* createFontAtlas() override;
    // Element i is the kerning between units i and i+1 (the last is 0).
    std::vector<int> getKerningsForText(const std::u16string& text) const override;
    int getKerningForPair(char16_t first, char16_t second) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* _configuration = nullptr;
    Vec2 _imageOffset;  // points
};

}  // namespace tessel
