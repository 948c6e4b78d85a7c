/*
 * Holds the static side of Texture2D. A fixed table maps each uploadable layout to the GL internal
 * format, format, type, bits per pixel and flags that every upload looks up. A process-wide
 * default layout applies to image and text uploads. A CPU conversion step changes pixels between
 * uncompressed layouts. convertToFormat leaves the allowed pairs and the per-pixel work to
 * PixelFormatConversion; it only sizes and allocates the result and reports which layout came out.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>

#include "tessel/renderer/pixel_format_conversion.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {

namespace {

using PF = Texture2D::PixelFormat;
// Fills the format and type columns of compressed rows, which initWithMipmaps never reads for
// them.
constexpr GLenum kNo = Texture2D::kNoGLEnum;

// Built before main and never changed, so any thread may read it.
const Texture2D::PixelFormatInfoMap g_pixelFormatInfoTable = {
    {PF::BGRA8888, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true}},
    {PF::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
    {PF::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
    {PF::RGBA5551, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
    {PF::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
    {PF::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
    // Alpha-only textures count as having no alpha: nothing premultiplies them.
    {PF::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
    {PF::L8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
    {PF::LA88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
    {PF::PVRTC2, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNo, kNo, 2, true, false}},
    {PF::PVRTC2A, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNo, kNo, 2, true, true}},
    {PF::PVRTC4, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNo, kNo, 4, true, false}},
    {PF::PVRTC4A, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNo, kNo, 4, true, true}},
};

// Written by setDefaultPixelFormat and read on each upload that uses the default; nothing guards
// it.
PF g_defaultPixelFormat = PF::AUTO;

}  // namespace

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoTable() { return g_pixelFormatInfoTable; }

void Texture2D::setDefaultPixelFormat(PixelFormat format) { g_defaultPixelFormat = format; }

Texture2D::PixelFormat Texture2D::getDefaultPixelFormat() { return g_defaultPixelFormat; }

Texture2D::PixelFormat Texture2D::convertToFormat(const unsigned char* data, ssize_t length,
                                                  PixelFormat sourceFormat, PixelFormat requestedFormat,
                                                  unsigned char** outData, ssize_t* outLength) {
    *outData = const_cast<unsigned char*>(data);
    *outLength = length;
    // The outputs are preset to the source, so every early return hands back the caller's own
    // buffer. Callers tell whether a conversion happened by comparing pointers.
    if (requestedFormat == sourceFormat || requestedFormat == PF::AUTO || !data || length <= 0 ||
        !PixelFormatConversion::hasRule(sourceFormat, requestedFormat)) {
        return sourceFormat;
    }
    // For example, if bytesPerPixel gives 3 for the source and 4 for the target, 10 bytes make 3
    // pixels and the tenth byte is dropped. The converted buffer is then 12 bytes.
    const size_t pixelCount = static_cast<size_t>(length) / PixelFormatConversion::bytesPerPixel(sourceFormat);
    const size_t convertedLength = pixelCount * PixelFormatConversion::bytesPerPixel(requestedFormat);
    // At least one byte so that a zero-pixel conversion still hands back a
    // buffer of its own.
    auto* converted = static_cast<unsigned char*>(std::malloc(convertedLength > 0 ? convertedLength : 1));
    // If allocation fails, the preset outputs stand and the source layout is reported, so the
    // upload goes ahead unconverted.
    if (!converted) return sourceFormat;
    PixelFormatConversion::convert(data, pixelCount, sourceFormat, converted, requestedFormat);
    *outData = converted;
    *outLength = static_cast<ssize_t>(convertedLength);
    return requestedFormat;
}

}  // namespace tessel
