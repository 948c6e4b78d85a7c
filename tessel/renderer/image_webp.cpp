#include <webp/decode.h>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/image_limits.h"

namespace tessel {
namespace {

// Decodes the top-left pixel alone, into the library's own four bytes: it
// checks the container's sizes against the data and reads the bitstream's
// headers, so a short or damaged file is refused before the full output
// buffer is allocated and cleared.
bool headersDecode(const unsigned char* data, size_t length) {
    WebPDecoderConfig probe;
    if (!WebPInitDecoderConfig(&probe)) return false;
    probe.options.use_cropping = 1;
    probe.options.crop_width = 1;
    probe.options.crop_height = 1;
    probe.output.colorspace = MODE_RGBA;
    const VP8StatusCode status = WebPDecode(data, length, &probe);
    WebPFreeDecBuffer(&probe.output);
    return status == VP8_STATUS_OK;
}

}  // namespace

bool Image::initFromWebP(const unsigned char* data, ssize_t length) {
    clearPixels();
    if (!data || length < 1) return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, static_cast<size_t>(length), &config.input) != VP8_STATUS_OK) {
        reportFailure("not a readable WebP");
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (!imageSizeWithinLimits(width, height)) {
        reportUnusableSize("WebP", width, height);
        return false;
    }
    if (!headersDecode(data, static_cast<size_t>(length))) {
        reportFailure("WebP of %d x %d pixels is damaged or truncated", width, height);
        return false;
    }
    _data.resize(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = _data.data();
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = _data.size();
    const VP8StatusCode status = WebPDecode(data, static_cast<size_t>(length), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        reportFailure("WebP decoding failed (status %d)", static_cast<int>(status));
        clearPixels();
        return false;
    }
    _width = width;
    _height = height;
    _dataLength = static_cast<ssize_t>(_data.size());
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace tessel
