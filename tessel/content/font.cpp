/*
 * Records which letter set a font prepares for its atlas and returns the text that set stands for.
 * setGlyphSet stores the set and keeps a copy of the caller's text only for DYNAMIC or CUSTOM;
 * getGlyphSetText returns that copy first, otherwise a built-in letter string for NEHE or ASCII.
 */
#include "tessel/content/font.h"

namespace tessel {

namespace {

std::string neheLetters() {
    std::string text;
    for (char c = 0x21; c <= 0x7E; ++c) text += c;
    text += ' ';
    return text;
}

std::string asciiLetters() {
    std::string text = "\"!";
    for (char c = 0x23; c <= 0x7E; ++c) text += c;
    // U+00A1..U+00FE, as UTF-8.
    for (unsigned code = 0xA1; code <= 0xFE; ++code) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    text += ' ';
    return text;
}

}  // namespace

void Font::setGlyphSet(GlyphSet glyphs, const char* customGlyphs) {
    // Cleared first, so switching to NEHE or ASCII drops any earlier custom text.
    _customGlyphs.reset();
    if ((glyphs == GlyphSet::DYNAMIC || glyphs == GlyphSet::CUSTOM) && customGlyphs) {
        _customGlyphs = std::string(customGlyphs);
    }
    _glyphSet = glyphs;
}

const char* Font::getGlyphSetText() const {
    static const std::string nehe = neheLetters();
    static const std::string ascii = asciiLetters();
    if (_customGlyphs) return _customGlyphs->c_str();
    if (_glyphSet == GlyphSet::ASCII) return ascii.c_str();
    if (_glyphSet == GlyphSet::NEHE) return nehe.c_str();
    return nullptr;
}

}  // namespace tessel
