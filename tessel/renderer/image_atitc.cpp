#include <algorithm>
#include <vector>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/image_container_bytes.h"
#include "tessel/renderer/image_gpu_support.h"
#include "tessel/renderer/image_limits.h"
#include "tessel/renderer/texture_decoders/atc.h"

namespace tessel {
namespace {

constexpr size_t kKTXHeaderLength = 64;
// Every level's data follow a 4-byte size field.
constexpr size_t kLevelSizeField = 4;

constexpr uint32_t kATCInterpolatedAlpha = 0x87EE;
constexpr uint32_t kATCExplicitAlpha = 0x8C93;
constexpr uint32_t kATCRGB = 0x8C92;

}  // namespace

bool Image::initFromATITC(const unsigned char* data, ssize_t length) {
    using container_bytes::readLE32;
    clearPixels();
    if (!data || length < static_cast<ssize_t>(kKTXHeaderLength)) return false;
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t mipCount = readLE32(data + 56);
    const uint32_t keyValueLength = readLE32(data + 60);

    ATCKind kind;
    Texture2D::PixelFormat compressedFormat;
    switch (internalFormat) {
    case kATCInterpolatedAlpha:
        kind = ATCKind::InterpolatedAlpha;
        compressedFormat = Texture2D::PixelFormat::ATC_RGBA_INTERPOLATED;
        break;
    case kATCExplicitAlpha:
        kind = ATCKind::ExplicitAlpha;
        compressedFormat = Texture2D::PixelFormat::ATC_RGBA_EXPLICIT;
        break;
    case kATCRGB:
        kind = ATCKind::RGB;
        compressedFormat = Texture2D::PixelFormat::ATC_RGB;
        break;
    default:
        log("Image: KTX data in internal format 0x%X are not ATC", internalFormat);
        return false;
    }
    if (!imageSizeWithinLimits(width, height)) {
        log("Image: KTX of %u x %u pixels is unusable", width, height);
        return false;
    }
    const uint64_t start = uint64_t{kKTXHeaderLength} + keyValueLength + kLevelSizeField;
    if (start > static_cast<uint64_t>(length)) {
        log("Image: KTX key/value data run past the end of the file");
        return false;
    }
    // A count of 0 asks for generated mipmaps: one level is stored.
    const int levels = static_cast<int>(std::clamp<uint32_t>(mipCount, 1, kMaxMipmaps));
    const size_t blockSize = kind == ATCKind::RGB ? 8 : 16;
    const unsigned char* encoded = data + start;
    const size_t encodedLength = static_cast<size_t>(length) - static_cast<size_t>(start);
    const bool hardware = image_gpu_support::atitc();

    struct Level {
        int w, h;
        size_t encodedOffset, encodedSize;
    };
    std::vector<Level> plan;
    size_t encodedOffset = 0;
    size_t decodedTotal = 0;
    for (uint32_t w = width, h = height; static_cast<int>(plan.size()) < levels && (w > 0 || h > 0); w /= 2, h /= 2) {
        const int lw = static_cast<int>(std::max<uint32_t>(w, 1));
        const int lh = static_cast<int>(std::max<uint32_t>(h, 1));
        const size_t size = static_cast<size_t>((lw + 3) / 4) * static_cast<size_t>((lh + 3) / 4) * blockSize;
        if (encodedOffset > encodedLength || size > encodedLength - encodedOffset) {
            log("Image: KTX level %zu is truncated", plan.size());
            return false;
        }
        plan.push_back({lw, lh, encodedOffset, size});
        encodedOffset += size + kLevelSizeField;
        decodedTotal += static_cast<size_t>(lw) * static_cast<size_t>(lh) * 4;
    }

    if (hardware) {
        _data.assign(encoded, encoded + encodedLength);
        _renderFormat = compressedFormat;
        for (const Level& level : plan) addPackedLevel(level.encodedOffset, level.encodedSize);
    } else {
        _renderFormat = Texture2D::PixelFormat::RGBA8888;
        _data.assign(decodedTotal, 0);
        size_t decodedOffset = 0;
        for (const Level& level : plan) {
            decodeATC(encoded + level.encodedOffset, level.encodedSize, _data.data() + decodedOffset, level.w,
                      level.h, kind);
            const size_t size = static_cast<size_t>(level.w) * static_cast<size_t>(level.h) * 4;
            addPackedLevel(decodedOffset, size);
            decodedOffset += size;
        }
    }
    _dataLength = static_cast<ssize_t>(_data.size());
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    return true;
}

}  // namespace tessel
