#include <cstdio>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/image_limits.h"

namespace tessel {
namespace {

struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    longjmp(errors->jump, 1);
}

void jpegSilentMessage(j_common_ptr) {}

struct JpegReadState {
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
};

// Runs the library with its error jump armed; everything the jump must not
// lose lives in `state`, outside this frame.
bool decodeJpeg(JpegReadState& state, const unsigned char* data, ssize_t length,
                std::vector<unsigned char>& pixels, int& width, int& height, bool& grey) {
    jpeg_decompress_struct& info = state.info;
    info.err = jpeg_std_error(&state.errors.base);
    state.errors.base.error_exit = jpegErrorExit;
    state.errors.base.output_message = jpegSilentMessage;
    if (setjmp(state.errors.jump)) {
        jpeg_destroy_decompress(&info);
        log("Image: JPEG decoding failed: %s", state.errors.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    if (!imageSizeWithinLimits(info.image_width, info.image_height)) {
        log("Image: JPEG of %u x %u pixels is too large", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const size_t rowBytes = static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components);
    pixels.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + static_cast<size_t>(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool Image::initFromJPEG(const unsigned char* data, ssize_t length) {
    clearPixels();
    if (!data || length < 1) return false;
    JpegReadState state;
    bool grey = false;
    if (!decodeJpeg(state, data, length, _data, _width, _height, grey)) {
        clearPixels();
        return false;
    }
    _renderFormat = grey ? Texture2D::PixelFormat::L8 : Texture2D::PixelFormat::RGB888;
    _dataLength = static_cast<ssize_t>(_data.size());
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace tessel
