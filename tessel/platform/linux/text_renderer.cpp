#include "tessel/platform/linux/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "tessel/core/file_utils.h"

namespace tessel {

const char* const kSystemFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kInstalledFontDirectory = "/usr/share/fonts";

namespace {

// Outlines are needed for the stroke pass, so embedded bitmaps are never
// used; measuring and drawing load glyphs alike so that they agree on every
// advance.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

const char* const kFontExtensions[] = {".ttf", ".otf", ".ttc"};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isFontExtension(const std::string& extension) {
    const std::string lower = lowerCase(extension);
    return std::any_of(std::begin(kFontExtensions), std::end(kFontExtensions),
                       [&](const char* known) { return lower == known; });
}

std::string findInstalledFont(const std::string& family) {
    namespace fs = std::filesystem;
    const std::string wanted = lowerCase(family);
    std::string best;
    std::error_code ec;
    fs::recursive_directory_iterator it(kInstalledFontDirectory, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !isFontExtension(path.extension().string())) continue;
        if (lowerCase(path.stem().string()) != wanted) continue;
        // The directory walk has no order; the smallest path keeps the
        // choice the same from one run to the next.
        if (best.empty() || path.string() < best) best = path.string();
    }
    return best;
}

bool isSpace(char32_t c) { return c == U' '; }

bool isLineBreak(char32_t c) { return c == U'\n' || c == U'\r'; }

int64_t floorToPixel(int64_t value26) { return value26 >= 0 ? value26 / 64 : -((-value26 + 63) / 64); }

// Source-over of one paint through a coverage mask.
void composite(RgbaCanvas& canvas, const FT_Bitmap& bitmap, int left, int top, const TextPaint& paint) {
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!gray && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
    const int levels = gray && bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    const int stride = std::abs(bitmap.pitch);
    const float paintAlpha = paint.a / 255.0f;

    for (int row = 0; row < rows; ++row) {
        const int y = top + row;
        if (y < 0 || y >= canvas.height) continue;
        const unsigned char* source =
            bitmap.buffer + static_cast<ptrdiff_t>(bitmap.pitch >= 0 ? row : rows - 1 - row) * stride;
        unsigned char* target = canvas.pixels + (static_cast<size_t>(y) * canvas.width) * 4;
        for (int column = 0; column < columns; ++column) {
            const int x = left + column;
            if (x < 0 || x >= canvas.width) continue;
            int coverage;
            if (gray) {
                coverage = source[column] * 255 / levels;
            } else {
                coverage = (source[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
            }
            if (coverage == 0) continue;
            const float alpha = paintAlpha * (coverage / 255.0f);
            const float keep = 1.0f - alpha;
            unsigned char* pixel = target + static_cast<size_t>(x) * 4;
            const float premultiplied[4] = {paint.r * alpha, paint.g * alpha, paint.b * alpha, 255.0f * alpha};
            for (int channel = 0; channel < 4; ++channel) {
                const long value = std::lround(premultiplied[channel] + pixel[channel] * keep);
                pixel[channel] = static_cast<unsigned char>(std::clamp(value, 0L, 255L));
            }
        }
    }
}

struct StrokerDeleter {
    void operator()(FT_Stroker stroker) const { FT_Stroker_Done(stroker); }
};
using StrokerHandle = std::unique_ptr<std::remove_pointer_t<FT_Stroker>, StrokerDeleter>;

struct GlyphDeleter {
    void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};
using GlyphHandle = std::unique_ptr<std::remove_pointer_t<FT_Glyph>, GlyphDeleter>;

}  // namespace

std::string fontFamilyFromName(const std::string& fontName) {
    const size_t slash = fontName.find_last_of('/');
    std::string last = slash == std::string::npos ? fontName : fontName.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    if (dot != std::string::npos && dot > 0) last.erase(dot);
    return last;
}

std::string findFontFile(const std::string& family) {
    if (family.empty()) return "";
    if (FileUtils* files = FileUtils::getInstance()) {
        for (const char* extension : kFontExtensions) {
            const std::string name = family + extension;
            if (files->isFileExist(name)) return files->fullPathForFilename(name);
        }
    }
    return findInstalledFont(family);
}

struct TextFont::Face {
    Data bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // The glyph's advance in 1/64 pixel, 0 when it cannot be loaded.
    int64_t advance(FT_UInt glyph) const {
        if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) return 0;
        return face->glyph->advance.x;
    }

    int64_t kerning(FT_UInt previous, FT_UInt glyph) const {
        if (!previous || !FT_HAS_KERNING(face)) return 0;
        FT_Vector delta{};
        if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) != 0) return 0;
        return delta.x;
    }
};

TextFont::TextFont(std::unique_ptr<Face> face, int pixelSize) : _face(std::move(face)), _pixelSize(pixelSize) {}

TextFont::~TextFont() = default;

std::unique_ptr<TextFont> TextFont::fromData(Data fontBytes, int pixelSize) {
    if (fontBytes.isNull() || pixelSize < 1) return nullptr;
    auto face = std::make_unique<Face>();
    face->bytes = std::move(fontBytes);
    if (FT_Init_FreeType(&face->library) != 0) return nullptr;
    if (FT_New_Memory_Face(face->library, face->bytes.getBytes(), static_cast<FT_Long>(face->bytes.getSize()), 0,
                           &face->face) != 0) {
        face->face = nullptr;
        return nullptr;
    }
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) return nullptr;
    if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return nullptr;
    return std::unique_ptr<TextFont>(new TextFont(std::move(face), pixelSize));
}

std::unique_ptr<TextFont> TextFont::fromFile(const std::string& path, int pixelSize) {
    if (path.empty() || pixelSize < 1) return nullptr;
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    return fromData(files->getDataFromFile(path), pixelSize);
}

std::unique_ptr<TextFont> TextFont::fromName(const std::string& fontName, int pixelSize) {
    if (pixelSize < 1) return nullptr;
    return fromFile(findFontFile(fontFamilyFromName(fontName)), pixelSize);
}

std::unique_ptr<TextFont> TextFont::systemFont(int pixelSize) { return fromFile(kSystemFontPath, pixelSize); }

TextLayout TextFont::layout(const std::u32string& text, double maxWidth) const {
    const FT_Size_Metrics& metrics = _face->face->size->metrics;
    TextLayout result;
    result.ascender = metrics.ascender;
    result.lineHeight = std::max<int64_t>(metrics.height, metrics.ascender - metrics.descender);
    if (text.empty()) return result;

    // Far beyond any bitmap, yet safe to add advances to.
    constexpr int64_t kUnlimited = std::numeric_limits<int64_t>::max() / 4;
    const int64_t limit = maxWidth * 64.0 < static_cast<double>(kUnlimited)
                              ? static_cast<int64_t>(std::max(0.0, maxWidth * 64.0))
                              : kUnlimited;

    auto addLine = [&result](size_t begin, size_t end, int64_t width) {
        result.lines.push_back({begin, end, width});
        result.width = std::max(result.width, width);
    };

    const size_t n = text.size();
    size_t paragraph = 0;
    while (true) {
        size_t paragraphEnd = paragraph;
        while (paragraphEnd < n && !isLineBreak(text[paragraphEnd])) ++paragraphEnd;

        size_t lineBegin = paragraph;
        bool wrapped = true;
        while (wrapped) {
            wrapped = false;
            int64_t pen = 0;
            FT_UInt previous = 0;
            // The last place after a run of spaces where the line may end.
            size_t breakEnd = std::string::npos;
            size_t breakResume = std::string::npos;
            int64_t breakWidth = 0;
            bool inSpaces = false;
            for (size_t i = lineBegin; i < paragraphEnd; ++i) {
                const FT_UInt glyph = FT_Get_Char_Index(_face->face, text[i]);
                const int64_t step = _face->kerning(previous, glyph) + _face->advance(glyph);
                if (isSpace(text[i])) {
                    if (!inSpaces && i > lineBegin) {
                        breakEnd = i;
                        breakWidth = pen;
                    }
                    inSpaces = true;
                    pen += step;
                    previous = glyph;
                    if (breakEnd != std::string::npos) breakResume = i + 1;
                    continue;
                }
                inSpaces = false;
                if (pen + step > limit && i > lineBegin) {
                    if (breakEnd != std::string::npos) {
                        addLine(lineBegin, breakEnd, breakWidth);
                        lineBegin = breakResume;
                    } else {
                        addLine(lineBegin, i, pen);
                        lineBegin = i;
                    }
                    wrapped = true;
                    break;
                }
                pen += step;
                previous = glyph;
            }
            if (!wrapped) addLine(lineBegin, paragraphEnd, pen);
        }

        if (paragraphEnd >= n) break;
        const bool crlf = text[paragraphEnd] == U'\r' && paragraphEnd + 1 < n && text[paragraphEnd + 1] == U'\n';
        paragraph = paragraphEnd + (crlf ? 2 : 1);
    }
    return result;
}

void TextFont::draw(RgbaCanvas& canvas, const std::u32string& text, const TextLayout& layout, const TextBox& box,
                    const TextPaint& paint, float strokeRadius) const {
    if (!canvas.pixels || canvas.width < 1 || canvas.height < 1) return;
    FT_Face face = _face->face;

    StrokerHandle stroker;
    if (strokeRadius > 0.0f) {
        FT_Stroker raw = nullptr;
        if (FT_Stroker_New(_face->library, &raw) != 0) return;
        stroker.reset(raw);
        FT_Stroker_Set(raw, static_cast<FT_Fixed>(std::lround(strokeRadius * 64.0f)), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    const int64_t boxWidth = static_cast<int64_t>(box.width) * 64;
    for (size_t k = 0; k < layout.lines.size(); ++k) {
        const TextLayout::Line& line = layout.lines[k];
        int64_t offset = 0;
        if (box.alignment == TextLineAlignment::CENTER) offset = (boxWidth - line.width) / 2;
        if (box.alignment == TextLineAlignment::RIGHT) offset = boxWidth - line.width;
        // Whole pixels keep hinted glyphs sharp.
        int64_t pen = (static_cast<int64_t>(box.left) + floorToPixel(offset)) * 64;
        const int64_t baseline =
            static_cast<int64_t>(box.top) * 64 + static_cast<int64_t>(k) * layout.lineHeight + layout.ascender;
        const int baselineRow = static_cast<int>(floorToPixel(baseline + 32));

        FT_UInt previous = 0;
        for (size_t i = line.begin; i < line.end && i < text.size(); ++i) {
            const FT_UInt glyphIndex = FT_Get_Char_Index(face, text[i]);
            pen += _face->kerning(previous, glyphIndex);
            previous = glyphIndex;
            if (FT_Load_Glyph(face, glyphIndex, kLoadFlags) != 0) continue;
            const int64_t advance = face->glyph->advance.x;

            FT_Glyph raw = nullptr;
            if (FT_Get_Glyph(face->glyph, &raw) != 0) {
                pen += advance;
                continue;
            }
            GlyphHandle glyph(raw);
            bool drawable = true;
            if (stroker) {
                // Only outlines can be stroked.
                drawable = raw->format == FT_GLYPH_FORMAT_OUTLINE &&
                           FT_Glyph_Stroke(&raw, stroker.get(), 1) == 0;
                glyph.release();
                glyph.reset(raw);
            }
            if (drawable && FT_Glyph_To_Bitmap(&raw, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                glyph.release();
                glyph.reset(raw);
                const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(raw);
                const int x = static_cast<int>(floorToPixel(pen)) + bitmapGlyph->left;
                const int y = baselineRow - bitmapGlyph->top;
                composite(canvas, bitmapGlyph->bitmap, x, y, paint);
            }
            pen += advance;
        }
    }
}

}  // namespace tessel
