#include <cstdio>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tessel/renderer/image.h"
#include "tessel/renderer/image_limits.h"

namespace tessel {
namespace {

// A progressive file may hold any number of scans, each a pass over the whole
// image; real files use about ten. More than this is refused before the
// decoder spends minutes on them.
constexpr int kMaxJpegScans = 100;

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

// Warnings about damaged data (and data that ends early) would otherwise let
// the decoder make up the missing pixels; they fail the decode instead.
// Other warnings (an unknown JFIF revision, say) are harmless.
void jpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    switch (info->err->msg_code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL: jpegErrorExit(info); break;
        default: break;
    }
}

void jpegProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans) {
        auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxJpegScans);
        longjmp(errors->jump, 1);
    }
}

// The fewest bytes of entropy-coded data a Huffman-coded image of this size
// can have: the first scan codes the DC term of every block of its
// components, each with a code of at least one bit. A header claiming a huge
// image in a small file is refused before the decoder allocates for it.
// Arithmetic coding has no such bound.
uint64_t minimumCodedBytes(const jpeg_decompress_struct& info) {
    if (info.arith_code || info.Ss != 0) return 0;
    uint64_t blocks = 0;
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info* component = info.cur_comp_info[i];
        if (component) blocks += uint64_t{component->width_in_blocks} * component->height_in_blocks;
    }
    return blocks / 8;
}

struct JpegReadState {
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    // Why the decode failed, for the caller's line.
    char reason[JMSG_LENGTH_MAX + 64] = {0};
    // A size the engine does not take: the caller says so in its own words.
    bool unusableSize = false;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
};

// Runs the library with its error jump armed; everything the jump must not
// lose lives in `state`, outside this frame.
bool decodeJpeg(JpegReadState& state, const unsigned char* data, ssize_t length,
                std::vector<unsigned char>& pixels, int& width, int& height, bool& grey) {
    jpeg_decompress_struct& info = state.info;
    info.err = jpeg_std_error(&state.errors.base);
    state.errors.base.error_exit = jpegErrorExit;
    state.errors.base.emit_message = jpegMessage;
    state.progress.progress_monitor = jpegProgress;
    if (setjmp(state.errors.jump)) {
        // The library refuses sizes beyond its own limit while reading the
        // header, whose size it has taken by then: the engine's line speaks.
        state.unusableSize = state.errors.base.msg_code == JERR_IMAGE_TOO_BIG;
        state.width = info.image_width;
        state.height = info.image_height;
        std::snprintf(state.reason, sizeof state.reason, "JPEG decoding failed: %s", state.errors.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &state.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    if (!imageSizeWithinLimits(info.image_width, info.image_height)) {
        state.unusableSize = true;
        state.width = info.image_width;
        state.height = info.image_height;
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (minimumCodedBytes(info) > static_cast<uint64_t>(length)) {
        std::snprintf(state.reason, sizeof state.reason, "JPEG of %u x %u pixels cannot fit in %zd bytes",
                      info.image_width, info.image_height, length);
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
    // Reads to the end of the data, so damage after the last row counts too.
    jpeg_finish_decompress(&info);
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
        if (state.unusableSize) {
            reportUnusableSize("JPEG", state.width, state.height);
        } else {
            reportFailure("%s", state.reason);
        }
        return false;
    }
    _renderFormat = grey ? Texture2D::PixelFormat::L8 : Texture2D::PixelFormat::RGB888;
    _dataLength = static_cast<ssize_t>(_data.size());
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace tessel
