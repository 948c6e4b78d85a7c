#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tessel/renderer/image.h"
#include "tessel/renderer/image_limits.h"

namespace tessel {
namespace {

constexpr uint64_t kMaxDeflateRatio = 1032;

struct MemorySource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

// Everything the decoder changes between setjmp and a possible longjmp lives
// here, outside the frame that calls setjmp.
struct PngReadState {
    MemorySource source{};
    std::vector<png_bytep> rows;
    char message[256] = {0};  // the library's complaint
    // A size the engine does not take, refused before the library's own
    // limits could speak.
    bool unusableSize = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message ? message : "", sizeof state->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Runs the library with its error jump armed; everything the jump must not
// lose lives in `state`, outside this frame.
bool decodePng(PngReadState& state, std::vector<unsigned char>& pixels, int& width, int& height,
               Texture2D::PixelFormat& format) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state.source, readFromMemory);
    // The library's own width and height limits would refuse a large image
    // with a message of its own; the engine's check below speaks instead.
    // Nothing is allocated for the rows before it.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (!imageSizeWithinLimits(w, h)) {
        state.unusableSize = true;
        state.width = w;
        state.height = h;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    // Deflate expands at most 1032 times; a file too small to hold the rows
    // its header claims is refused before they are allocated.
    const uint64_t fileRows = (uint64_t{png_get_rowbytes(png, info)} + 1) * h;
    if (fileRows > kMaxDeflateRatio * static_cast<uint64_t>(state.source.size)) {
        png_error(png, "image data cannot fit in the file");
    }

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY: format = Texture2D::PixelFormat::L8; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: format = Texture2D::PixelFormat::LA88; break;
    case PNG_COLOR_TYPE_RGB: format = Texture2D::PixelFormat::RGB888; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: format = Texture2D::PixelFormat::RGBA8888; break;
    default: png_error(png, "unexpected colour type");
    }
    const size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * h);
    state.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) state.rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

bool Image::initFromPNG(const unsigned char* data, ssize_t length) {
    static constexpr unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    clearPixels();
    if (!data || length < 8 || std::memcmp(data, kSignature, 8) != 0) return false;

    PngReadState state;
    state.source = {data, static_cast<size_t>(length), 0};
    if (!decodePng(state, _data, _width, _height, _renderFormat)) {
        clearPixels();
        if (state.unusableSize) {
            reportUnusableSize("PNG", state.width, state.height);
        } else {
            reportFailure("PNG decoding failed: %s", state.message);
        }
        return false;
    }
    _dataLength = static_cast<ssize_t>(_data.size());
    if (_renderFormat == Texture2D::PixelFormat::RGBA8888) {
        premultiplyAlpha();
    } else {
        _hasPremultipliedAlpha = false;
    }
    return true;
}

}  // namespace tessel
