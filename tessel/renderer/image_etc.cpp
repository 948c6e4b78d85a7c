#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/image_gpu_support.h"
#include "tessel/renderer/image_limits.h"
#include "tessel/renderer/texture_decoders/etc1.h"

namespace tessel {

bool Image::initFromETC(const unsigned char* data, ssize_t length) {
    clearPixels();
    if (!data || length < 0 || !isPKMHeader(data, static_cast<size_t>(length))) return false;
    const int width = pkmWidth(data);
    const int height = pkmHeight(data);
    if (!imageSizeWithinLimits(width, height)) {
        reportUnusableSize("PKM", width, height);
        return false;
    }
    // ETC1 data never go to the GPU here; they are always decoded.
    if (image_gpu_support::etc1()) {
        reportFailure("PKM data for the GPU are not supported");
        return false;
    }
    // The blocks' size is known from the header: refuse a short file before
    // allocating the pixels it claims.
    if (static_cast<size_t>(length) - kPKMHeaderLength < etc1EncodedSize(width, height)) {
        reportFailure("PKM data of %d x %d pixels are truncated", width, height);
        return false;
    }

    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    if (decodeETC1(data + kPKMHeaderLength, static_cast<size_t>(length) - kPKMHeaderLength, pixels.data(), width,
                   height, 3, width * 3) != 0) {
        reportFailure("PKM data of %d x %d pixels are truncated", width, height);
        return false;
    }
    _data = std::move(pixels);
    _dataLength = static_cast<ssize_t>(_data.size());
    _width = width;
    _height = height;
    _renderFormat = Texture2D::PixelFormat::RGB888;
    // A PKM file cannot say its colours are premultiplied.
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace tessel
