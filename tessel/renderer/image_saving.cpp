// Image saving: encodes with libpng or libjpeg and writes the file
// atomically.

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "tessel/core/log.h"
#include "tessel/core/atomic_file.h"
#include "tessel/renderer/image.h"

namespace tessel {

namespace {

// The search is case-insensitive and matches anywhere in the path, so "Shot.PNG" and "a.png.bak"
// both pick PNG. Every other path is written as JPEG, whatever its extension.
bool namesPng(const std::string& path) {
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(".png") != std::string::npos;
}

// libpng write callback. The io pointer is the std::string passed to png_set_write_fn, so encoded
// bytes collect in memory.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Output goes to a string, so there is nothing to flush.
void flushNothing(png_structp /*png*/) {}

// RGB or RGBA rows, top row first.
bool encodePng(const unsigned char* pixels, int width, int height, int channels, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back to this setjmp with a nonzero value, which skips the
    // rest and leaves ok false. If png or info is null, encoding is skipped entirely.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, appendPngBytes, flushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const size_t stride = static_cast<size_t>(width) * channels;
        for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + stride * y));
        png_write_end(png, nullptr);
        ok = true;
    }
    // Runs on every path: after success, after a jump back, or when a struct could not be created.
    png_destroy_write_struct(&png, &info);
    return ok;
}

// base must stay the first member. That lets the jpeg_error_mgr pointer held by libjpeg be cast
// back to the whole struct to reach jump.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Replaces libjpeg's default error exit. It logs the formatted message, then jumps to encodeJpeg's
// setjmp instead of returning to the library.
void jpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    log("Image: JPEG encoding failed: %s", message);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// RGB rows, top row first, at the best quality.
bool encodeJpeg(const unsigned char* rgb, int width, int height, std::string& out) {
    jpeg_compress_struct cinfo{};
    JpegErrorManager error{};
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = false;
    if (setjmp(error.jump) == 0) {
        jpeg_create_compress(&cinfo);
        // libjpeg allocates and grows buffer, and size holds the byte count once compression
        // finishes. The buffer is released with std::free on both the success and failure paths.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = static_cast<JDIMENSION>(width);
        cinfo.image_height = static_cast<JDIMENSION>(height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        // Quality 100. TRUE limits the quantization tables to baseline values.
        jpeg_set_quality(&cinfo, 100, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        const size_t stride = static_cast<size_t>(width) * 3;
        // jpeg_write_scanlines advances next_scanline by one row per call, which also selects the
        // next source row.
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(rgb + stride * cinfo.next_scanline);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        // out is written only after compression completes, so a failed encode leaves it untouched.
        out.assign(reinterpret_cast<const char*>(buffer), size);
        ok = true;
    }
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return ok;
}

}  // namespace

bool Image::saveToFile(const std::string& path, bool toRGB) const {
    const bool alpha = hasAlpha();
    // Saving requires the format to match hasAlpha: RGBA8888 when there is alpha, RGB888 when
    // there is not.
    const Texture2D::PixelFormat expected = alpha ? Texture2D::PixelFormat::RGBA8888 : Texture2D::PixelFormat::RGB888;
    // Negative sides count as zero, which gives a pixel count of 0 and is refused below.
    const size_t pixelCount = static_cast<size_t>(std::max(_width, 0)) * static_cast<size_t>(std::max(_height, 0));
    const size_t sourceChannels = alpha ? 4 : 3;
    if (path.empty()) {
        log("Image: no path to save to");
        return false;
    }
    if (pixelCount == 0 || _renderFormat != expected ||
        _dataLength < static_cast<ssize_t>(pixelCount * sourceChannels) || !getData()) {
        log("Image: only whole RGBA8888 and RGB888 images can be saved (\"%s\" not written)", path.c_str());
        return false;
    }

    const bool png = namesPng(path);
    // Alpha is kept only for PNG output without toRGB. JPEG output always gets three channels.
    const bool keepAlpha = png && alpha && !toRGB;
    const unsigned char* source = getData();
    std::vector<unsigned char> converted;
    if (keepAlpha) {
        // A PNG stores its colours unmultiplied; straight pixels go as they are.
        if (_hasPremultipliedAlpha) converted.assign(source, source + pixelCount * 4);
        // For straight data, converted stays empty and this loop does nothing. Example for
        // premultiplied data: alpha 128 with a stored 64 gives (64 * 255 + 64) / 128 = 128. Zero
        // alpha gives black, and std::min caps results at 255.
        for (size_t i = 0; i < converted.size(); i += 4) {
            const unsigned a = converted[i + 3];
            if (a == 255) continue;
            for (size_t c = 0; c < 3; ++c) {
                converted[i + c] = a == 0 ? 0 : static_cast<unsigned char>(
                                                     std::min(255u, (converted[i + c] * 255u + a / 2) / a));
            }
        }
    } else if (alpha) {
        // Alpha is dropped by copying the first three bytes of each pixel. The colours are not
        // unmultiplied on this path.
        converted.resize(pixelCount * 3);
        for (size_t p = 0; p < pixelCount; ++p) std::copy_n(source + p * 4, 3, converted.data() + p * 3);
    }
    // When converted is empty, the image's own bytes are encoded unchanged.
    const unsigned char* pixels = converted.empty() ? source : converted.data();

    std::string bytes;
    const bool encoded = png ? encodePng(pixels, _width, _height, keepAlpha ? 4 : 3, bytes)
                             : encodeJpeg(pixels, _width, _height, bytes);
    if (!encoded) return false;
    std::string error;
    // The file is written with mode 0644. Any error text is logged with the path.
    if (!writeFileAtomically(path, bytes, 0644, &error)) {
        log("Image: \"%s\" not written: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace tessel
