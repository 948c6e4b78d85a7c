#pragma once

#include <string>
#include <vector>

#include "tessel/content/font.h"
#include "tessel/math/rect.h"

struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace tessel {

// How a label draws TrueType text.
struct TrueTypeConfig {
    std::string fontFilePath;  // resolved through FileUtils
    int fontSize = 12;         // points
    GlyphSet glyphs = GlyphSet::DYNAMIC;
    const char* customGlyphs = nullptr;  // UTF-8 letters for CUSTOM; not owned
    bool distanceFieldEnabled = false;
    int outlineSize = 0;  // points; 0 or less: no outline

    TrueTypeConfig() = default;
    TrueTypeConfig(const std::string& filePath, int size = 12, GlyphSet glyphSet = GlyphSet::DYNAMIC,
                   const char* custom = nullptr, bool distanceField = false, int outline = 0)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphSet), customGlyphs(custom),
          distanceFieldEnabled(distanceField), outlineSize(outline) {}
};
using TTFConfig = TrueTypeConfig;

// One letter's image as the font renders it. `pixels` is null for a letter
// without an image (a space, or no glyph at all). Plain images point into
// FreeType's glyph slot and stay valid until the next letter is asked for;
// outlined images (two bytes a pixel: outline, letter) live in `owned`.
struct GlyphImage {
    const unsigned char* pixels = nullptr;
    std::vector<unsigned char> owned;
    long width = 0;   // pixels of the image
    long height = 0;
    Rect rect;        // x: bearing x, y: minus bearing y, size of the glyph, pixels
    int xAdvance = 0;
};

// A TrueType (or OpenType) face at one size, through FreeType. Faces of one
// file share the file's bytes, read once.
class FontFreeType : public Font {
public:
    // Distance-field spread on each side, pixels.
    static constexpr int kDistanceFieldSpread = 3;
    // The size distance-field atlases are rendered at.
    static constexpr int kDistanceFontSize = 50;

    // Returned with its creation reference and not autoreleased: the atlas
    // made from it takes that reference. Null for a missing, empty or
    // unreadable file, a face without a Unicode map or a size FreeType
    // refuses.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphSet glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled, int outline);
    // Shuts the shared FreeType library down (the director's reset). Faces
    // still open keep it alive until the last of them goes.
    static void shutdownFreeType();
    static bool isFreeTypeStarted();
    // Use count of a font file's shared bytes, 0 when none are held.
    static int getFontDataUseCount(const std::string& fontName);

    ~FontFreeType() override;

    FontAtlas* createFontAtlas() override;
    // Element i is the kerning between units i-1 and i (element 0 is 0).
    std::vector<int> getKerningsForText(const std::u16string& text) const override;
    int getKerningForPair(char16_t first, char16_t second) const;
    int getMaxHeight() const override;
    int getAscender() const;

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }
    const std::string& getFontName() const { return _fontName; }

    // The letter's image and metrics; no image (and a zero advance) for a
    // letter without a glyph.
    void getGlyphBitmap(char16_t letter, GlyphImage& out) const;
    // Copies an image into a page of 512 columns and `pageRows` rows at
    // (x, y): distance fields as fields, outlined images two bytes a pixel.
    // Rows and columns beyond the page are not written.
    void copyGlyphToPage(unsigned char* page, int pageRows, int x, int y, const GlyphImage& image) const;

private:
    FontFreeType(bool distanceFieldEnabled, int outline);
    bool openFace(const std::string& fontName, int fontSize);
    bool getOutlineBitmap(char16_t letter, std::vector<unsigned char>& image, long& width, long& height) const;

    FT_FaceRec_* _face = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    std::string _fontName;
    bool _holdsFontData = false;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;  // pixels
};

// The signed distance field of an 8-bit coverage image: (width + 6) x
// (height + 6) bytes, the image's columns at 3..width+2 and its rows at
// 0..height-1; 128 on the outline, brighter inside.
std::vector<unsigned char> makeDistanceField(const unsigned char* image, long width, long height);

}  // namespace tessel
