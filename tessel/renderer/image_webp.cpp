#include <webp/decode.h>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/image_limits.h"

namespace tessel {

bool Image::initFromWebP(const unsigned char* data, ssize_t length) {
    clearPixels();
    if (!data || length < 1) return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, static_cast<size_t>(length), &config.input) != VP8_STATUS_OK) {
        log("Image: not a readable WebP");
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (!imageSizeWithinLimits(width, height)) {
        log("Image: WebP of %d x %d pixels is unusable", width, height);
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
        log("Image: WebP decoding failed (status %d)", static_cast<int>(status));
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
