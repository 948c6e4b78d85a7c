/*
 * Renders and measures text through a TextFont. UTF-8 is decoded to UTF-32, laid out within the
 * constraint's width, and the layout's size is rounded up to whole pixels. For a bitmap,
 * textBitmapGeometry turns the constraint, the measured size, the alignment byte and the stroke
 * into the bitmap size, the stroke margin and the vertical offset. The text is then drawn into a
 * zero-filled buffer, stroke first and fill over it, and that buffer becomes the returned Data.
 */
#include "tessel/platform/linux/device.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tessel/core/unicode.h"
#include "tessel/platform/linux/text_renderer.h"

namespace tessel {

namespace {

// Width and height are handed back as 16-bit values.
constexpr int kMaxBitmapSide = 32767;
// An unconstrained direction is measured against this limit.
constexpr double kUnconstrained = 2147483647.0;

// A dimension as the whole number of pixels it stands for: fractions are
// dropped and anything not above 0 (NaN included) means unconstrained.
float wholeDimension(float value) {
    // The negated test also catches NaN, which fails every comparison. The cap keeps huge values
    // finite before truncation, so 120.7 gives 120.
    if (!(value > 0.0f)) return 0.0f;
    return static_cast<float>(std::trunc(std::min(static_cast<double>(value), 4294967295.0)));
}

// Not above 0, NaN included, gives 0, and anything from INT_MAX up gives INT_MAX, so that no
// double-to-int conversion overflows.
int saturatedInt(double value) {
    if (!(value > 0.0)) return 0;
    return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

bool decodeUtf8(const std::string& text, std::u32string& decoded) {
    // UTF-8 never yields more UTF-32 units than it has bytes, so the byte count is room enough.
    // The string is cut back afterwards to where target stops.
    decoded.assign(text.size(), U'\0');
    const auto* source = reinterpret_cast<const unsigned char*>(text.data());
    char32_t* target = decoded.data();
    if (convertUtf8ToUtf32(source, source + text.size(), target, decoded.data() + decoded.size()) !=
        UtfConversionResult::CONVERSION_OK) {
        return false;
    }
    decoded.resize(static_cast<size_t>(target - decoded.data()));
    return true;
}

TextLayout layoutWithin(const TextFont& font, const std::u32string& text, const Size& constraint) {
    // A constraint width of 0 means no wrapping, and the layout is measured against the large
    // finite limit instead.
    return font.layout(text, constraint.width > 0.0f ? constraint.width : kUnconstrained);
}

// The layout's sizes are in 1/64-pixel units, hence the division. A width of 1000 gives 15.625,
// which rounds up to 16 pixels.
Size measuredSize(const TextLayout& layout) {
    return Size(static_cast<float>(std::ceil(layout.width / 64.0)),
                static_cast<float>(std::ceil(layout.height() / 64.0)));
}

TextLineAlignment lineAlignment(Device::TextAlign align) {
    // Only the low four bits count. For example, RIGHT (0x32) gives 2, which is right-aligned. Any
    // value other than 2 or 3 falls back to left.
    switch (static_cast<uint8_t>(align) & 0x0F) {
        case 2:
            return TextLineAlignment::RIGHT;
        case 3:
            return TextLineAlignment::CENTER;
        default:
            return TextLineAlignment::LEFT;
    }
}

// The buffer comes from calloc, so it must be released with free.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace

TextBitmapGeometry textBitmapGeometry(const Size& constraint, const Size& measured, Device::TextAlign align,
                                      bool strokeEnabled, float strokeSize) {
    const double constraintWidth = constraint.width;
    const double constraintHeight = constraint.height;
    const double measuredWidth = measured.width;
    const double measuredHeight = measured.height;
    // The high four bits hold the vertical alignment. 1 (top) adds no offset, 3 (centre) adds half
    // the spare height, and any other value, bottom or not, adds all of it.
    const int vertical = static_cast<uint8_t>(align) >> 4;

    TextBitmapGeometry geometry;
    // Example: constraint height 100 and measured height 40 leave 60 spare rows. Centre gives an
    // offset of 30, bottom gives 60.
    if (constraintHeight > measuredHeight && vertical != 1) {
        double difference = constraintHeight - measuredHeight;
        if (vertical == 3) difference /= 2.0;
        geometry.verticalStart = saturatedInt(difference);
    }

    // A zero or smaller constraint leaves the measured size. With width 200 over measured 150 and
    // a stroke of 2.3, the margin is 3 and the width is 206.
    double width = (constraintWidth != 0.0 && constraintWidth > measuredWidth) ? constraintWidth : measuredWidth;
    double height =
        (constraintHeight != 0.0 && constraintHeight > measuredHeight) ? constraintHeight : measuredHeight;
    // A negative or NaN stroke size has nothing to make room for.
    const double margin = strokeEnabled && strokeSize > 0.0f ? std::ceil(static_cast<double>(strokeSize)) : 0.0;
    width += 2.0 * margin;
    height += 2.0 * margin;

    geometry.width = saturatedInt(width);
    geometry.height = saturatedInt(height);
    geometry.margin = saturatedInt(margin);
    return geometry;
}

Size Device::calculateStringSize(const std::string& text, const TextFont& font, const Size& constraint) {
    std::u32string decoded;
    // The constraint's height plays no part in the measurement.
    if (!decodeUtf8(text, decoded)) return Size::ZERO;
    return measuredSize(layoutWithin(font, decoded, constraint));
}

Data Device::renderTextToRGBAData(const char* text, const FontDescription& description, TextAlign align,
                                  int& width, int& height, bool& hasPremultipliedAlpha) {
    if (!text) return Data();
    std::u32string decoded;
    if (!decodeUtf8(std::string(text), decoded)) return Data();

    std::unique_ptr<TextFont> font = TextFont::fromName(description.fontName, description.fontSize);
    if (!font) font = TextFont::systemFont(description.fontSize);
    if (!font) return Data();

    // Fractions are dropped so that the layout and the geometry work on the same whole-pixel box.
    const Size constraint(wholeDimension(description.dimensions.width),
                          wholeDimension(description.dimensions.height));
    const TextLayout layout = layoutWithin(*font, decoded, constraint);
    const TextBitmapGeometry geometry = textBitmapGeometry(constraint, measuredSize(layout), align,
                                                           description.stroke.enabled, description.stroke.size);
    // Past 32767 the sizes would not survive the 16-bit hand-back below.
    if (geometry.width < 1 || geometry.height < 1 || geometry.width > kMaxBitmapSide ||
        geometry.height > kMaxBitmapSide) {
        return Data();
    }

    // Both sides are at most 32767, so the product is at most about 4.29 billion and needs a
    // 64-bit size_t.
    const size_t byteCount = static_cast<size_t>(geometry.width) * static_cast<size_t>(geometry.height) * 4;
    std::unique_ptr<unsigned char, FreeDeleter> buffer(static_cast<unsigned char*>(std::calloc(byteCount, 1)));
    if (!buffer) return Data();

    RgbaCanvas canvas{buffer.get(), geometry.width, geometry.height};
    // The lines keep clear of the stroke margin on every side, so that the
    // stroke of left- and right-aligned text is not cut at the bitmap's edge.
    TextBox box;
    box.left = geometry.margin;
    box.top = geometry.margin + geometry.verticalStart;
    box.width = geometry.width - 2 * geometry.margin;
    box.alignment = lineAlignment(align);

    // This test matches the margin test in textBitmapGeometry, so a stroke is drawn only where
    // room was made for it.
    if (description.stroke.enabled && description.stroke.size > 0.0f) {
        const FontDescription::Stroke& stroke = description.stroke;
        // The stroke is a line of the stroke size centred on the glyph
        // outline; the fill pass then covers its inner half.
        font->draw(canvas, decoded, layout, box, {stroke.color.r, stroke.color.g, stroke.color.b, stroke.alpha},
                   stroke.size / 2.0f);
    }
    // The fill is drawn after the stroke so that it lies on top of it.
    font->draw(canvas, decoded, layout, box,
               {description.fillColor.r, description.fillColor.g, description.fillColor.b, description.fillAlpha});

    Data result;
    // release stops the unique_ptr from freeing the buffer once it is handed to result.
    result.fastSet(buffer.release(), static_cast<ssize_t>(byteCount));
    // The outputs are written only after every failure exit, so a failed call leaves them as they
    // were.
    width = static_cast<int16_t>(static_cast<unsigned>(geometry.width));
    height = static_cast<int16_t>(static_cast<unsigned>(geometry.height));
    hasPremultipliedAlpha = true;
    return result;
}

}  // namespace tessel
