#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

class FontAtlas;

// Which letters a font prepares when its atlas is made.
enum class GlyphSet : int {
    DYNAMIC = 0,  // none in advance: letters are prepared when a text needs them
    NEHE = 1,     // 0x21..0x7E, then a space
    ASCII = 2,    // '"', '!', 0x23..0x7E, U+00A1..U+00FE, then a space
    CUSTOM = 3,   // the caller's own text
};

// A source of letter images and metrics that builds a font atlas: TrueType
// faces, bitmap fonts and character maps.
class Font : public Ref {
public:
    // A new atlas holding the font (one reference, for the caller); null
    // when it cannot be made.
    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning amount (pixels) per UTF-16 unit of the text; empty for an
    // empty text.
    virtual std::vector<int> getKerningsForText(const std::u16string& text) const = 0;
    // The custom text when there is one, else the NEHE or ASCII letters for
    // those sets, else null.
    virtual const char* getGlyphSetText() const;
    virtual int getMaxHeight() const { return 0; }

    // NEHE and ASCII keep no custom text; DYNAMIC and CUSTOM keep a copy of
    // the text when one is given.
    void setGlyphSet(GlyphSet glyphs, const char* customGlyphs);
    GlyphSet getGlyphSet() const { return _glyphSet; }

protected:
    Font() = default;

    GlyphSet _glyphSet = GlyphSet::ASCII;
    std::optional<std::string> _customGlyphs;
};

}  // namespace tessel
