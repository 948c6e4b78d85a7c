#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/core/data.h"

namespace tessel {

// The font that stands in for the system font: the copy among the resources
// ("fonts/DejaVuSans.ttf") comes first, so that text looks the same on every
// machine; this installed one serves when the resources have none.
extern const char* const kSystemFontPath;
// Letters the chosen font lacks (CJK among them) come from this font, again
// the resources' copy first, then the installed one.
extern const char* const kFallbackFontResource;
extern const char* const kFallbackFontPath;
// Where installed fonts are searched by file name when neither the resources
// nor the font configuration know a family.
extern const char* const kInstalledFontDirectory;

// The family a font name asks for: its last path component without the
// extension ("fonts/Marker Felt.ttf" -> "Marker Felt").
std::string fontFamilyFromName(const std::string& fontName);

// The file of a font family: "<family>.ttf", ".otf" or ".ttc" among the
// resources (FileUtils search paths), else the installed font whose family
// name the font configuration matches exactly (ignoring case), else an
// installed font file whose stem equals the family ignoring case. "" when
// there is none. Answers are remembered until purgeTextFonts.
std::string findFontFile(const std::string& family);

// Forgets remembered font files and lookups; the director's reset calls it.
void purgeTextFonts();

// Lines of a text broken to fit a width. Positions and lengths are in 1/64
// pixel; indices point into the UTF-32 text that was laid out.
struct TextLayout {
    struct Line {
        size_t begin = 0;
        size_t end = 0;     // one past the last character drawn
        int64_t width = 0;  // advance width of the characters drawn
    };
    std::vector<Line> lines;
    int64_t width = 0;       // widest line
    int64_t lineHeight = 0;  // baseline to baseline
    int64_t ascender = 0;    // line top to baseline

    int64_t height() const { return lineHeight * static_cast<int64_t>(lines.size()); }
};

// Straight (not premultiplied) colour of a pass, channels 0..255.
struct TextPaint {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

enum class TextLineAlignment { LEFT, CENTER, RIGHT };

// Premultiplied RGBA8888 pixels, rows top to bottom, owned by the caller.
struct RgbaCanvas {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Where the laid-out lines go on a canvas: each line is aligned within
// [left, left + width); the first line's top is at `top`.
struct TextBox {
    int left = 0;
    int top = 0;
    int width = 0;
    TextLineAlignment alignment = TextLineAlignment::LEFT;
};

// One font at one pixel size, rendered with FreeType, with fallback faces
// for the letters it lacks. Faces read from font bytes shared through a
// cache, so a font file is read once however many texts and sizes use it.
class TextFont {
public:
    // Null when the bytes are no font FreeType can read at that size or the
    // font maps no Unicode characters. No fallback faces.
    static std::unique_ptr<TextFont> fromData(Data fontBytes, int pixelSize);
    // The file's font, with the fallback font behind it.
    static std::unique_ptr<TextFont> fromFile(const std::string& path, int pixelSize);
    // The font of a family found by findFontFile; null when none is found.
    static std::unique_ptr<TextFont> fromName(const std::string& fontName, int pixelSize);
    static std::unique_ptr<TextFont> systemFont(int pixelSize);

    // Number of faces tried for each letter (the font and its fallbacks).
    size_t faceCount() const { return _faces.size(); }

    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    int pixelSize() const { return _pixelSize; }

    // Breaks the text into lines at "\n", "\r" and "\r\n", and wraps lines
    // wider than maxWidth (pixels) after a run of spaces, or between two
    // characters when one word is wider than the line. Spaces at a wrap hang
    // past the line and do not count in its width.
    TextLayout layout(const std::u32string& text, double maxWidth) const;

    // Draws the glyph coverage of laid-out lines over the canvas with the
    // paint (source over). A stroke radius above 0 draws the glyph outlines
    // stroked by that radius (pixels) instead of filled.
    void draw(RgbaCanvas& canvas, const std::u32string& text, const TextLayout& layout, const TextBox& box,
              const TextPaint& paint, float strokeRadius = 0.0f) const;

private:
    struct Library;
    struct Face;
    struct Glyph;
    TextFont(std::unique_ptr<Library> library, int pixelSize);
    bool addFace(std::shared_ptr<const Data> bytes);
    // The first face that maps the letter, else the main face's missing glyph.
    Glyph glyphFor(char32_t letter) const;

    std::unique_ptr<Library> _library;
    std::vector<std::unique_ptr<Face>> _faces;  // destroyed before the library
    int _pixelSize = 0;
};

}  // namespace tessel
