/*
 * Keeps a font's letter table and texture pages, and for TrueType fonts renders missing letters
 * into a CPU page buffer on demand. prepareLetters places each new letter left to right in rows
 * one line height apart, records its page and position, and widens the range of dirty rows.
 * updateTextures later sends only that range to the current page. A page that fills up is uploaded
 * whole, and then the buffer is cleared and a new texture started. The atlas holds a reference on
 * its font and on each page texture, and releases them in its destructor.
 */
#include "tessel/content/font_atlas.h"

#include <algorithm>
#include <new>

#include "tessel/content/font.h"
#include "tessel/content/font_free_type.h"
#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {

namespace {

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

}  // namespace

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    // Only a TrueType font gets page filling; for other fonts no buffer or page is made here.
    _freeType = dynamic_cast<FontFreeType*>(_font);
    if (!_freeType) return;
    _lineHeight = static_cast<float>(_freeType->getMaxHeight());
    _ascender = _freeType->getAscender();
    if (_freeType->isDistanceFieldEnabled()) _letterPadding = static_cast<float>(kDistanceFieldPadding);
    if (_freeType->getOutlineSize() > 0.0f) {
        // An outline adds its width above and below each line, and outlined letters need a second
        // channel.
        _lineHeight += 2.0f * _freeType->getOutlineSize();
        _twoChannels = true;
    }
    // This must follow the _twoChannels decision, because the buffer size and startPage's texture
    // format both depend on it.
    _pageBuffer.assign(static_cast<size_t>(kPageSize) * kPageSize * bytesPerPixel(), 0);
    _usable = startPage();
}

FontAtlas::~FontAtlas() {
    for (Texture2D* page : _pages) safeRelease(page);
    _font->release();
}

// Makes a texture from the current cleared buffer and installs it as page _currentPage. addTexture
// retains it, so the reference taken here is dropped.
bool FontAtlas::startPage() {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    const Texture2D::PixelFormat format = _twoChannels ? Texture2D::PixelFormat::LA88 : Texture2D::PixelFormat::A8;
    if (!texture->initFromData(_pageBuffer.data(), static_cast<ssize_t>(_pageBuffer.size()), format, kPageSize,
                               kPageSize, Size(kPageSize, kPageSize))) {
        texture->release();
        log("FontAtlas: a page texture cannot be made");
        return false;
    }
    texture->setLinearFiltering();
    addTexture(texture, _currentPage);
    texture->release();
    return true;
}

void FontAtlas::addLetterDefinition(const LetterDefinition& definition) { _letters[definition.letter] = definition; }

bool FontAtlas::getLetterDefinition(char16_t letter, LetterDefinition& out) const {
    auto it = _letters.find(letter);
    if (it == _letters.end()) {
        out.valid = false;
        return false;
    }
    out = it->second;
    return true;
}

void FontAtlas::addTexture(Texture2D* texture, int page) {
    if (page < 0 || !texture) return;
    // Slots between the old end and the new page are filled with null.
    if (static_cast<size_t>(page) >= _pages.size()) _pages.resize(static_cast<size_t>(page) + 1, nullptr);
    // The new texture is retained before the old one is released, so re-adding the same texture to
    // its own slot keeps it alive.
    texture->retain();
    safeRelease(_pages[static_cast<size_t>(page)]);
    _pages[static_cast<size_t>(page)] = texture;
}

Texture2D* FontAtlas::getTexture(int page) const {
    if (page < 0 || static_cast<size_t>(page) >= _pages.size()) return nullptr;
    return _pages[static_cast<size_t>(page)];
}

void FontAtlas::uploadRows(int fromRow, int toRow) {
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, kPageSize);
    Texture2D* page = getTexture(_currentPage);
    if (!page || fromRow >= toRow) return;
    const size_t rowBytes = static_cast<size_t>(kPageSize) * bytesPerPixel();
    // Rows are sent at full page width, starting at the first byte of fromRow.
    page->updateRegion(_pageBuffer.data() + rowBytes * fromRow, 0, fromRow, kPageSize, toRow - fromRow);
}

void FontAtlas::updateTextures() {
    if (_dirtyFromRow < 0) return;
    uploadRows(_dirtyFromRow, _dirtyToRow);
    _dirtyFromRow = -1;
    _dirtyToRow = 0;
}

bool FontAtlas::prepareLetters(const std::u16string& text) {
    if (!_freeType) return false;
    // An atlas whose next page could not be made still returns true, but adds no letters.
    if (!_usable) return true;
    const float scale = contentScale();
    GlyphImage image;
    for (char16_t letter : text) {
        if (_letters.count(letter)) continue;
        _freeType->getGlyphBitmap(letter, image);

        LetterDefinition definition;
        definition.letter = letter;
        definition.xAdvance = image.xAdvance;
        // A letter without an image gets no place in the page, and it is valid only when it
        // advances the pen. The pen still moves one pixel.
        if (!image.pixels) {
            definition.valid = image.xAdvance != 0;
            _currentX += 1.0f;
            _letters[letter] = definition;
            continue;
        }

        const float width = image.rect.size.width + _letterPadding;
        const float height = image.rect.size.height + _letterPadding;
        // The cell reserves what the copy writes: the rendered image can be
        // a pixel wider or taller than the glyph's metrics say.
        const float cellWidth = std::max(width, static_cast<float>(image.width) + _letterPadding);
        const float cellHeight = std::max(height, static_cast<float>(image.height) + _letterPadding);
        // Oversized letters are stored with valid false, so later texts do not try them again.
        if (cellWidth > kPageSize || cellHeight > kPageSize) {
            log("FontAtlas: the letter U+%04X of %s (%.0f x %.0f pixels) is larger than an atlas page",
                static_cast<unsigned>(letter), _freeType->getFontName().c_str(), cellWidth, cellHeight);
            _letters[letter] = definition;
            continue;
        }
        definition.offsetX = image.rect.origin.x + _letterPadding / 2.0f;
        definition.offsetY = static_cast<float>(_ascender) + image.rect.origin.y - _letterPadding / 2.0f;
        definition.valid = true;

        if (_currentX + cellWidth > kPageSize) {
            _currentY += _lineHeight;
            _currentX = 0.0f;
            // For example, with line height 40, a row moving to 480 gives 480 + 40 >= 512, so a
            // new page starts.
            if (_currentY + _lineHeight >= kPageSize) {
                // The page is full: it goes up whole, and a new one starts.
                if (_dirtyFromRow >= 0) uploadRows(_dirtyFromRow, kPageSize);
                _dirtyFromRow = -1;
                _dirtyToRow = 0;
                _currentY = 0.0f;
                std::fill(_pageBuffer.begin(), _pageBuffer.end(), 0);
                ++_currentPage;
                if (!startPage()) {
                    --_currentPage;
                    _usable = false;
                    return true;
                }
            }
        }
        const int x = static_cast<int>(_currentX);
        const int y = static_cast<int>(_currentY);
        _freeType->copyGlyphToPage(_pageBuffer.data(), kPageSize, x, y, image);
        // Dirty rows cover at least one line height below the letter's top.
        const int rows = static_cast<int>(std::max(cellHeight, _lineHeight));
        _dirtyFromRow = _dirtyFromRow < 0 ? y : std::min(_dirtyFromRow, y);
        _dirtyToRow = std::min(kPageSize, std::max(_dirtyToRow, y + rows));

        definition.textureId = _currentPage;
        // Positions are stored in points: x 100 at scale 2 gives u 50.
        definition.u = _currentX / scale;
        definition.v = _currentY / scale;
        definition.width = width / scale;
        definition.height = height / scale;
        // Leaves a one-pixel gap before the next cell.
        _currentX += cellWidth + 1.0f;
        _letters[letter] = definition;
    }
    return true;
}

}  // namespace tessel
