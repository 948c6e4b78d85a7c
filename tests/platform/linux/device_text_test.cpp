/*
 * Tests the Linux text path: bitmap geometry from a box, a measured size, an alignment and a
 * stroke; font lookup by name, file stem and family; the font cache; the CJK fallback face; string
 * measuring with wrapping; and rendering to RGBA bytes. Rendering goes through render(), which
 * writes into a Rendered whose outputs start at -7 so a failed call that writes nothing can be
 * seen. inkOf() reduces the bytes to the box of pixels with nonzero alpha, and most layout checks
 * rest on that box. Tests that load fonts or set search paths use the DeviceTextTest fixture. It
 * purges the font cache on both sides and destroys the FileUtils singleton afterwards, so no test
 * sees fonts or paths left by another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/platform/linux/device.h"
#include "tessel/platform/linux/text_renderer.h"

namespace tessel {
namespace {

using Align = Device::TextAlign;
using testing::ScratchDir;

// A bold font file the tests expect to be installed; it is copied into scratch directories under
// other names so it can be found as a resource font, and it is also looked up by its own stem.
const char* const kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A rendered bitmap with the outputs of the call.
struct Rendered {
    Data data;
    // Starts at -7, which no successful render writes, so the failure test can check that width
    // and height were left untouched.
    int width = -7;
    int height = -7;
    bool premultiplied = false;

    // Rows are packed with no padding at four bytes a pixel, so byte 3 of the result is alpha;
    // callers keep x and y inside width and height, and the size_t cast keeps y * width out of int
    // arithmetic.
    const unsigned char* pixel(int x, int y) const { return data.getBytes() + (static_cast<size_t>(y) * width + x) * 4; }
};

Rendered render(const char* text, const FontDescription& description, Align align) {
    Rendered result;
    // The renderer fills width, height and premultiplied through the references and returns the
    // bytes, which are null Data on failure.
    result.data = Device::renderTextToRGBAData(text, description, align, result.width, result.height,
                                               result.premultiplied);
    return result;
}

// Sets only the size and the box; a zero box width or height leaves that side to the measured
// text, as the geometry table shows.
FontDescription description(int fontSize, float width = 0.0f, float height = 0.0f) {
    FontDescription d;
    d.fontSize = fontSize;
    d.dimensions = Size(width, height);
    return d;
}

// The rectangle of pixels with any alpha, right and bottom exclusive.
struct Ink {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool any = false;
};

// Scans every pixel row by row; the first inked pixel seeds the box so the zero defaults never
// widen it, and later pixels only grow it. With no ink the result stays all zero with any false.
Ink inkOf(const Rendered& r) {
    Ink ink;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            if (r.pixel(x, y)[3] == 0) continue;
            if (!ink.any) ink = {x, y, x + 1, y + 1, true};
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    return ink;
}

// A missing font is recorded as a test failure, but the helper still returns Size::ZERO so the
// calling test keeps going.
Size measure(const std::string& text, int fontSize, const Size& constraint = Size::ZERO) {
    const auto font = TextFont::systemFont(fontSize);
    EXPECT_NE(font, nullptr);
    return font ? Device::calculateStringSize(text, *font, constraint) : Size::ZERO;
}

class DeviceTextTest : public ::testing::Test {
protected:
    // Purging before each test makes every font load start from files, not from a cache filled by
    // an earlier test.
    void SetUp() override { purgeTextFonts(); }
    void TearDown() override {
        purgeTextFonts();
        // Drops the FileUtils singleton so search paths set by a test do not reach the next one.
        FileUtils::destroyInstance();
    }
};

// With a 200x100 box and 150x40 text the vertical gap is 60, so code 0x33 starts at 30, codes 0x23
// and 0x03 start at 60, and 0x13 starts at 0. A 101-high box gives a gap of 61 and still starts at
// 30, so halving rounds down. A stroke of 2.3 gives a margin of 3 and adds twice that, turning
// 37x15 into 43x21, while 2.0 adds 2 per side.
TEST(TextBitmapGeometryTest, BoxAlignmentAndStrokeMargin) {
    struct Case {
        Size constraint;
        Size measured;
        uint8_t align;
        bool stroke;
        float strokeSize;
        int width, height, start, margin;
    } cases[] = {
        {{0, 0}, {37, 15}, 0x33, false, 0, 37, 15, 0, 0},
        {{200, 100}, {150, 40}, 0x33, false, 0, 200, 100, 30, 0},
        {{200, 100}, {150, 40}, 0x23, false, 0, 200, 100, 60, 0},
        {{200, 100}, {150, 40}, 0x13, false, 0, 200, 100, 0, 0},
        {{200, 100}, {150, 40}, 0x31, false, 0, 200, 100, 30, 0},
        // Vertical codes other than top and centre move by the whole gap.
        {{200, 100}, {150, 40}, 0x03, false, 0, 200, 100, 60, 0},
        {{200, 101}, {150, 40}, 0x33, false, 0, 200, 101, 30, 0},
        // A box smaller than the text gives way to the text.
        {{100, 20}, {150, 40}, 0x23, false, 0, 150, 40, 0, 0},
        {{0, 100}, {150, 40}, 0x33, false, 0, 150, 100, 30, 0},
        {{0, 0}, {37, 15}, 0x33, true, 2.3f, 43, 21, 0, 3},
        {{200, 100}, {150, 40}, 0x23, true, 2.0f, 204, 104, 60, 2},
        // The flag alone adds nothing, nor does a stroke without the flag.
        {{0, 0}, {37, 15}, 0x33, true, 0.0f, 37, 15, 0, 0},
        {{0, 0}, {37, 15}, 0x33, false, 5.0f, 37, 15, 0, 0},
        {{0, 0}, {37, 15}, 0x33, true, -4.0f, 37, 15, 0, 0},
    };
    // Each row is traced with its code, box and stroke size so a failing case can be told apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "align 0x" << std::hex << int(c.align) << std::dec << " constraint "
                                        << c.constraint.width << "x" << c.constraint.height << " stroke "
                                        << c.strokeSize);
        // A zero or too small box side is replaced by the measured size, so the 0x100 box yields
        // 150x100 and the 100x20 box yields 150x40 with start 0.
        const TextBitmapGeometry g =
            textBitmapGeometry(c.constraint, c.measured, static_cast<Align>(c.align), c.stroke, c.strokeSize);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.verticalStart, c.start);
        EXPECT_EQ(g.margin, c.margin);
    }
}

TEST(FontLookupTest, NameIsReducedToItsFamily) {
    // The family is the last path component with only its final extension removed, so dots inside
    // the name survive; a name ending in a slash leaves nothing.
    EXPECT_EQ(fontFamilyFromName("fonts/Marker Felt.ttf"), "Marker Felt");
    EXPECT_EQ(fontFamilyFromName("Marker Felt"), "Marker Felt");
    EXPECT_EQ(fontFamilyFromName("/a/b.c/Font.Name.otf"), "Font.Name");
    EXPECT_EQ(fontFamilyFromName("dir/"), "");
    EXPECT_EQ(fontFamilyFromName(""), "");
}

// The copy is found through the FileUtils search path by its stem, spaces included; installed
// fonts are matched by file stem with case ignored; unknown and empty names give an empty path.
TEST_F(DeviceTextTest, FontsAreFoundAmongResourcesThenInstalledByStemIgnoringCase) {
    ScratchDir dir;
    std::filesystem::copy_file(kBoldFontPath, dir.path("My Font.ttf"));
    FileUtils::getInstance()->setSearchPaths({dir.path()});

    EXPECT_EQ(findFontFile("My Font"), dir.path("My Font.ttf"));
    EXPECT_EQ(findFontFile("dejavusans-BOLD"), kBoldFontPath);
    EXPECT_EQ(findFontFile("No Such Font Anywhere"), "");
    EXPECT_EQ(findFontFile(""), "");
}

TEST_F(DeviceTextTest, FamiliesAreMatchedByTheFontConfigurationOnlyWhenTheFamilyIsTheOneAskedFor) {
    // Looks the regular face up by family name rather than by file stem; the lowercase family must
    // resolve to the same file.
    const std::string regular = findFontFile("DejaVu Sans");
    EXPECT_EQ(std::filesystem::path(regular).filename(), "DejaVuSans.ttf");
    EXPECT_EQ(findFontFile("dejavu sans"), regular);
    // The configuration's stand-in for an unknown family is not taken.
    EXPECT_EQ(findFontFile("Surely Not Installed Sans"), "");
}

// Deleting the file after the first load shows the second size is served from cached file data;
// after the purge the file is gone and loading fails.
TEST_F(DeviceTextTest, FontFilesAreReadOnceForEverySizeUntilPurged) {
    ScratchDir dir;
    const std::string path = dir.path("Once.ttf");
    std::filesystem::copy_file(kBoldFontPath, path);
    ASSERT_NE(TextFont::fromFile(path, 12), nullptr);
    std::filesystem::remove(path);
    // Another size of the same file needs no second read.
    EXPECT_NE(TextFont::fromFile(path, 30), nullptr);
    purgeTextFonts();
    EXPECT_EQ(TextFont::fromFile(path, 30), nullptr);
}

TEST_F(DeviceTextTest, LettersTheFontLacksComeFromTheCjkFallback) {
    // The system font carries two faces, which the layout comparisons below rely on.
    const auto system = TextFont::systemFont(24);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->faceCount(), 2u);
    // An absent fallback file gives an empty path, so the assertion stops the test with a setup
    // hint.
    const std::string fallback = std::filesystem::exists(kFallbackFontPath) ? kFallbackFontPath : "";
    ASSERT_FALSE(fallback.empty()) << "the CJK fallback font is installed by scripts/setup";
    const auto cjkOnly = TextFont::fromData(FileUtils::getInstance()->getDataFromFile(fallback), 24);
    const auto latinOnly = TextFont::fromData(FileUtils::getInstance()->getDataFromFile(kSystemFontPath), 24);
    ASSERT_NE(cjkOnly, nullptr);
    ASSERT_NE(latinOnly, nullptr);

    const std::u32string cjk = U"\u4E2D\u6587";
    // A layout width of 1e9 keeps everything on one line; the combined font must lay the CJK text
    // out exactly as the fallback face alone does, and differently from the Latin face alone.
    EXPECT_EQ(system->layout(cjk, 1e9).width, cjkOnly->layout(cjk, 1e9).width);
    EXPECT_NE(latinOnly->layout(cjk, 1e9).width, cjkOnly->layout(cjk, 1e9).width);
    // Latin letters still come from the main font.
    EXPECT_EQ(system->layout(U"Word", 1e9).width, latinOnly->layout(U"Word", 1e9).width);

    // Rendering must reach the fallback too: at size 24 the bitmap is expected to be 48 pixels
    // wide and to carry ink.
    const Rendered drawn = render("\xE4\xB8\xAD\xE6\x96\x87", description(24), Align::CENTER);
    ASSERT_FALSE(drawn.data.isNull());
    EXPECT_EQ(drawn.width, 48);
    EXPECT_TRUE(inkOf(drawn).any);
}

TEST_F(DeviceTextTest, MeasuringWrapsWordsWithinTheConstraintWidth) {
    const Size hello = measure("Hello", 20);
    const Size world = measure("world", 20);
    const Size line = measure("Hello world", 20);
    ASSERT_GT(hello.width, 0.0f);
    ASSERT_GT(hello.height, 0.0f);
    EXPECT_EQ(line.height, hello.height);
    // The space between the words has a width of its own, so the one-line size exceeds the two
    // words added together.
    EXPECT_GT(line.width, hello.width + world.width);

    // The space hangs at the wrap: the lines are the two words.
    const Size wrapped = measure("Hello world", 20, Size(line.width - 1, 0));
    EXPECT_EQ(wrapped.height, 2 * hello.height);
    EXPECT_EQ(wrapped.width, std::max(hello.width, world.width));

    // A word wider than the line breaks between characters.
    const Size narrow = measure("abcdefghij", 20, Size(30, 0));
    EXPECT_LE(narrow.width, 30.0f);
    EXPECT_GE(narrow.height, 3 * hello.height);

    // Explicit line breaks, whatever the constraint; the height limit cuts
    // nothing.
    EXPECT_EQ(measure("a\nb\r\nc\rd", 20, Size(0, 5)).height, 4 * hello.height);
    EXPECT_EQ(measure("", 20).height, 0.0f);

    // Sizes are whole pixels.
    const Size odd = measure("Tessel", 13);
    // At size 13 the width must still equal its own integer truncation.
    EXPECT_EQ(odd.width, static_cast<float>(static_cast<int>(odd.width)));

    const auto font = TextFont::systemFont(20);
    ASSERT_NE(font, nullptr);
    // A text ending in a lone UTF-8 lead byte is malformed and measures as zero width.
    EXPECT_EQ(Device::calculateStringSize("bad \xC3", *font, Size::ZERO).width, 0.0f);
}

TEST_F(DeviceTextTest, UnconstrainedTextGetsExactlyItsMeasuredSize) {
    const Rendered r = render("Tessel", description(17), Align::CENTER);
    ASSERT_FALSE(r.data.isNull());
    const Size measured = measure("Tessel", 17);
    // With no box the bitmap is the measured size truncated to int, and the byte count is exactly
    // width times height times four, with no row padding.
    EXPECT_EQ(r.width, static_cast<int>(measured.width));
    EXPECT_EQ(r.height, static_cast<int>(measured.height));
    EXPECT_EQ(r.data.getSize(), static_cast<ssize_t>(r.width) * r.height * 4);
    EXPECT_TRUE(r.premultiplied);
    EXPECT_TRUE(inkOf(r).any);
}

TEST_F(DeviceTextTest, FillIsPremultipliedWithTheFontAlpha) {
    FontDescription d = description(40);
    d.fillColor = ColorRGB(255, 0, 0);
    // fillAlpha scales every coverage value, so a fully covered pixel ends at alpha 128, not 255.
    d.fillAlpha = 128;
    const Rendered r = render("IH", d, Align::TOP_LEFT);
    ASSERT_FALSE(r.data.isNull());
    int maxAlpha = 0;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            const unsigned char* p = r.pixel(x, y);
            ASSERT_EQ(p[1], 0);
            ASSERT_EQ(p[2], 0);
            // Premultiplying a red of 255 by alpha a gives about a, so red must track alpha within
            // 1 at every pixel, while green and blue stay zero.
            ASSERT_NEAR(p[0], p[3], 1) << "at " << x << "," << y;
            maxAlpha = std::max<int>(maxAlpha, p[3]);
        }
    }
    // Inside the stems the glyphs cover whole pixels.
    EXPECT_EQ(maxAlpha, 128);
}

TEST_F(DeviceTextTest, InkFollowsTheAlignmentInsideTheBox) {
    const Size measured = measure("Hi", 20);
    const FontDescription d = description(20, 200, 100);
    const Ink top = inkOf(render("Hi", d, Align::TOP));
    const Ink centre = inkOf(render("Hi", d, Align::CENTER));
    const Ink bottom = inkOf(render("Hi", d, Align::BOTTOM));
    ASSERT_TRUE(top.any && centre.any && bottom.any);
    // gap is the free height of the 100-pixel box; centred ink sits half of it lower, rounded
    // down, and bottom ink all of it lower, both against the top-aligned ink.
    const int gap = 100 - static_cast<int>(measured.height);
    EXPECT_EQ(centre.top - top.top, gap / 2);
    EXPECT_EQ(bottom.top - top.top, gap);

    const Ink left = inkOf(render("Hi", d, Align::TOP_LEFT));
    const Ink right = inkOf(render("Hi", d, Align::TOP_RIGHT));
    // spare is the free width; the horizontal checks allow 1 pixel of rounding, and left-aligned
    // ink may start up to 3 pixels in.
    const int spare = 200 - static_cast<int>(measured.width);
    EXPECT_LE(left.left, 3);
    EXPECT_NEAR(top.left - left.left, spare / 2, 1);
    EXPECT_NEAR(right.left - left.left, spare, 1);
    EXPECT_GE(right.right, 200 - 3);

    // Lines are aligned one by one.
    const Ink wide = inkOf(render("Hi\nHiHiHi", description(20), Align::TOP_RIGHT));
    // Renders the same text again so that only the top half of the rows is scanned; that half
    // holds the first of the two equal-height lines.
    const Rendered twoLines = render("Hi\nHiHiHi", description(20), Align::TOP_RIGHT);
    Ink firstLine;
    for (int y = 0; y < twoLines.height / 2; ++y) {
        for (int x = 0; x < twoLines.width; ++x) {
            if (twoLines.pixel(x, y)[3] == 0) continue;
            if (!firstLine.any) firstLine = {x, y, x + 1, y + 1, true};
            firstLine.left = std::min(firstLine.left, x);
            firstLine.right = std::max(firstLine.right, x + 1);
        }
    }
    ASSERT_TRUE(firstLine.any);
    // With each line right-aligned, the short first line starts more than 20 pixels right of the
    // whole ink, while its right edge matches the long line's.
    EXPECT_GT(firstLine.left, wide.left + 20);
    EXPECT_NEAR(firstLine.right, wide.right, 1);
}

TEST_F(DeviceTextTest, StrokeWidensTheBitmapAndDrawsAroundTheFill) {
    FontDescription plain = description(30);
    plain.fillColor = ColorRGB(255, 0, 0);
    FontDescription stroked = plain;
    stroked.stroke.enabled = true;
    stroked.stroke.color = ColorRGB(0, 0, 255);
    stroked.stroke.alpha = 255;
    // A stroke of 2.3 rounds up to a 3-pixel margin on each side, hence the 6 added to width and
    // height below.
    stroked.stroke.size = 2.3f;

    const Rendered a = render("Ok", plain, Align::TOP_LEFT);
    const Rendered b = render("Ok", stroked, Align::TOP_LEFT);
    ASSERT_FALSE(a.data.isNull());
    ASSERT_FALSE(b.data.isNull());
    EXPECT_EQ(b.width, a.width + 6);
    EXPECT_EQ(b.height, a.height + 6);

    // The fill sits 3 pixels in (the margin); the stroke shows around it.
    const Ink fill = inkOf(a);
    const Ink outline = inkOf(b);
    // The outline's ink starts nearer the edge than the fill moved in by the margin would, so the
    // stroke reaches outward from the glyphs.
    EXPECT_LT(outline.left, fill.left + 3);
    EXPECT_LT(outline.top, fill.top + 3);
    bool blue = false;
    bool red = false;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const unsigned char* p = b.pixel(x, y);
            // Pure blue with no red can only be stroke, and pure red with no blue can only be
            // fill, so both must appear somewhere.
            blue = blue || (p[2] > 200 && p[0] == 0);
            red = red || (p[0] > 200 && p[2] == 0);
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);

    // Left and right alignment keep the stroke inside the bitmap.
    for (Align align : {Align::TOP_LEFT, Align::TOP_RIGHT}) {
        const Ink ink = inkOf(render("Hm", stroked, align));
        EXPECT_GT(ink.left, 0);
        EXPECT_GT(ink.top, 0);
    }
    const Rendered right = render("Hm", stroked, Align::TOP_RIGHT);
    // An exclusive right edge below the width means the last column stays clear.
    EXPECT_LT(inkOf(right).right, right.width);
}

TEST_F(DeviceTextTest, FontIsLookedUpByFamilyAndFallsBackToTheSystemFont) {
    ScratchDir dir;
    std::filesystem::copy_file(kBoldFontPath, dir.path("Heavy.ttf"));
    FileUtils::getInstance()->setSearchPaths({dir.path()});

    FontDescription system = description(24);
    FontDescription unknown = system;
    unknown.fontName = "fonts/No Such Font.ttf";
    FontDescription heavy = system;
    heavy.fontName = "fonts/Heavy.ttf";

    // An unknown font name falls back to the system font, so its bytes must match the plain render
    // exactly; the bold file is found through the search path by the family of its name.
    const Rendered a = render("Word", system, Align::CENTER);
    const Rendered b = render("Word", unknown, Align::CENTER);
    const Rendered c = render("Word", heavy, Align::CENTER);
    ASSERT_FALSE(a.data.isNull());
    ASSERT_FALSE(b.data.isNull());
    ASSERT_FALSE(c.data.isNull());
    ASSERT_EQ(a.data.getSize(), b.data.getSize());
    EXPECT_TRUE(std::equal(a.data.getBytes(), a.data.getBytes() + a.data.getSize(), b.data.getBytes()));
    EXPECT_GT(c.width, a.width);  // the bold face is wider
}

TEST_F(DeviceTextTest, FailuresReturnNothingAndLeaveTheOutputsAlone) {
    // Every case must fail before writing any output: null text, malformed UTF-8, a size at which
    // no font loads, empty text with no box, and oversized box sides, where a height of 32768
    // already fails.
    struct Case {
        const char* name;
        const char* text;
        FontDescription d;
    } cases[] = {
        {"null text", nullptr, description(20)},
        {"malformed UTF-8", "ab\xC3", description(20)},
        {"no font of size 0", "ab", description(0)},
        {"empty bitmap", "", description(20)},
        {"wider than 16 bits", "ab", description(20, 40000, 0)},
        {"taller than 16 bits", "ab", description(20, 0, 32768)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = render(c.text, c.d, Align::CENTER);
        // Null data, with width, height and premultiplied still at their starting values, shows
        // that nothing was written.
        EXPECT_TRUE(r.data.isNull());
        EXPECT_EQ(r.width, -7);
        EXPECT_EQ(r.height, -7);
        EXPECT_FALSE(r.premultiplied);
    }

    // An empty text in a box is a clear bitmap of the box.
    const Rendered blank = render("", description(20, 10, 12), Align::CENTER);
    ASSERT_FALSE(blank.data.isNull());
    EXPECT_EQ(blank.width, 10);
    EXPECT_EQ(blank.height, 12);
    EXPECT_FALSE(inkOf(blank).any);
}

}  // namespace
}  // namespace tessel
