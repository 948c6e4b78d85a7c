/*
 * Finds font files, loads them as FreeType faces and turns UTF-32 text into premultiplied RGBA
 * pixels. Family names resolve through the resource search paths, then the font configuration,
 * then a walk of the installed font directory. Found paths and file bytes go into one
 * mutex-guarded process-wide cache, which purgeTextFonts empties. A TextFont keeps its own
 * FreeType library plus a main face and any fallback faces; glyphFor picks the face for each
 * letter. Callers run layout first, then pass the same text and its TextLayout to draw, which must
 * load and advance glyphs exactly as layout measured them.
 */
#include "tessel/platform/linux/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "tessel/core/file_utils.h"
#include "tessel/core/reset_purges.h"

namespace tessel {

const char* const kSystemFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kFallbackFontResource = "fonts/DroidSansFallbackFull.ttf";
const char* const kFallbackFontPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char* const kInstalledFontDirectory = "/usr/share/fonts";

namespace {

// Outlines are needed for the stroke pass, so embedded bitmaps are never
// used; measuring and drawing load glyphs alike so that they agree on every
// advance.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

// The order matters: findFontFile tries ".ttf", then ".otf", then ".ttc" for a resource name and
// returns the first that exists.
const char* const kFontExtensions[] = {".ttf", ".otf", ".ttc"};

// Each byte goes through unsigned char before std::tolower, because a negative char value passed
// to it is undefined behaviour.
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
    // An error opening the directory, or one met while stepping through it, sets ec and ends the
    // walk. Whatever was found so far, or "", is returned.
    fs::recursive_directory_iterator it(kInstalledFontDirectory, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !isFontExtension(path.extension().string())) continue;
        // The stem is the file name without its extension, so "DejaVuSans.ttf" matches the family
        // "dejavusans" in any case.
        if (lowerCase(path.stem().string()) != wanted) continue;
        // The directory walk has no order; the smallest path keeps the
        // choice the same from one run to the next.
        if (best.empty() || path.string() < best) best = path.string();
    }
    return best;
}

// Only a font whose family is the one asked for counts: the configuration
// would otherwise offer its default font for any name, and that differs from
// one machine to the next.
std::string findConfiguredFont(const std::string& family) {
    if (!FcInit()) return "";
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return "";
    // Configuration substitution and defaults are applied to the request before matching, as
    // FcFontMatch expects.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return "";

    std::string file;
    const std::string wanted = lowerCase(family);
    FcChar8* value = nullptr;
    bool sameFamily = false;
    // A matched font can list several family names under increasing indices. Any one of them equal
    // to the wanted name, ignoring case, is enough.
    for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        sameFamily = lowerCase(reinterpret_cast<const char*>(value)) == wanted;
    }
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
        file = reinterpret_cast<const char*>(value);
    }
    FcPatternDestroy(match);
    return file;
}

// Font bytes by full path and family lookups, so that every text of a font
// shares one copy of its file and a family is searched for once.
struct FontFiles {
    std::mutex mutex;
    // Keyed by the path exactly as given, so two spellings of the same file are read twice.
    std::unordered_map<std::string, std::shared_ptr<const Data>> bytes;
    // Failed lookups are stored too, as "", so a missing family is not searched again until a
    // purge.
    std::unordered_map<std::string, std::string> families;
};

FontFiles& fontFiles() {
    static FontFiles files;
    return files;
}

// Called just before a new entry is stored, so that the director's reset can empty the cache
// through purgeTextFonts.
void rememberPurge() { registerResetPurge(&purgeTextFonts); }

// The file's bytes, read on first use; null when it cannot be read.
std::shared_ptr<const Data> fontBytes(const std::string& path) {
    if (path.empty()) return nullptr;
    FontFiles& files = fontFiles();
    {
        std::lock_guard<std::mutex> lock(files.mutex);
        const auto found = files.bytes.find(path);
        if (found != files.bytes.end()) return found->second;
    }
    FileUtils* utils = FileUtils::getInstance();
    if (!utils) return nullptr;
    auto data = std::make_shared<const Data>(utils->getDataFromFile(path));
    if (data->isNull()) return nullptr;
    rememberPurge();
    std::lock_guard<std::mutex> lock(files.mutex);
    // emplace keeps an existing entry. When another thread stored the path first, its copy is
    // returned and this one is dropped, so every caller shares one copy.
    return files.bytes.emplace(path, std::move(data)).first->second;
}

// A resource's full path when the search paths hold it, else the installed
// file when it exists, else "".
std::string resourceOrInstalled(const std::string& resource, const std::string& installed) {
    if (FileUtils* files = FileUtils::getInstance()) {
        if (files->isFileExist(resource)) return files->fullPathForFilename(resource);
        if (files->isFileExist(installed)) return installed;
    }
    return "";
}

// Only U+0020 counts. Tabs and other space characters are never wrap points.
bool isSpace(char32_t c) { return c == U' '; }

bool isLineBreak(char32_t c) { return c == U'\n' || c == U'\r'; }

// Rounds a 26.6 value down, toward minus infinity: 100 gives 1, -1 gives -1, -64 gives -1, -65
// gives -2. Plain division would round -1 up to 0.
int64_t floorToPixel(int64_t value26) { return value26 >= 0 ? value26 / 64 : -((-value26 + 63) / 64); }

// Source-over of one paint through a coverage mask.
void composite(RgbaCanvas& canvas, const FT_Bitmap& bitmap, int left, int top, const TextPaint& paint) {
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!gray && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
    // Gray coverage is scaled from 0..levels to 0..255. For a 256-level bitmap, levels is 255 and
    // the values pass through unchanged.
    const int levels = gray && bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    const int stride = std::abs(bitmap.pitch);
    const float paintAlpha = paint.a / 255.0f;

    for (int row = 0; row < rows; ++row) {
        const int y = top + row;
        if (y < 0 || y >= canvas.height) continue;
        // A negative pitch makes the code read memory rows in reverse, so stored row 0 is treated
        // as the bitmap's bottom row.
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
                // Monochrome rows pack eight pixels per byte, the leftmost in the high bit. Column
                // 9 is bit 0x40 of byte 1.
                coverage = (source[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
            }
            if (coverage == 0) continue;
            const float alpha = paintAlpha * (coverage / 255.0f);
            const float keep = 1.0f - alpha;
            unsigned char* pixel = target + static_cast<size_t>(x) * 4;
            // Premultiplied source-over: result = paint * alpha + destination * (1 - alpha). White
            // at a=255 with coverage 128 gives alpha of about 0.502, so a transparent pixel
            // becomes 128 in all four channels.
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
    // dot > 0 keeps a name that is only an extension, such as ".ttf", whole instead of emptying
    // it.
    if (dot != std::string::npos && dot > 0) last.erase(dot);
    return last;
}

std::string findFontFile(const std::string& family) {
    if (family.empty()) return "";
    // Resources are not remembered: search paths change between scenes.
    if (FileUtils* files = FileUtils::getInstance()) {
        for (const char* extension : kFontExtensions) {
            const std::string name = family + extension;
            if (files->isFileExist(name)) return files->fullPathForFilename(name);
        }
    }
    FontFiles& cache = fontFiles();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        const auto found = cache.families.find(family);
        if (found != cache.families.end()) return found->second;
    }
    // The configuration is asked first. The directory walk runs only when the configuration has no
    // exact family match.
    std::string path = findConfiguredFont(family);
    if (path.empty()) path = findInstalledFont(family);
    rememberPurge();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.families.emplace(family, path);
    return path;
}

void purgeTextFonts() {
    FontFiles& files = fontFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    files.bytes.clear();
    files.families.clear();
    // Lookups hold no configuration objects between calls, so the library
    // can be shut down; the next lookup starts it again.
    FcFini();
}

struct TextFont::Library {
    FT_Library handle = nullptr;

    Library() = default;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() {
        if (handle) FT_Done_FreeType(handle);
    }
};

// Destroying a Face frees its FT_Face before the bytes it reads from.
struct TextFont::Face {
    std::shared_ptr<const Data> bytes;  // the face reads from them while it lives
    FT_Face face = nullptr;

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() {
        if (face) FT_Done_Face(face);
    }

    // The glyph's advance in 1/64 pixel, 0 when it cannot be loaded.
    int64_t advance(FT_UInt glyph) const {
        // Loading also leaves the glyph in the face's shared slot, so a Face must not be used from
        // two threads at once.
        if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) return 0;
        return face->glyph->advance.x;
    }

    int64_t kerning(FT_UInt previous, FT_UInt glyph) const {
        // A previous index of 0 means there is no previous glyph (line start) or the previous
        // letter was missing, so no kerning applies.
        if (!previous || !FT_HAS_KERNING(face)) return 0;
        FT_Vector delta{};
        if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) != 0) return 0;
        return delta.x;
    }
};

// A letter's glyph and the face that has it.
struct TextFont::Glyph {
    const Face* face = nullptr;
    FT_UInt index = 0;
};

TextFont::TextFont(std::unique_ptr<Library> library, int pixelSize)
    : _library(std::move(library)), _pixelSize(pixelSize) {}

TextFont::~TextFont() = default;

// The face is kept only when it loads, has a Unicode charmap and accepts the pixel size. On any
// failure it is destroyed here.
bool TextFont::addFace(std::shared_ptr<const Data> bytes) {
    if (!bytes || bytes->isNull()) return false;
    auto face = std::make_unique<Face>();
    face->bytes = std::move(bytes);
    if (FT_New_Memory_Face(_library->handle, face->bytes->getBytes(), static_cast<FT_Long>(face->bytes->getSize()),
                           0, &face->face) != 0) {
        face->face = nullptr;
        return false;
    }
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) return false;
    if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(_pixelSize)) != 0) return false;
    _faces.push_back(std::move(face));
    return true;
}

TextFont::Glyph TextFont::glyphFor(char32_t letter) const {
    for (const auto& face : _faces) {
        const FT_UInt index = FT_Get_Char_Index(face->face, letter);
        if (index != 0) return {face.get(), index};
    }
    // No face maps the letter, so glyph index 0 of the main face (its missing-glyph shape) is
    // drawn. _faces is never empty, because the factories return null unless the first addFace
    // succeeds.
    return {_faces.front().get(), 0};
}

std::unique_ptr<TextFont> TextFont::fromData(Data fontBytes, int pixelSize) {
    if (fontBytes.isNull() || pixelSize < 1) return nullptr;
    auto library = std::make_unique<Library>();
    if (FT_Init_FreeType(&library->handle) != 0) {
        library->handle = nullptr;
        return nullptr;
    }
    std::unique_ptr<TextFont> font(new TextFont(std::move(library), pixelSize));
    if (!font->addFace(std::make_shared<const Data>(std::move(fontBytes)))) return nullptr;
    return font;
}

std::unique_ptr<TextFont> TextFont::fromFile(const std::string& path, int pixelSize) {
    if (path.empty() || pixelSize < 1) return nullptr;
    std::shared_ptr<const Data> bytes = fontBytes(path);
    if (!bytes) return nullptr;
    auto library = std::make_unique<Library>();
    if (FT_Init_FreeType(&library->handle) != 0) {
        library->handle = nullptr;
        return nullptr;
    }
    std::unique_ptr<TextFont> font(new TextFont(std::move(library), pixelSize));
    if (!font->addFace(std::move(bytes))) return nullptr;
    const std::string fallback = resourceOrInstalled(kFallbackFontResource, kFallbackFontPath);
    // A fallback that fails to load is ignored, and the font keeps only its main face. Skipping a
    // fallback with the same path avoids adding the same face twice.
    if (!fallback.empty() && fallback != path) font->addFace(fontBytes(fallback));
    return font;
}

std::unique_ptr<TextFont> TextFont::fromName(const std::string& fontName, int pixelSize) {
    // Checked here so that an invalid size skips the font search entirely.
    if (pixelSize < 1) return nullptr;
    return fromFile(findFontFile(fontFamilyFromName(fontName)), pixelSize);
}

std::unique_ptr<TextFont> TextFont::systemFont(int pixelSize) {
    return fromFile(resourceOrInstalled("fonts/DejaVuSans.ttf", kSystemFontPath), pixelSize);
}

TextLayout TextFont::layout(const std::u32string& text, double maxWidth) const {
    // Line metrics come from the main face only, even when fallback glyphs are taller.
    const FT_Size_Metrics& metrics = _faces.front()->face->size->metrics;
    TextLayout result;
    result.ascender = metrics.ascender;
    // The descender is negative, so ascender - descender is the full extent. The larger of that
    // and the face's own line height is used.
    result.lineHeight = std::max<int64_t>(metrics.height, metrics.ascender - metrics.descender);
    // Empty text has no lines but still reports the metrics. Any non-empty text gets at least one
    // line, because each paragraph adds one even when it is empty.
    if (text.empty()) return result;

    // Far beyond any bitmap, yet safe to add advances to.
    constexpr int64_t kUnlimited = std::numeric_limits<int64_t>::max() / 4;
    // maxWidth 100 gives a limit of 6400. A negative width gives 0, so each line after its first
    // character wraps. A huge or infinite width gives kUnlimited.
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
            Glyph previous;
            // The last place after a run of spaces where the line may end.
            size_t breakEnd = std::string::npos;
            size_t breakResume = std::string::npos;
            int64_t breakWidth = 0;
            bool inSpaces = false;
            for (size_t i = lineBegin; i < paragraphEnd; ++i) {
                const Glyph glyph = glyphFor(text[i]);
                // Kerning pairs exist only within one face.
                const int64_t kern = previous.face == glyph.face ? glyph.face->kerning(previous.index, glyph.index) : 0;
                const int64_t step = kern + glyph.face->advance(glyph.index);
                if (isSpace(text[i])) {
                    // Spaces at the line start set no break, so leading spaces stay on the line
                    // and are measured.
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
                // Only non-space characters can overflow; spaces hang past the limit. i >
                // lineBegin keeps at least one character per line, so a narrow limit cannot loop
                // forever. Trace "ab  cd" when 'c' overflows: line [0,2) with the width of "ab",
                // and the next line begins at index 4.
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

        // A text ending in a line break yields a final empty line: "a\n" lays out as two lines,
        // [0,1) and [2,2).
        if (paragraphEnd >= n) break;
        // "\r\n" counts as one break, while "\n\r" counts as two.
        const bool crlf = text[paragraphEnd] == U'\r' && paragraphEnd + 1 < n && text[paragraphEnd + 1] == U'\n';
        paragraph = paragraphEnd + (crlf ? 2 : 1);
    }
    return result;
}

void TextFont::draw(RgbaCanvas& canvas, const std::u32string& text, const TextLayout& layout, const TextBox& box,
                    const TextPaint& paint, float strokeRadius) const {
    if (!canvas.pixels || canvas.width < 1 || canvas.height < 1) return;
    StrokerHandle stroker;
    if (strokeRadius > 0.0f) {
        FT_Stroker raw = nullptr;
        if (FT_Stroker_New(_library->handle, &raw) != 0) return;
        stroker.reset(raw);
        FT_Stroker_Set(raw, static_cast<FT_Fixed>(std::lround(strokeRadius * 64.0f)), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    const int64_t boxWidth = static_cast<int64_t>(box.width) * 64;
    for (size_t k = 0; k < layout.lines.size(); ++k) {
        const TextLayout::Line& line = layout.lines[k];
        int64_t offset = 0;
        // The offset can be negative when a line is wider than the box. Centring a 6500 line in a
        // 6400 box gives -50, which floorToPixel turns into -1 pixel.
        if (box.alignment == TextLineAlignment::CENTER) offset = (boxWidth - line.width) / 2;
        if (box.alignment == TextLineAlignment::RIGHT) offset = boxWidth - line.width;
        // Whole pixels keep hinted glyphs sharp.
        int64_t pen = (static_cast<int64_t>(box.left) + floorToPixel(offset)) * 64;
        const int64_t baseline =
            static_cast<int64_t>(box.top) * 64 + static_cast<int64_t>(k) * layout.lineHeight + layout.ascender;
        // Adding 32 (half a pixel) before flooring rounds the baseline to the nearest pixel row.
        const int baselineRow = static_cast<int>(floorToPixel(baseline + 32));

        Glyph previous;
        for (size_t i = line.begin; i < line.end && i < text.size(); ++i) {
            const Glyph glyphAt = glyphFor(text[i]);
            // The kerning rule matches layout: the same face is required, and previous is updated
            // before the load. The measured widths therefore match what is drawn.
            if (previous.face == glyphAt.face) pen += glyphAt.face->kerning(previous.index, glyphAt.index);
            previous = glyphAt;
            FT_Face face = glyphAt.face->face;
            // A glyph that fails to load is skipped without moving the pen, just as layout counts
            // its advance as 0.
            if (FT_Load_Glyph(face, glyphAt.index, kLoadFlags) != 0) continue;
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
                // FT_Glyph_Stroke and FT_Glyph_To_Bitmap with destroy set free the old glyph
                // themselves when they replace raw. The handle therefore lets go of the old
                // pointer before taking the new one, so nothing is freed twice.
                glyph.release();
                glyph.reset(raw);
            }
            if (drawable && FT_Glyph_To_Bitmap(&raw, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                glyph.release();
                glyph.reset(raw);
                const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(raw);
                const int x = static_cast<int>(floorToPixel(pen)) + bitmapGlyph->left;
                // bitmapGlyph->top is measured upward from the baseline, so subtracting it gives
                // the canvas row of the bitmap's top edge.
                const int y = baselineRow - bitmapGlyph->top;
                composite(canvas, bitmapGlyph->bitmap, x, y, paint);
            }
            pen += advance;
        }
    }
}

}  // namespace tessel
