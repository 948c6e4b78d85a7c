/*
 * Wraps FreeType to make fonts from TrueType files, render their glyphs into gray bitmaps and copy
 * them into atlas pages. One shared state holds the library, a count of the faces and strokers
 * made from it, and the bytes of each font file with a use count. The bytes are kept because a
 * face reads its file from memory for as long as it lives. create opens a face over those bytes at
 * the content-scaled size. With an outline, the constructor also makes a stroker, and
 * getGlyphBitmap then blends the stroked outline and the letter at two bytes a pixel.
 * shutdownFreeType only marks the library for closing while faces or strokers remain: the last one
 * to go closes it, and a later start cancels a pending close.
 */
#include "tessel/content/font_free_type.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "tessel/content/font_atlas.h"
#include "tessel/content/font_purges.h"
#include "tessel/core/data.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/string_utils.h"

namespace tessel {

namespace {

// Larger sizes cannot lay out a single line in an atlas page.
constexpr float kMaxPixelSize = 4096.0f;

// File bytes shared by every face opened on the same file name; useCount counts the fonts that
// hold them.
struct FontData {
    Data bytes;
    int useCount = 0;
};

struct FreeTypeState {
    FT_Library library = nullptr;
    bool started = false;
    // Faces and strokers made from the library: it outlives them all.
    int liveObjects = 0;
    // Set by shutdownFreeType while objects are live; objectGone then closes the library when the
    // last one goes.
    bool shutdownPending = false;
    std::unordered_map<std::string, FontData> fontData;
};

FreeTypeState& state() {
    static FreeTypeState s;
    return s;
}

bool startFreeType() {
    FreeTypeState& s = state();
    // Any new use cancels a pending shutdown, so objects made after a shutdown request keep the
    // library open.
    s.shutdownPending = false;
    if (s.started) return true;
    // Called before every attempt to start the library, including attempts after a shutdown.
    registerFontPurges();
    if (FT_Init_FreeType(&s.library) != 0) {
        s.library = nullptr;
        return false;
    }
    s.started = true;
    return true;
}

void finishShutdownWhenIdle() {
    FreeTypeState& s = state();
    // Leaves the library open while any face or stroker still uses it.
    if (!s.started || s.liveObjects > 0) return;
    FT_Done_FreeType(s.library);
    s.library = nullptr;
    s.started = false;
    s.shutdownPending = false;
}

void objectGone() {
    FreeTypeState& s = state();
    // Paired with each ++liveObjects made after a successful FT_New_Memory_Face or FT_Stroker_New.
    --s.liveObjects;
    if (s.shutdownPending) finishShutdownWhenIdle();
}

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

// Gray bytes of a rendered bitmap, one byte a pixel and no row padding.
bool toGray(const FT_Bitmap& bitmap, std::vector<unsigned char>& out) {
    const unsigned rows = bitmap.rows;
    const unsigned width = bitmap.width;
    out.assign(static_cast<size_t>(rows) * width, 0);
    const int pitch = bitmap.pitch;
    // A negative pitch means rows are stored bottom up, so source rows are read in reverse to give
    // top-down output.
    const unsigned stride = static_cast<unsigned>(pitch < 0 ? -pitch : pitch);
    for (unsigned row = 0; row < rows; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<size_t>(pitch >= 0 ? row : rows - 1 - row) * stride;
        unsigned char* target = out.data() + static_cast<size_t>(row) * width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(target, source, width);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit a pixel, high bit first: x = 10 reads byte 1 with mask 0x20, and set bits
            // become 255.
            for (unsigned x = 0; x < width; ++x) target[x] = (source[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        } else {
            // Any other pixel mode gives false and leaves out partly filled.
            return false;
        }
    }
    return true;
}

}  // namespace

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphSet glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) return nullptr;
    font->setGlyphSet(glyphs, customGlyphs);
    // The font was never handed out, so it is deleted directly; the destructor frees whatever
    // openFace already made.
    if (!font->openFace(fontName, fontSize)) {
        delete font;
        return nullptr;
    }
    // Not autoreleased: the caller holds this reference, and createFontAtlas gives it up.
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline) : _distanceFieldEnabled(distanceFieldEnabled) {
    if (outline <= 0) return;
    // The outline is given in points and scaled to pixels: outline 2 at scale 1.5 gives 3.
    _outlineSize = static_cast<float>(outline) * contentScale();
    // If FreeType cannot start or the stroker fails, _stroker stays null and getOutlineBitmap
    // returns false, so outlined glyphs come out empty.
    if (!startFreeType()) return;
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(state().library, &stroker) != 0) return;
    ++state().liveObjects;
    _stroker = stroker;
    // The radius is in 26.6 fixed point: 3 pixels becomes 192.
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(_outlineSize * 64.0f), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
}

FontFreeType::~FontFreeType() {
    if (_stroker) {
        // The stroker and face go before the font bytes, because the face reads from those bytes
        // until FT_Done_Face.
        FT_Stroker_Done(_stroker);
        objectGone();
    }
    if (_face) {
        FT_Done_Face(_face);
        objectGone();
    }
    // Set as soon as openFace took a use of the bytes, even if it failed later, so every use taken
    // is given back here.
    if (_holdsFontData) {
        auto& cache = state().fontData;
        auto it = cache.find(_fontName);
        // The bytes go with the last font that used them.
        if (it != cache.end() && --it->second.useCount <= 0) cache.erase(it);
    }
}

bool FontFreeType::openFace(const std::string& fontName, int fontSize) {
    _fontName = fontName;
    auto& cache = state().fontData;
    auto it = cache.find(fontName);
    if (it != cache.end()) {
        // The same file name reuses its bytes. A later failure below still leaves this use
        // counted, for the destructor to return.
        ++it->second.useCount;
    } else {
        FontData data;
        FileUtils* files = FileUtils::getInstance();
        if (files) data.bytes = files->getDataFromFile(fontName);
        // An unreadable file leaves nothing cached, and _holdsFontData stays false.
        if (data.bytes.isNull()) return false;
        data.useCount = 1;
        it = cache.emplace(fontName, std::move(data)).first;
    }
    _holdsFontData = true;

    // For example, size 24 at scale 2 is 48 pixels. Pixel sizes not above 0, or above 4096, are
    // refused.
    const float pixelSize = static_cast<float>(fontSize) * contentScale();
    if (!(pixelSize > 0.0f) || pixelSize > kMaxPixelSize) {
        log("FontFreeType: no font of size %d can be made from %s", fontSize, fontName.c_str());
        return false;
    }
    if (!startFreeType()) return false;
    FT_Face face = nullptr;
    const Data& bytes = it->second.bytes;
    // The face reads the cached bytes in place, so they must stay in the map while this face
    // exists.
    if (FT_New_Memory_Face(state().library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        return false;
    }
    ++state().liveObjects;
    // Stored before the remaining checks so that, if one fails, the destructor still frees the
    // face.
    _face = face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return false;
    // 26.6 fixed point at 72 dpi, where one point is one pixel: 24 at scale 2 is 24 * 64 * 2 =
    // 3072, which is 48 pixels.
    const auto size26 = static_cast<FT_F26Dot6>(static_cast<float>(fontSize) * 64.0f * contentScale());
    if (FT_Set_Char_Size(face, size26, size26, 72, 72) != 0) return false;
    return true;
}

void FontFreeType::shutdownFreeType() {
    FreeTypeState& s = state();
    if (!s.started) return;
    // Closing waits for live faces and strokers; finishShutdownWhenIdle returns at once while any
    // remain.
    s.shutdownPending = true;
    finishShutdownWhenIdle();
}

bool FontFreeType::isFreeTypeStarted() { return state().started; }

int FontFreeType::getFontDataUseCount(const std::string& fontName) {
    auto& cache = state().fontData;
    auto it = cache.find(fontName);
    return it == cache.end() ? 0 : it->second.useCount;
}

FontAtlas* FontFreeType::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    // isUsable is checked before any letters are prepared, so an unusable atlas is never returned.
    if (atlas && !atlas->isUsable()) {
        atlas->release();
        atlas = nullptr;
    }
    // Fixed glyph sets are rendered up front from getGlyphSetText; a dynamic set prepares none
    // here.
    if (atlas && _glyphSet != GlyphSet::DYNAMIC) {
        std::u16string letters;
        const char* text = getGlyphSetText();
        // Letters are prepared only when the text converts to UTF-16.
        if (text && StringUtils::UTF8ToUTF16(text, letters)) atlas->prepareLetters(letters);
    }
    // The atlas holds the font now (or nothing does).
    release();
    return atlas;
}

std::vector<int> FontFreeType::getKerningsForText(const std::u16string& text) const {
    std::vector<int> kernings;
    if (!_face || text.empty()) return kernings;
    kernings.assign(text.size(), 0);
    if (FT_HAS_KERNING(_face)) {
        // Element i is the kerning between units i - 1 and i, so element 0 stays 0. Faces without
        // kerning give zeros for the text's full length.
        for (size_t i = 1; i < text.size(); ++i) kernings[i] = getKerningForPair(text[i - 1], text[i]);
    }
    return kernings;
}

int FontFreeType::getKerningForPair(char16_t first, char16_t second) const {
    if (!_face) return 0;
    const FT_UInt a = FT_Get_Char_Index(_face, first);
    const FT_UInt b = FT_Get_Char_Index(_face, second);
    // A letter the face has no glyph for (index 0) kerns by 0.
    if (!a || !b) return 0;
    FT_Vector kerning{};
    if (FT_Get_Kerning(_face, a, b, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    // FT_Get_Kerning gives 26.6 fixed point, and the shift keeps whole pixels: -192 becomes -3.
    return static_cast<int>(kerning.x >> 6);
}

// Line height in whole pixels from the size's 26.6 metrics; 0 when no face is open.
int FontFreeType::getMaxHeight() const { return _face ? static_cast<int>(_face->size->metrics.height >> 6) : 0; }

int FontFreeType::getAscender() const { return _face ? static_cast<int>(_face->size->metrics.ascender >> 6) : 0; }

void FontFreeType::getGlyphBitmap(char16_t letter, GlyphImage& out) const {
    // Reset first so every early return leaves an empty image.
    out = GlyphImage();
    if (!_face) return;
    const FT_UInt index = FT_Get_Char_Index(_face, letter);
    if (!index) return;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    // Distance-field fonts load unhinted outlines.
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(_face, index, flags) != 0) return;

    const FT_GlyphSlot slot = _face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    // Bearing and size come from 26.6 metrics. y is the negated top bearing, so a letter that
    // rises 10 pixels above the baseline gets y = -10.
    out.rect = Rect(static_cast<float>(metrics.horiBearingX >> 6), static_cast<float>(-(metrics.horiBearingY >> 6)),
                    static_cast<float>(metrics.width >> 6), static_cast<float>(metrics.height >> 6));
    out.xAdvance = static_cast<int>(slot->advance.x >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    out.width = bitmap.width;
    out.height = bitmap.rows;
    if (bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer) {
        out.width = out.height = 0;
        // A letter with no pixels, such as a space, still goes on to the outline when one is set.
        if (_outlineSize <= 0.0f) return;
    }

    if (_outlineSize <= 0.0f) {
        // FreeType's own buffer when it is plain gray rows; a copy otherwise.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch == static_cast<int>(bitmap.width)) {
            // Points into FreeType's glyph slot, so it stays valid only until the next glyph is
            // loaded on this face.
            out.pixels = bitmap.buffer;
        } else if (toGray(bitmap, out.owned)) {
            out.pixels = out.owned.data();
        } else {
            // An unsupported pixel mode gives an empty image but keeps rect and xAdvance.
            out.width = out.height = 0;
        }
        return;
    }

    // Outlined: the letter in the second byte, its stroked outline in the
    // first, both centred in the larger of the two boxes.
    std::vector<unsigned char> letterCopy;
    // The letter is copied now because getOutlineBitmap loads the glyph again, which replaces the
    // slot's bitmap. If the copy fails, only the outline is drawn.
    if (out.width > 0 && !toGray(bitmap, letterCopy)) letterCopy.clear();
    const long letterWidth = letterCopy.empty() ? 0 : out.width;
    const long letterHeight = letterCopy.empty() ? 0 : out.height;
    std::vector<unsigned char> outline;
    long outlineWidth = 0;
    long outlineHeight = 0;
    // A stroker failure empties the whole image, letter included.
    if (!getOutlineBitmap(letter, outline, outlineWidth, outlineHeight)) {
        out = GlyphImage();
        return;
    }
    const long blendWidth = std::max(outlineWidth, letterWidth);
    const long blendHeight = std::max(outlineHeight, letterHeight);
    // Two bytes a pixel: even offsets hold the outline and odd offsets hold the letter.
    out.owned.assign(static_cast<size_t>(blendWidth * blendHeight * 2), 0);
    // For example, a 14 x 14 outline and a 10 x 10 letter make a 14 x 14 image with the outline at
    // (0, 0) and the letter at (2, 2).
    const long outlineX = (blendWidth - outlineWidth) / 2;
    const long outlineY = (blendHeight - outlineHeight) / 2;
    for (long y = 0; y < outlineHeight; ++y) {
        for (long x = 0; x < outlineWidth; ++x) {
            out.owned[static_cast<size_t>(((y + outlineY) * blendWidth + x + outlineX) * 2)] =
                outline[static_cast<size_t>(y * outlineWidth + x)];
        }
    }
    const long letterX = (blendWidth - letterWidth) / 2;
    const long letterY = (blendHeight - letterHeight) / 2;
    for (long y = 0; y < letterHeight; ++y) {
        for (long x = 0; x < letterWidth; ++x) {
            out.owned[static_cast<size_t>(((y + letterY) * blendWidth + x + letterX) * 2 + 1)] =
                letterCopy[static_cast<size_t>(y * letterWidth + x)];
        }
    }
    // The outline widens the letter on both sides: an advance of 10 with outline 3 becomes 16.
    out.xAdvance = static_cast<int>(static_cast<float>(out.xAdvance) + 2.0f * _outlineSize);
    out.rect.size = Size(static_cast<float>(blendWidth), static_cast<float>(blendHeight));
    out.width = blendWidth;
    out.height = blendHeight;
    // When both parts are empty, the image has no pixels.
    out.pixels = out.owned.empty() ? nullptr : out.owned.data();
}

bool FontFreeType::getOutlineBitmap(char16_t letter, std::vector<unsigned char>& image, long& width,
                                    long& height) const {
    if (!_face || !_stroker) return false;
    const FT_UInt index = FT_Get_Char_Index(_face, letter);
    // FT_LOAD_NO_BITMAP loads an outline rather than an embedded bitmap, which the format check
    // below needs.
    if (!index || FT_Load_Glyph(_face, index, FT_LOAD_NO_BITMAP) != 0) return false;
    if (_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_face->glyph, &glyph) != 0) return false;
    // Strokes only the outer border (inside is 0) and replaces the glyph with the stroked one
    // (destroy is 1).
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox box{};
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    // The grid-fitted box lies on whole pixels in 26.6, so the shift gives exact pixel sizes.
    width = static_cast<long>((box.xMax - box.xMin) >> 6);
    height = static_cast<long>((box.yMax - box.yMin) >> 6);
    if (width <= 0 || height <= 0 || width > FontAtlas::kPageSize || height > FontAtlas::kPageSize) {
        // Nothing to draw, or more than a page could hold.
        width = height = 0;
        image.clear();
        FT_Done_Glyph(glyph);
        // True with size 0, so the caller still draws the letter alone.
        return true;
    }
    image.assign(static_cast<size_t>(width * height), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = static_cast<int>(width);
    bitmap.buffer = image.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    // Moves the box's lower-left corner to the origin so the outline renders inside the width x
    // height buffer.
    FT_Outline_Translate(outline, -box.xMin, -box.yMin);
    // Renders with antialiasing into image, whose storage bitmap points at.
    FT_Outline_Render(state().library, outline, &params);
    FT_Done_Glyph(glyph);
    return true;
}

void FontFreeType::copyGlyphToPage(unsigned char* page, int pageRows, int x, int y, const GlyphImage& image) const {
    if (!page || !image.pixels || image.width <= 0 || image.height <= 0 || x < 0 || y < 0) return;
    const int pageColumns = FontAtlas::kPageSize;
    auto copyRows = [&](const unsigned char* source, long width, long height, int bytesPerPixel) {
        // Clips at the page's right edge: a glyph that starts 8 columns from the edge copies 8
        // columns of each row.
        const long columns = std::min<long>(width, pageColumns - x);
        if (columns <= 0) return;
        // Rows past pageRows are dropped.
        for (long row = 0; row < height && y + row < pageRows; ++row) {
            std::memcpy(page + (static_cast<size_t>(y + row) * pageColumns + x) * bytesPerPixel,
                        source + static_cast<size_t>(row * width) * bytesPerPixel,
                        static_cast<size_t>(columns) * bytesPerPixel);
        }
    };
    if (_outlineSize > 0.0f) {
        // Outlined images are copied at two bytes a pixel, so the page must be laid out the same
        // way.
        copyRows(image.pixels, image.width, image.height, 2);
    } else if (_distanceFieldEnabled) {
        const std::vector<unsigned char> field = makeDistanceField(image.pixels, image.width, image.height);
        // The field is larger than the glyph by kDistanceFieldSpread on each side, so it is copied
        // at that size.
        copyRows(field.data(), image.width + 2 * kDistanceFieldSpread, image.height + 2 * kDistanceFieldSpread, 1);
    } else {
        copyRows(image.pixels, image.width, image.height, 1);
    }
}

}  // namespace tessel
