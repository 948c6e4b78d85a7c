#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

class Font;
class FontFreeType;
class Texture2D;

// Where one letter's image lies in an atlas page and how it sits on the
// pen. u, v, width and height are in points; offsets and the advance in
// pixels (offsetY downwards from the top of the line).
struct LetterDefinition {
    char16_t letter = 0;
    float u = 0.0f;
    float v = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int textureId = 0;
    bool valid = false;
    int xAdvance = 0;
};

// The texture pages holding a font's letter images and the table of where
// each letter lies. Atlases of TrueType fonts grow: letters are rendered
// into a 512 x 512 page buffer the atlas keeps as a text needs them, a full
// page is uploaded and a new one started, and the rows changed since the
// last upload reach the GPU once, at the next updateTextures.
class FontAtlas : public Ref {
public:
    static constexpr int kPageSize = 512;
    // Room around distance-field letters (twice the field's spread).
    static constexpr int kDistanceFieldPadding = 6;

    // Retains the font. For a TrueType font the line height, ascender and
    // page layout come from it and page 0 is made; other fonts add their
    // pages themselves.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // False when a TrueType atlas could not make its first page.
    bool isUsable() const { return _usable; }

    void addLetterDefinition(const LetterDefinition& definition);
    // False, with `out.valid` cleared, for a letter the atlas does not hold.
    bool getLetterDefinition(char16_t letter, LetterDefinition& out) const;
    bool hasLetter(char16_t letter) const { return _letters.count(letter) != 0; }
    std::size_t getLetterCount() const { return _letters.size(); }

    // Renders the letters of the text the atlas lacks into its pages. False
    // for fonts other than TrueType; true otherwise, also for an empty text.
    bool prepareLetters(const std::u16string& text);
    // Uploads the page rows written since the last upload.
    void updateTextures();

    // Retains the texture as that page.
    void addTexture(Texture2D* texture, int page);
    // Null when the page does not exist.
    Texture2D* getTexture(int page) const;
    int getPageCount() const { return static_cast<int>(_pages.size()); }

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float lineHeight) { _lineHeight = lineHeight; }
    Font* getFont() const { return _font; }

private:
    bool startPage();
    void uploadRows(int fromRow, int toRow);
    int bytesPerPixel() const { return _twoChannels ? 2 : 1; }

    Font* _font = nullptr;
    FontFreeType* _freeType = nullptr;
    std::vector<Texture2D*> _pages;
    std::unordered_map<char16_t, LetterDefinition> _letters;
    float _lineHeight = 0.0f;
    bool _usable = true;

    // Page filling, TrueType fonts only.
    std::vector<unsigned char> _pageBuffer;
    bool _twoChannels = false;
    int _currentPage = 0;
    float _currentX = 0.0f;
    float _currentY = 0.0f;
    float _letterPadding = 0.0f;
    int _ascender = 0;
    // Rows of the current page written but not uploaded: [from, to).
    int _dirtyFromRow = -1;
    int _dirtyToRow = 0;
};

}  // namespace tessel
